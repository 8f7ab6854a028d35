#pragma once
// The small records the aircraft's per-step simulation keeps between steps: the departed pilot
// watch, the crew-comfort timers, cargo unloading, the fuel-tank fire records and the options the
// mission applies.
#include "objects/Link.h"

#include <cstdint>

namespace SimulationSystem
{
class CGameObject;

// The pilot bot that left the aircraft. The world tells the link when the bot goes, so the
// aircraft never reaches the bot through a pointer that may dangle.
class CDepartedPilot : public CLink
{
public:
  CDepartedPilot() = default;
  CDepartedPilot(const CDepartedPilot&) = delete;
  CDepartedPilot& operator=(const CDepartedPilot&) = delete;
  ~CDepartedPilot() override { forget(); }

  void watch(CGameObject* bot);
  // Stops listening; the record keeps whether a pilot left.
  void forget();
  void onObjectReleased(CGameObject* object) override;

  bool hasLeft() const { return m_iId != -1; }
  std::int32_t getId() const { return m_iId; }
  // True while the world still holds the bot that left under its id.
  bool isHeld(CGameObject* resolved) const { return m_pBot && resolved == m_pBot; }

private:
  std::int32_t m_iId = -1;
  CGameObject* m_pBot = nullptr;
};

// A hysteresis timer of the goggles and the oxygen mask: on after more than 3 s with a reason,
// off after more than 3 s without.
struct SWearTimer
{
  static constexpr double SWITCH_TIME = 3.0;
  double m_dTimer = 0.0;

  void step(bool reason, double dt, bool& on);
};

// Cargo states of the unloading step.
enum ECargoState : std::int32_t
{
  CARGO_NONE = 0,
  CARGO_LOADED = 1,
  CARGO_FAILED = 2,
  CARGO_UNLOADING = 3,
  CARGO_UNLOADED = 4,
};

struct SCargoState
{
  std::int32_t m_iState = CARGO_NONE;
  double m_dTimer = 0.0;
  double m_dDuration = 0.0;
  std::int32_t m_iArgument = -1;
};

// A tank of the classic fuel system: the aircraft part holding it and its two effect
// identifiers, −1 for none; the hits and holes it took and its fire level (0 not burning, 0.01
// just ignited, 1 exploded).
struct SClassicTankSlot
{
  std::int32_t m_iPart = -1;
  std::int32_t m_aiIds[2] = {-1, -1};
  std::int32_t m_iHits = 0;
  std::int32_t m_iHoles = 0;
  double m_dFireLevel = 0.0;
};

// A leak or fire effect of a mirrored aircraft's tank, filed under its animation argument.
struct STankEffect
{
  static constexpr std::int32_t KIND_LEAK = 1;
  static constexpr std::int32_t KIND_FIRE = 2;
  std::int32_t m_iKind = KIND_LEAK;
  // How many entries of the kind the map held before this one.
  std::int32_t m_iOrdinal = 0;
  // −1 for a tank without a convex.
  std::int32_t m_iPart = -1;
  double m_Values[2] = {};
};

// One of the classic fuel system's five tank records.
struct SFuelTankRecord
{
  std::int32_t m_iTank = -1;
  double m_dFire = 0.0;
  bool m_bFire = false;
  double m_dLeak = 0.0;
};

// The options the mission and the spawn request set.
struct SPlaneOptions
{
  bool m_bUnlimAmmo = false;
  bool m_bUnlimFuel = false;
  bool m_bNoMisfire = false;
  bool m_bSimpleDevices = false;
  bool m_bEngineNegativeUse = false;
  bool m_bAimingHelp = false;
  bool m_bCourseWeaponsAimingHelp = false;
  bool m_bGunsParallaxDirty = false;
  float m_fRouteTime = 0.0f;
  float m_fBombFuse = 0.0f;
  std::int32_t m_iCallSign = 0;
  std::int32_t m_iCallNumber = 0;
  std::int32_t m_iWeaponMods = 0;
};
} // namespace SimulationSystem
