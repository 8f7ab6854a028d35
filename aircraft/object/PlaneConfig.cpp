// The aircraft's configuration: init in its fixed order of steps, the AI file, the engines of the
// plane type and the repair split.
#include "aircraft/object/Plane.h"
#include "aircraft/animation/PropBlurCalculator.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Terrain.h"
#include "objects/Deviator.h"
#include "objects/FlareStore.h"
#include "objects/ObjectWorld.h"
#include "recording/tracks/TrackWorld.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <new>

namespace SimulationSystem
{
namespace
{
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float MIN_AIR_START_SPEED = 200.0f;
constexpr float MAX_AIR_START_SPEED = 700.0f;
constexpr const char* FUEL_TANK_EXPLOSION_FAST = "LuaScripts/WorldObjects/explosions/Detonation/FuelTank.txt";
constexpr const char* FUEL_TANK_EXPLOSION_SLOW = "LuaScripts/WorldObjects/explosions/Detonation/FuelTankGnd.txt";

// The repair stages' weights, in stage order; they sum to 28.
constexpr float REPAIR_WEIGHTS[CPlane::REPAIR_STAGES] = {1, 2, 3, 2, 2, 2, 2, 1, 2, 1, 2, 2, 2, 2, 2};
// Must be kept equal to the sum of the table by hand: readRepairTimes divides by it, so the stage
// times add up to the whole repair time only while the two agree.
constexpr float REPAIR_WEIGHT_SUM = 28.0f;

// Types with two engines (type 12 has three).
constexpr int MULTI_ENGINE_TYPES[] = {7, 10, 12, 15, 19, 21, 25, 26, 29, 30, 55, 57, 59, 64, 75, 80, 81, 83, 84};
constexpr int THREE_ENGINE_TYPE = 12;
// Types whose engine fire does not reach the pilot (type 12's reaches him from engine 1).
constexpr int FIRE_AWAY_TYPES[] = {7, 10, 15, 19, 21, 25, 26, 29, 30, 31, 55, 57, 59, 64, 75, 78, 80, 81, 83, 84, 100};
constexpr int LAST_LISTED_TYPE = 84;
constexpr int JET_TYPE = 100;

// The second engine's sound variables and their command flags; the third engine's are one higher.
struct SSoundCommand
{
  std::int32_t m_iId;
  std::uint16_t m_uFlags;
};
constexpr std::uint16_t F = ANIM_REPORT_CHANGE;
// The ids are those of engine 2. createEngineSoundCommands adds 0 for engine 2 and 1 for engine 3,
// so the first row gives 5023 and 5024.
constexpr SSoundCommand SECOND_ENGINE_SOUNDS[] = {
  {5023, F}, {5026, 0}, {5029, F}, {5032, 0}, {5035, F}, {5038, 0}, {5041, F}, {5044, 0}, {5047, 0}, {5050, 0},
  {5053, 0}, {5058, F}, {5059, F}, {5064, 0}, {5065, 0}, {5069, F}, {5072, 0}, {5075, 0}, {5078, F}, {5081, F},
  {5084, F}, {5087, 0}, {5090, 0}, {5093, F}, {5096, F}, {5099, 0}, {5102, F}, {5105, 0}, {5108, F}, {5111, 0},
  {5114, F}, {5117, 0}, {5120, F}, {5123, 0}, {5126, 0}, {5129, F}, {5132, F}, {5135, F}, {5138, 0}, {5141, 0},
};
static_assert(std::size(SECOND_ENGINE_SOUNDS) == 40);

const CPerformanceTable DEFAULT_MAX_ALT_TAS = {{0, 179}, {100, 180}, {500, 185}, {1000, 190}, {2000, 200}, {4000, 210}};
const CPerformanceTable DEFAULT_CLIMB_TIME = {{0, 0}, {100, 15}, {500, 60}, {1000, 135}, {2000, 300}, {4000, 660}};
// Two points with the same second value make a flat curve and still meet the two-pair minimum of
// readPairs.
const CPerformanceTable DEFAULT_TURN_TIME_ALT = {{0, 25}, {8000, 25}};
const CPerformanceTable DEFAULT_TURN_OPTIMAL_CAS = {{0, 300}, {8000, 300}};

// Linear search over a half-open range: end is one past the last element, as std::end gives it.
bool contains(const int* begin, const int* end, int value)
{
  return std::find(begin, end, value) != end;
}

// Every variable of that name gives one pair, both values at least 0; fewer than two pairs give
// the defaults.
CPerformanceTable readPairs(CFGREADER* block, const char* name, const CPerformanceTable& defaults)
{
  CPerformanceTable pairs;
  // Numbering starts at 1 and the loop ends at the first number that has no variable. A null block
  // skips the loop, so the empty list falls through to the defaults.
  for (int i = 1; block; ++i)
  {
    const CFGVARIABLE* variable = block->GetVarN(name, i);
    if (!variable)
      break;
    pairs.emplace_back(std::max(variable->getFloat(0), 0.0f), std::max(variable->getFloat(1), 0.0f));
  }
  // The defaults replace the whole table and are never mixed with what was read: a block with one
  // single pair loses that pair.
  return pairs.size() < 2 ? defaults : pairs;
}

bool readVector(CFGREADER* config, const char* key, float* out)
{
  return config->GetVarFloatVector(key, out, 3);
}
} // namespace

// The limit counts the terminating zero, so a text of limit - 1 characters is the longest that
// fits. On false the callers skip their assignment, and the member keeps the value it had before.
bool CPlane::fitsText(const char* key, const char* text, std::size_t limit) const
{
  if (std::strlen(text) < limit)
    return true;
  TVK::CDebugInfo::errorMessage(21, 1, 1, __LINE__, "SimulationSystem::CPlane::init",
                                "File name:\n\"%s\"\n\nThe text of \"%s\" is longer than %i characters and is not stored!",
                                fileName(), key, int(limit) - 1);
  return false;
}

// The order of steps matters. readPlacementKeys stores the flare path that readFlares loads,
// getPlaneType sets the type that initEnginespData looks up, and that in turn sets the engine
// count used by the sound loop near the end. A null config is accepted: the steps that need one
// are skipped or fall back to fixed values.
bool CPlane::init(CFGREADER* config, const SObjectAttr* attr)
{
  CPropBlurCalculator_forVR& blur = CPropBlurCalculator_forVR::instance();
  // The calculator is one shared instance, so it is set up by the first aircraft that gets here
  // and left alone by later ones.
  if (!blur.isInitialized())
    blur.init();
  CControlled::init(config, attr);
  // The body set up its sound in there when it has a sound script; the aircraft's sound
  // variables are part of that set-up.
  if (!getSoundScript().empty() && !(getAttr().m_Flags0 & 2))
    resetNetArguments();
  CDamage::initFromConfig(config, this);
  CTacticalCodeAnimator::init(config, this);
  // An atmosphere that already exists is reported and kept; creating another over it would lose
  // the first.
  if (m_pAtmosphere)
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::init", "ASSERTE!");
  else
    m_pAtmosphere = TVK::CAtmosphere::createInstance();
  if (config)
    m_sPlaneClass = config->GetVarString("plane_class", "");
  m_dExplosionTime = -1.0;
  if (config)
    m_bKeepNetworkImages = config->GetVarBoolean("KeepNetworkImages", false);
  // A world that is not a track world, or no world at all, makes the cast null and the cameras are
  // simply not created.
  if (auto* world = dynamic_cast<ITrackWorld*>(getWorld()))
    world->createAttachedCameras(this, config);
  readAIFile();
  m_iBannerAttachId = config ? config->GetVarInt("BannerAttachId", 100) : 100;
  m_bAiRTBDecision = true;
  if (config)
    readGunPoints(config);
  resetAmmunition();
  if (config)
  {
    if (CFGREADER* snow = config->GetBlock("snowtrail"))
    {
      m_pSnowTrail = std::make_unique<SMoveDeviator>();
      m_pSnowTrail->init(snow);
      m_pSnowTrail->setAmplitude(1.0f);
      m_pSnowTrail->setFrequency(0.1f);
    }
    readPlacementKeys(config);
    readBombHolders(config);
    readAmmunition(config);
    readBombDoors(config);
    readLimits(config);
  }
  else
    m_fInitialSpeedInAir = MIN_AIR_START_SPEED;
  // Has to come before initEnginespData, which derives the engine count and the fire flags from
  // this type.
  m_planeType = TVK::CAeroplane::getPlaneType(getClassName());
  initCollisionMap();
  initEnginespData();
  initEnginesAirWashData();
  initOilRadiators(config);
  initWaterRadiators(config);
  initClassicFuelTanks();
  initWheels();
  // Called without a config too, because the stage times must be computed even when the total
  // repair time is not read from a file.
  readRepairTimes(config);
  createTerrains();
  m_bOrdnanceControlEnabled = true;
  m_dEmergencyLife = -1.0;
  for (int i = 0; i < 3; ++i)
    m_dDamageable[i] = m_dVulnerable[i] = 1.0;
  if (config)
  {
    // The position of a key is its index in m_FlightLimits, so this list must follow the order of
    // the limit enumeration. A new limit needs its key at the same place; with too few names the
    // array's tail would be null pointers.
    static constexpr const char* LIMIT_KEYS[FL_COUNT] = {
      "DangerAoA", "CriticalAoA", "Maxny", "DangerMach", "DangerV", "MaxGearV", "MaxFlapV", "TakeOffV", "ClimbV",
      "DescendV", "minV", "OilMaxTemperature", "WaterMaxTemperature", "CylinderHeadMaxTemperature",
      "ExhaustMaxTemperature"};
    // An absent key stores -1, the same value every limit gets when there is no config.
    for (int i = 0; i < FL_COUNT; ++i)
      m_FlightLimits[i] = config->GetVarFloat(LIMIT_KEYS[i], -1.0f);
    m_fMinVDeltaFlaps = config->GetVarFloat("minVDeltaFlaps", 0.0f);
    m_bIsTakeOffFlaps = config->GetVarBoolean("IsTakeOffFlaps", false);
    m_bIsLeftPedal = config->GetVarBoolean("IsLeftPedal", false);
    m_fSmoothControlFactor = config->GetVarFloat("SmoothControlFactor", 0.0f);
  }
  else
    for (float& limit : m_FlightLimits)
      limit = -1.0f;
  m_BannerSettings[0] = 254;
  m_BannerSettings[1] = 100;
  // Starts at 2, so a single-engine aircraft registers nothing here, and type 12 with its three
  // engines runs it twice.
  for (int engine = 2; engine <= m_nEngines; ++engine)
    createEngineSoundCommands(engine);
  // Needs the path stored by readPlacementKeys; called earlier, the store would be loaded with a
  // path not yet read.
  readFlares(config);
  if (config)
    readSectorLimits(config);
  initGunAmmunitions();
  // Adds one bit and keeps the others that are already set in the control state.
  setControlState(getControlState() | 0x40);
  return true;
}

// A missing file or a missing performance block both end as a null block, which readPerformance
// turns into default tables. The cruise speed is different: without a cruise block it is not
// touched, and 270 applies only when the block exists but lacks the key.
void CPlane::readAIFile()
{
  CFGHandle ai = CCFGPool::inst()->getConfig(std::string(AI_FOLDER) + getClassName() + ".txt");
  CFGREADER* performance = ai ? ai->GetBlock("performance") : nullptr;
  readPerformance(performance, isNetworkReplica());
  if (CFGREADER* cruise = ai ? ai->GetBlock("cruise") : nullptr)
    m_fMinCruiseCAS = cruise->GetVarFloat("MinCruiseCAS", 270.0f);
}

// A network image reads only the maxalttas table from the block; its other three tables are the
// defaults even when the block holds values for them.
void CPlane::readPerformance(CFGREADER* block, bool networkImage)
{
  m_MaxAltTAS = readPairs(block, "maxalttas", DEFAULT_MAX_ALT_TAS);
  m_ClimbTime = networkImage ? DEFAULT_CLIMB_TIME : readPairs(block, "climbtime", DEFAULT_CLIMB_TIME);
  m_TurnTimeAlt = networkImage ? DEFAULT_TURN_TIME_ALT : readPairs(block, "TurnTimeAlt", DEFAULT_TURN_TIME_ALT);
  m_TurnOptimalCAS =
    networkImage ? DEFAULT_TURN_OPTIMAL_CAS : readPairs(block, "TurnOptimal_CAS_Alt", DEFAULT_TURN_OPTIMAL_CAS);
  // Leaving here keeps the climb, altitude, fuel and priority members at their earlier values; the
  // fallbacks below apply only to keys absent from an existing block.
  if (!block || networkImage)
    return;
  m_fMaxClimbCAS = block->GetVarFloat("MaxClimbCAS", 270.0f);
  m_fMaxClimbRate = block->GetVarFloat("MaxClimbRate", 5.0f);
  m_fMaxAltitude = block->GetVarFloat("MaxAltitude", 9999.0f);
  m_fCruiseFuelRate = block->GetVarFloat("CruiseFuelRate", 1.0f);
  m_iPriorityType = block->GetVarInt("PriorityType", 0);
}

void CPlane::readPlacementKeys(CFGREADER* config)
{
  // Limited to 200..700: 450 stays 450 and 900 becomes 700. A value that is not a number fails
  // both comparisons and also ends as 200.
  const float speed = config->GetVarFloat("InitialSpeedInAir", 100.0f);
  // The default 100 is limited as well, so an absent key gives 200.
  m_fInitialSpeedInAir = speed > MAX_AIR_START_SPEED ? MAX_AIR_START_SPEED
                         : speed >= MIN_AIR_START_SPEED ? speed
                                                         : MIN_AIR_START_SPEED;
  // Scaled to unit length, so only the direction in the file counts: (0, -3, 4) has length 5 and
  // becomes (0, -0.6, 0.8). A zero vector is left as it is, since dividing by its length would
  // spoil all three axes.
  if (readVector(config, "FlareDir", m_FlareDir))
  {
    const float length = std::sqrt(m_FlareDir[0] * m_FlareDir[0] + m_FlareDir[1] * m_FlareDir[1] +
                                   m_FlareDir[2] * m_FlareDir[2]);
    if (length > 0.0f)
      for (float& axis : m_FlareDir)
        axis /= length;
  }
  readVector(config, "FlarePos", m_FlarePos);
  readVector(config, "FTCoord", m_FTCoord);
  const char* flarePath = config->GetVarString("FlarePath", "");
  if (fitsText("FlarePath", flarePath, PATH_TEXT))
    m_sFlarePath = flarePath;
  const char* fragmentPath = config->GetVarString("Fragment", "");
  if (fitsText("Fragment", fragmentPath, PATH_TEXT))
    m_sFragmentPath = fragmentPath;
  // The default is stored first so that a configured text rejected by fitsText leaves this path
  // and not an older or empty one. The slow variant below works the same way.
  m_sFuelTankExplosionFast = FUEL_TANK_EXPLOSION_FAST;
  const char* fast = config->GetVarString("FuelTankExplosionFastAndHigh", FUEL_TANK_EXPLOSION_FAST);
  if (fitsText("FuelTankExplosionFastAndHigh", fast, PATH_TEXT))
    m_sFuelTankExplosionFast = fast;
  m_sFuelTankExplosionSlow = FUEL_TANK_EXPLOSION_SLOW;
  const char* slow = config->GetVarString("FuelTankExplosionSlowOrLow", FUEL_TANK_EXPLOSION_SLOW);
  if (fitsText("FuelTankExplosionSlowOrLow", slow, PATH_TEXT))
    m_sFuelTankExplosionSlow = slow;
}

void CPlane::readLimits(CFGREADER* config)
{
  m_iMinCAS = config->GetVarInt("min_CAS", 100);
  m_iMaxCAS = config->GetVarInt("max_CAS", 500);
  m_iCustomPhotoArg = config->GetVarInt("CustomPhotoArg", -1);
  m_iAmmunitionArg = config->GetVarInt("AmmunitionArg", -1);
  // Only a starting choice: applyMissionRecord and applySpawnSettings both set the payload variant
  // again when they are called.
  setPayloadVariant(config->GetVarInt("DefaultAmmunition", 0));
  m_dHidePeriodAfterExplosion = config->GetVarFloat("HidePeriodAfterExplosion", 0.0f);
  // The limit of 60 is in degrees and is therefore applied before the conversion; a configured 30
  // is stored as about 0.524 radians.
  m_fSeatBackAngle = TVK::CMathematics::limitValue(config->GetVarFloat("SeatBackAngle", 0.0f), 60.0f) * DEG_TO_RAD;
  m_bAntiGSuitSupport = config->GetVarBoolean("AntiGSuitSupport", false);
  readVector(config, "GunsightPosition", m_GunsightPosition);
  setParallaxDistance(config->GetVarFloat("ParallaxDistance", 150.0f));
  m_GunFiring.m_dMinCartridgeCaseTime =
    config->GetVarDouble("MinCartridgeCaseTime", SGunFiringState::DEFAULT_MIN_CASE_TIME);
}

// Splits the total repair time over the stages by weight. With the default of 300, a stage of
// weight 1 gets about 10.7 and the one of weight 3 about 32.1. Without a config, the total already
// held by the member is split.
void CPlane::readRepairTimes(CFGREADER* config)
{
  if (config)
  {
    m_fReFuelFlow = std::max(config->GetVarFloat("ReFuelFlow", 1.0f), 0.0f);
    m_fBombHolderReArmTime = std::max(config->GetVarFloat("BombHolderReArmTime", 30.0f), 0.0f);
    // The floor is 1 and not 0 as for the two values above, so every stage keeps a time greater
    // than zero.
    m_fRepairTime = std::max(config->GetVarFloat("RepairTime", 300.0f), 1.0f);
  }
  for (int i = 0; i < REPAIR_STAGES; ++i)
    m_RepairStageTimes[i] = REPAIR_WEIGHTS[i] * m_fRepairTime / REPAIR_WEIGHT_SUM;
}

void CPlane::createTerrains()
{
  // Iterates over the addresses of the two members, so that the assignment in the loop changes the
  // members themselves and not copies.
  for (TVK::CEarth_Terrain** terrain : {&m_pTerrain, &m_pAimingTerrain})
  {
    if (*terrain)
    {
      TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::init", "ASSERTE!");
      // Keeps the existing terrain and goes on with the next one; it is neither replaced nor
      // initialised again.
      continue;
    }
    *terrain = new (std::nothrow) TVK::CEarth_Terrain;
    // The nothrow form of new returns null when memory runs out, which is why the result is tested
    // before init is called on it.
    if (!*terrain)
      TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::init", "ASSERTE!");
    else
      (*terrain)->init();
  }
  if (!m_pTerrainPoint)
    m_pTerrainPoint = new TVK::CTerrainPoint;
}

void CPlane::readFlares(CFGREADER* config)
{
  // The store is created and loaded once; a repeated call only refreshes the disabled flag, which
  // is false without a config.
  if (!m_pFlareStore)
  {
    m_pFlareStore = std::make_unique<SFlareStore>(getWorld());
    m_pFlareStore->load(m_sFlarePath.c_str());
  }
  m_bFlareDisabled = config && config->GetVarBoolean("FlareDisabled", false);
}

void CPlane::initEnginespData()
{
  const bool multi = contains(std::begin(MULTI_ENGINE_TYPES), std::end(MULTI_ENGINE_TYPES), m_planeType);
  // Type 12 is in the two-engine list as well, so it has to be tested first to get its 3. A type
  // found in neither place, even one reported below as out of range, counts as single-engined.
  m_nEngines = m_planeType == THREE_ENGINE_TYPE ? 3 : multi ? 2 : 1;
  if (m_planeType == THREE_ENGINE_TYPE)
    m_fragmentState.m_Engines[1].m_bFireReachesPilot = 1;
  else if ((m_planeType >= 1 && m_planeType <= LAST_LISTED_TYPE) || m_planeType == JET_TYPE)
  {
    // Type 8, for example, is not listed, so a fire in its engine 0 reaches the pilot. Type 100 is
    // listed and sets no flag.
    if (!contains(std::begin(FIRE_AWAY_TYPES), std::end(FIRE_AWAY_TYPES), m_planeType))
      m_fragmentState.m_Engines[0].m_bFireReachesPilot = 1;
  }
  else
    TVK::CDebugInfo::errorMessage(21, 1, 1, __LINE__, "SimulationSystem::CPlane::initEnginespData",
                                  "Plane type is out of range: [1...%i]!\nm_planeType = %i",
                                  TVK::CAeroplane::getPlaneTypesTotal(), m_planeType);
}

// Expects engine 2 or higher, since the shift is counted from the second engine. Each command
// starts at 0.
void CPlane::createEngineSoundCommands(int engine)
{
  const std::int32_t shift = engine - 2;
  for (const SSoundCommand& sound : SECOND_ENGINE_SOUNDS)
    setCommand(sound.m_iId + shift, 0.0f, sound.m_uFlags);
}
} // namespace SimulationSystem
