#pragma once
// An ordnance holder of an aircraft: what its "BombHolder <n>" block says and the life of the
// store it carries (empty, loaded, released).
#include <cstdint>
#include <string>

namespace SimulationSystem
{
class CAttachedObject;

enum EBombHolderStatus : std::int32_t
{
  BHS_EMPTY = 0,
  BHS_LOADED = 1,
  BHS_RELEASED = 2,
};

enum EBombHolderKind : std::int32_t
{
  BHK_UNKNOWN = 0,
  BHK_BOMB = 1,
  BHK_ROCKET = 2,
  BHK_CONTAINER = 3,
  BHK_DROP_TANK = 4,
};

struct SBombHolder
{
  static constexpr int MAX_HOLDERS = 100;
  static constexpr int CONVEX_TEXT = 100;
  static constexpr float FIRST_RELOAD = 0.01f;

  // Zero-filled, with no door and an empty blocking list.
  SBombHolder();
  bool exists() const { return m_iAttachIdx > 0; }
  // A holder index of the list: 0..MAX_HOLDERS − 1.
  static bool isHolderIndex(int index) { return index >= 0 && index < MAX_HOLDERS; }
  void resetPrediction();

  std::int32_t m_iStatus = BHS_EMPTY;
  std::int32_t m_iKind = BHK_UNKNOWN;
  // 0 (no holder) until its block is read.
  std::int32_t m_iAttachIdx = 0;
  float m_fReloadTime = 0.0f;
  float m_fReloadTimer = 0.0f;
  float m_Direction[3] = {};
  // Radians.
  float m_fRotation = 0.0f;
  float m_fReleaseDelay = 0.0f;
  float m_fPushSpeed = 0.0f;
  float m_fPushedDistance = 0.0f;
  float m_fDamagedPushProp = 0.0f;
  float m_PushRange[3] = {};
  float m_AttachPos[3] = {};
  // The store hanging on the holder; it lives in the world.
  CAttachedObject* m_pObject = nullptr;
  std::string m_sConvex;
  const void* m_pConvex = nullptr;
  bool m_bLost = false;
  bool m_bHideAttachedAmmo = false;
  // The drop predictions: 0 the real release's impact, 1 the bomb sight's line; the timers count
  // down to their next trajectory search.
  bool m_PredictionValid[2] = {};
  float m_PredictionTimer[2] = {};
  // World m and the m/s it moves at between searches.
  double m_ImpactPoint[3] = {};
  double m_ImpactRate[3] = {};
  // From the start of free flight to the impact: shown, and where it is going.
  double m_SightLine[3] = {};
  double m_SightLineTarget[3] = {};
  double m_dFlightTime = 0.0;
  bool m_bRackAttached = false;
  float m_fBombHolderMass = 0.0f;
  float m_fBombHolderCxaS = 0.0f;
  float m_fAttachedBombCxaS = 0.0f;
  std::int32_t m_iBombDoor = -1;
  // Ends at the first entry outside 0..99.
  std::int32_t m_BlockHolders[MAX_HOLDERS];
  float m_fBombThrowDelay = 0.0f;
  std::int32_t m_iThrowSoundType = 0;
  std::int32_t m_iIsSmokeGenerator = 0;
  std::int32_t m_iDropTankId = 0;
  float m_fSmokeShiftX = 0.0f;
  float m_fSmokeShiftY = 0.0f;
  // Whether its block was read.
  bool m_bRead = false;
};
} // namespace SimulationSystem
