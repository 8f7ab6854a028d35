#pragma once
// The aircraft's fixed record arrays: guns, wheels, bomb holders, ammunition variants, bomb
// doors, engines and their angle records.
#include "aircraft/object/AeroplaneFragment.h"
#include "aircraft/systems/BombDoor.h"
#include "aircraft/systems/BombHolder.h"
#include "aircraft/systems/EngineControllersBank.h"
#include "effects/batch/BatchAllocator.h"
#include "effects/batch/FreeEffect.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Terrain.h"
#include "interfaces/flightmodel/Timer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TVK
{
class CCarriage;
class CGun;
class CStaticObject;
} // namespace TVK

namespace SimulationSystem
{
class CBatchHandler;
class CPhysicsBody;

// A gun slot: its carriage and gun on an aircraft part, the belts and their mass, the cocking and
// flash set-up of its configuration block and the state the firing code keeps.
struct SPlaneGun
{
  static constexpr int NAME_TEXT = 128;
  static constexpr int WEAPON_GROUPS = 4;

  SPlaneGun();
  ~SPlaneGun();
  SPlaneGun(const SPlaneGun&) = delete;
  SPlaneGun& operator=(const SPlaneGun&) = delete;

  char m_sName[NAME_TEXT] = {};
  std::unique_ptr<TVK::CCarriage> m_pCarriage;
  std::unique_ptr<TVK::CGun> m_pGun;
  // The gun's pose in the coordinates of its part.
  std::unique_ptr<TVK::CStaticObject> m_pCurrentPosition;
  std::unique_ptr<TVK::CAmmunitionBelt> m_pBelt;
  std::unique_ptr<TVK::CAmmunitionBelt> m_pUnlimitedBelt;
  bool m_bPresent = false;
  bool m_bPartIntact = true;
  bool m_bAmmunitionMassLoaded = false;
  char m_sDamageConvex[NAME_TEXT] = {};
  std::int32_t m_iAttachToPart = -1;
  std::int32_t m_iAmmunitionAttachToPart = -1;
  std::int32_t m_iMaxReservedMagazines = 0;
  std::int32_t m_iRounds = 0;
  double m_dNetDefaultRate = 0.0;
  double m_dNetRate = 0.0;
  double m_dProbabilityOfHit = 0.0;
  double m_AmmunitionPosition[3] = {};
  // Common, 1, 2, 3.
  bool m_WeaponGroups[WEAPON_GROUPS] = {true, false, false, false};
  bool m_bFireButton = false;
  std::int32_t m_iServiceState = -1;
  double m_CockingPosition[2] = {};
  double m_ReloadingPosition[2] = {};
  double m_dAfterServiceOperationDelay = 0.0;
  double m_dReArmTime = -1.0;
  std::int32_t m_iSavedBeltPosition = 0;
  bool m_bIsOnlyMechanicalManualCocking = false;
  bool m_bIsTwoManualCockingMethods = false;
  std::int32_t m_iReservedMagazinesArgIdx = -1;
  std::int32_t m_iCartridgesTotalArgIdx = -1;
  std::int32_t m_iFireButtonArgIdx = -1;
  std::int32_t m_iFlashAnimationGroup = -1;
  std::int32_t m_iFlashAnimationArgIdx = -1;
  std::int32_t m_iLastFlashVariant = 0;
  double m_dTriggerPosition = 0.0;
  double m_dFlashValue = 0.0;
  double m_dFlashEnd = 0.0;
  // The gun type's case ejection in gun axes, and the point and velocity in part coordinates.
  double m_GunEjectionPosition[3] = {};
  double m_GunEjectionSpeed[3] = {};
  double m_EjectionPosition[3] = {};
  double m_EjectionVelocity[3] = {};
  bool m_bCartridgeCasesEjection = true;
  bool m_bEjectionFromGunType = true;
  bool m_bEjectionDataCurrent = false;
  std::int32_t m_Digits[3] = {};
  double m_DrumPositions[3] = {};
  bool m_DrumDirections[3] = {};
  std::int32_t m_iGunSoundsIdx = -1;
  std::int32_t m_iShotSoundType = -1;
  double m_dNetShotAccumulator = 0.0;
  std::int32_t m_iBulletIndex = 0;
  std::int32_t m_iTracerCounter = 0;
  // Speed and mass of each bullet of the ammunition set last fired, read from the bullets'
  // configurations once rather than at every shot; -1 while nothing is kept.
  struct SBullet
  {
    bool m_bKnown = false;
    double m_dSpeed = 0.0;
    double m_dMass = 0.0;
    // The batch handler the bullet's projectiles come from.
    CKnownBatchHandler m_Handler;
  };
  static constexpr int BULLETS = 5;
  std::int32_t m_iBulletsAmmunition = -1;
  SBullet m_Bullets[BULLETS];

  // What the network image and the shot counters keep of the slot.
  std::unique_ptr<std::vector<double>> m_pShots;
  std::uint8_t m_bEnabled = 1;
  // Kept by the guns' existence check from the flight model's part-exists flags.
  std::uint8_t m_bExists = 0;
  std::uint8_t m_bFiring = 0;
  std::int32_t m_iShots = 0;
  std::int32_t m_iCarriage = -1;
  std::int32_t m_iItem = -1;
  std::int32_t m_iBelt = -1;
  double m_dTimer = -1.0;
  // Muzzle point and the five deviation values.
  double m_Coord[3] = {};
  float m_Deviation[5] = {};
};

// An ammunition type of the aircraft ("GunAmmunition" block): the belt's magazines, its bullet
// sequence with their firing tables, the case the gun ejects and the mass it carries.
struct SGunAmmunition
{
  static constexpr int BULLETS = 5;
  static constexpr int PATH_TEXT = 80;
  static constexpr const char* DEFAULT_CASE = "LuaScripts/WorldObjects/Trash/BatchTrashBush.txt";

  SGunAmmunition();

  bool m_bUsed = false;
  std::int32_t m_iMaxRoundsInMagazine = 1;
  std::int32_t m_iRoundsInMagazine = 0;
  std::int32_t m_iReservedMagazines = 0;
  std::int32_t m_iMaxMisFiresInMagazine = 0;
  // 0: every round is a tracer.
  std::int32_t m_iAmountRoundsWithOneTracer = 0;
  char m_BulletPath[BULLETS][PATH_TEXT] = {};
  char m_FiringTablePath[BULLETS][PATH_TEXT] = {};
  char m_sCaseVisualPath[PATH_TEXT] = {};
  // kg of one round, and of the empty box or links.
  double m_dRoundMass = 0.0;
  double m_dResidualMass = 0.0;
};

// A wheel of the landing gear: its item, radius and travel, then the contact state the
// wheel-contact test keeps.
struct SPlaneWheel
{
  SPlaneWheel();
  SPlaneWheel(const SPlaneWheel&) = delete;
  SPlaneWheel& operator=(const SPlaneWheel&) = delete;

  std::int32_t m_iItem = 0;
  double m_dRadius = 0.0;
  // The two ends of the travel in the flight model's body axes, metres.
  double m_First[3] = {};
  double m_Second[3] = {};
  double m_dFullTurn;
  double m_dContactTimer;
  bool m_bContact = false;
  std::unique_ptr<TVK::CTerrainPoint> m_pProbes[2];
  double m_dTravelLength = 0.0;
  double m_dCompression = 0.0;
  double m_dRollingRate = 0.0;
  double m_dPhase = 0.0;
};

struct SAmmunitionRecord
{
  static constexpr int GUNS = 12;
  static constexpr int BOMBS = 64;
  static constexpr int NAME_TEXT = 128;
  static constexpr int ORDNANCE_TEXT = 79;

  void reset();

  std::string m_sName;
  float m_fAnimationVal = 0.0f;
  std::int32_t m_iDeployAll = 0;
  std::int32_t m_iPrimaryAimingGun = 0;
  std::int32_t m_Guns[GUNS];
  std::int32_t m_Bombs[BOMBS];
  std::string m_BombNames[BOMBS];
};

struct SPlaneEngine : SEngineObjects
{
  float m_fLoadSound = 0.0f;
  // The engine's state of the step as the sound step reads it: rpm, the starter's two volumes and
  // rpm, and a turbojet's stall period (s; 0 while it does not stall).
  double m_dRPM = 0.0;
  double m_dStarterVolume = 0.0;
  double m_dStarterStartVolume = 0.0;
  double m_dStarterRPM = 0.0;
  double m_dStallPeriod = 0.0;
  // What the engine animation keeps of the airscrew (rpm, phase and blade angles in radians) and
  // of the turbo-supercharger (its rpm, kept while the engine has none).
  double m_dPropellerRPM = 0.0;
  double m_dPropellerPhaseAngle = 0.0;
  double m_dPropellerBladeAngle = 0.0;
  double m_dTurboRPM = 0.0;
  // The turbo-supercharger interconnect of types 52 and 62 as the last command pass found it.
  std::uint8_t m_bInterconnectSwitch = 0;
  std::uint8_t m_bInterconnectEngaged = 0;
  // One main and ten further effect handles.
  static constexpr int EFFECTS = 11;
  void* m_Effects[EFFECTS] = {};
  // The rotation the animation and sound code read: phase in revolutions (0..1), two angles and
  // their timers, and the one-shot events raised when a stopped engine's angle wraps.
  double m_dPhase = 0.0;
  double m_Angles[2] = {};
  double m_Timers[2] = {};
  double m_dPeriod = 2.0 * 3.14159265358979323846;
  std::uint8_t m_Events[2] = {};
  // The trailed and trailed-inversion effects while the engine exists; the air wash drives the first.
  CFreeEffectHandle m_Trails[2];
};

// Where an engine's airscrew disc sits and the dust or spray its slipstream raises near the
// ground. A radius of −1 (any value ≤ −0.5) is no data, 0 an engine without a disc (a jet).
class CEngineAirWash
{
public:
  static constexpr double PERIOD = 0.5;
  // The timer starts at a random phase so the aircraft's engines query the ground apart.
  CEngineAirWash();
  TVK::CTimer m_Timer;
  std::uint8_t m_bWater = 0;
  double m_dRadius = -1.0;
  double m_Position[3] = {};
  double m_WorldPosition[3] = {};
  double m_dAxisWind = 0.0;
};

// An oil or water radiator: the hit convexes that belong to it, its leak effect and the engine
// it serves; an effect identifier of −1 is an unused slot, an nItem of 0 or more a set one.
struct SPlaneRadiator
{
  std::vector<std::string> m_Names;
  std::int32_t m_iEffectId = -1;
  std::int32_t nItem = -1;
  std::int32_t nEngineID = 0;
  std::int32_t m_iHits = 0;
  std::int32_t m_iHoles = 0;
  std::int32_t m_iLeakState = 0;
  double m_dLeak = 0.0;
  // Oil slots: the leak counts into the aircraft-wide oil leak values of the cockpit.
  bool m_bCockpit = false;
};

struct SEngineAngles
{
  float m_fFirst = 120.0f;
  float m_fSecond = 10.0f;
  float m_fThird = 70.0f;
  float m_fOffset = 0.0f;
};

// What a hit convex strikes: item and part, and the one or two materials with the share of the
// first. The no-part value is the default.
struct SPlanePartValue
{
  std::int32_t m_iItemIdx = -2;
  std::int32_t m_iPartIdx = -1;
  bool m_bItemHitFlag = false;
  std::int32_t m_iMaterial = 0;
  std::int32_t m_iMaterial2 = 0;
  double m_dMaterialShare = 1.0;

  // The no-part value: a mapped convex that belongs to no item.
  bool isNoPart() const
  {
    return m_iItemIdx == -2 && m_iPartIdx == -1 && !m_bItemHitFlag && m_iMaterial == 0 && m_iMaterial2 == 0 &&
           m_dMaterialShare == 1.0;
  }
};

// Hit-convex name → what a hit on it strikes; names in byte order.
using CCollisionMap = std::map<std::string, SPlanePartValue, std::less<>>;

// A performance table of (altitude, value) pairs, looked up piecewise-linearly.
using CPerformanceTable = std::vector<std::pair<float, float>>;

// The table's value at x: the first value below the first key (and for a NaN), the last above
// the last key, linear between two keys.
float lookupPerformanceTable(const CPerformanceTable& table, float x);
} // namespace SimulationSystem
