/*
 * Covers the aircraft object's life from construction to release, its configuration lookups, and
 * the small answers it gives to the world, crew and mission. Construction counts the aircraft and
 * leaves the flight model null; releaseOwned, run by both deinit and the destructor, deletes the
 * owned objects and clears the pointers to them. Queries therefore test the flight model before
 * use and fall back to neutral values without it. The cabin oxygen query also separates a network
 * replica, which reads replicated commands, from an aircraft that reads its own systems.
 */
#include "aircraft/object/Plane.h"
#include "aircraft/object/PlaneFragmentsInitData.h"
#include "aircraft/systems/fuel/BlockReader.h"

#include "crew/bot/Bot.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Instruments.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/CommandMonitor.h"
#include "objects/Deviator.h"
#include "objects/FlareStore.h"
#include "objects/ObjectWorld.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{

namespace
{
constexpr const char* PLANE = "SimulationSystem::CPlane";
// Turret-AI messages that light the gunner's signal in the type-27 cockpit.
constexpr std::uint32_t MSG_GUNNER_FIRST = 0xEAAC0002u;
constexpr std::uint32_t MSG_GUNNER_SECOND = 0xEAAC0007u;
constexpr std::uint32_t MSG_GUNNER_RANGE_FIRST = 0xEAAC0008u;
constexpr std::uint32_t MSG_GUNNER_RANGE_LAST = 0xEAAC000Fu;
// Shared by the poisoning and the recovery rate, so the two are equal.
constexpr float OXYGEN_RATE = 1.0f / 60.0f;

// A missing world, manager or mission leaves the type at -1, which matches none of the accepted
// types and gives false.
bool isEngageableMission(const IObjectWorld* world)
{
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  MissionManagerSpace::Mission* mission = manager ? manager->getMission() : nullptr;
  const int type = mission ? mission->getMissionType() : -1;
  return type == 1 || type == 2 || type == 4;
}

// A steady clock does not jump when the system time is changed. Its origin is arbitrary, so only
// the difference of two readings means anything.
double wallClockSeconds()
{
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Example: a = (1,0,0), b = (0,1,0) and axis = (0,0,1) give dot 0 and a cross product along the
// axis, so the result is -pi/2; swapping a and b gives +pi/2.
double signedAngleBetweenVectors(const Vec3f& a, const Vec3f& b, const Vec3f& axis)
{
  const double dot = double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
  // Rounding can push the dot product of unit vectors just past 1 or -1, where acos would return
  // NaN.
  const double angle = dot > 1.0 ? 0.0 : dot < -1.0 ? M_PI : std::acos(dot);
  const double cross[3] = {double(a[1]) * b[2] - double(a[2]) * b[1], double(a[2]) * b[0] - double(a[0]) * b[2],
                           double(a[0]) * b[1] - double(a[1]) * b[0]};
  const double triple = cross[0] * axis[0] + cross[1] * axis[1] + cross[2] * axis[2];
  // With a zero triple product the sign is undefined and the result is 0. That includes exactly
  // opposite vectors, although their angle is pi.
  return triple > 0.0 ? -angle : triple < 0.0 ? angle : 0.0;
}

CPlane::CPlane(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CControlled(gid, typeId, world, GOT_PLANE)
{
  // Staggers the engines' offsets: 0, 0.1, 0.2 and 0.3.
  for (int i = 0; i < MAX_ENGINES; ++i)
    m_EngineAngles[i].m_fOffset = 0.1f * float(i);
  m_dStartTimes[0] = m_dStartTimes[1] = wallClockSeconds();
  // Paired with the decrement in the destructor, not with deinit.
  ++TVK::g_nNumPlanes;
  TVK::CTestMods::instance()->readConfigFiles();
  m_bEngageable = isEngageableMission(world);
  setObjName("CPlane");
}

CPlane::~CPlane()
{
  --TVK::g_nNumPlanes;
  // An aircraft already marked as wrecked skips the muting. Otherwise the sounds are muted before
  // releaseOwned takes the flight model away.
  if (!m_bWrecked)
  {
    m_bWrecked = true;
    allSoundsMute();
  }
  // What no release freed goes with the aircraft.
  releaseOwned();
}

bool CPlane::deinit()
{
  CDamage::deinit();
  CTacticalCodeAnimator::deinit();
  // The aircraft's own objects go before the base class's deinit. The destructor calls this again,
  // which then finds the pointers cleared.
  releaseOwned();
  return CControlled::deinit();
}

// Must stay repeatable, since deinit and the destructor both run it: every raw pointer is nulled
// after its delete, and deleting null does nothing. A new owned raw pointer needs the same pair of
// lines.
void CPlane::releaseOwned()
{
  delete m_pAeroplane;
  m_pAeroplane = nullptr;
  delete m_pTerrain;
  m_pTerrain = nullptr;
  delete m_pAimingTerrain;
  m_pAimingTerrain = nullptr;
  delete m_pTerrainPoint;
  m_pTerrainPoint = nullptr;
  // Not deleted here, only dropped, like the body and item pointers below, so that later null
  // checks see them as gone.
  m_pAtmosphere = nullptr;
  m_pFragmentsInitData.reset();
  delete m_pPilot;
  m_pPilot = nullptr;
  m_pBody = nullptr;
  m_ppItems = nullptr;
  m_pSnowTrail.reset();
  m_pFlareStore.reset();
  m_FFB.m_pFilters[0].reset();
  m_FFB.m_pFilters[1].reset();
  for (int i = 0; i < MAX_ENGINES; ++i)
    for (void*& effect : m_Engines[i].m_Effects)
      effect = nullptr;
  deleteAllEnginesTrailsEffects();
  releaseGroundTrail();
  stopSmokeGeneratorEffects();
}

// The stored class name wins, then the configuration's "plane_class"; a missing or empty value is
// reported and answered with "unknown". The returned text belongs to the aircraft, the
// configuration or a constant, so callers must not free it.
const char* CPlane::getClassName() const
{
  if (!m_sPlaneClass.empty())
    return m_sPlaneClass.c_str();
  CFGREADER* config = const_cast<CPlane*>(this)->getConfig();
  const char* value = config ? config->GetVarString("plane_class", nullptr) : nullptr;
  if (value && *value)
    return value;
  TVK::CDebugInfo::errorMessage(28, 1, 1, __LINE__, "SimulationSystem::CPlane::getClassName",
                                "Error reading \"plane_class\" in CFG-file!");
  return UNKNOWN_CLASS;
}

// Callers pass their own line and method, so the report points at the place that found the null
// pointer.
void CPlane::reportNoAeroplane(int line, const char* method) const
{
  TVK::CDebugInfo::errorMessage(16, 1, 1, line, method, "The pointer to the Airplane is NULL!\n\nAirplane class name: \"%s\"",
                                getClassName());
}

const char* CPlane::fileName() const
{
  CFGREADER* config = const_cast<CPlane*>(this)->getConfig();
  return config ? config->GetFileName() : "";
}

// Scans all blocks instead of stopping at the first match, because duplicates count as an error.
// No match returns null without a report, one match returns the block, and two or more return null
// with a report.
CFGREADER* CPlane::getPointerToBlock(const char* name) const
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::getPointerToBlock";
  CFGREADER* config = const_cast<CPlane*>(this)->getConfig();
  if (!config)
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD, "The pointer to the Config file is NULL!");
    return nullptr;
  }
  startBlockRead(config->GetFileName(), name);
  CFGREADER* found = nullptr;
  int matches = 0;
  for (int i = 0; i < config->GetAllBlocks(); ++i)
  {
    CFGREADER* block = config->GetBlock(i);
    if (!block)
    {
      TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD, "%sThe pointer to the Block #%i is NULL!",
                                    blockErrorPrefix(), i + 1);
      continue;
    }
    // The lookup is given a single name, so id 0 means that the block carries it.
    if (config->GetBlockID(i, name) == 0)
    {
      found = block;
      ++matches;
    }
  }
  if (matches < 2)
    return found;
  TVK::CDebugInfo::errorMessage(17, 1, 1, __LINE__, METHOD, "File name:\n\"%s\"\n\nFound %i Blocks [%s]!",
                                config->GetFileName(), matches, name);
  return nullptr;
}

// Variables the block does not contain leave the record's fields as the caller passed them, for
// example part -1 and zero mass in a fresh record.
void CPlane::initAdditionalElement(CFGREADER* block, SAdditionalElementRecord& record)
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::initAdditionalElement";
  if (!block)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, METHOD, "ASSERTE!");
    return;
  }
  // The order of names here fixes the case numbers in the switch below: AttachToPart is 0, CxaS is
  // 3. Change both together.
  const SCFGList names("AttachToPart;Position:3;Mass:1;CxaS:1");
  for (int i = 0; i < block->GetAllVars(); ++i)
  {
    const CFGVARIABLE* variable = block->GetVar(i);
    switch (block->GetVarID(i, names))
    {
    case 0:
      record.m_iPart = findPartIndex(variable->text(0));
      break;
    case 1:
      for (int k = 0; k < 3; ++k)
        record.m_Position[k] = variable->getDouble(k);
      break;
    case 2:
      record.m_dMass = variable->getDouble(0);
      break;
    case 3:
      record.m_dCxaS = variable->getDouble(0);
      break;
    default:
      TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, METHOD, "ASSERTE!");
      break;
    }
  }
}

void CPlane::setMissionAngles(float a, float b, float c)
{
  m_missionAngles[0] = a;
  m_missionAngles[1] = b;
  m_missionAngles[2] = c;
}

void CPlane::onCommandChanged(std::int32_t base, std::int32_t id, float value, float delta)
{
  CPhysicsBody::onCommandChanged(base, id, value, delta);
}

bool CPlane::attachChild(CPhysicsBody* child, std::int32_t site)
{
  // The bot receives the aircraft's originator id before the base class attaches it, so the attach
  // already works with the new id.
  if (child && child->getGameObjectType() == GOT_BOT)
    if (auto* bot = dynamic_cast<CBot*>(child))
      bot->setOriginatorId(getOriginatorId());
  return CControlled::attachChild(child, site);
}

// The base class handles every message first; the signals are an extra for plane type 27 and need
// a flight model with cockpit instruments.
void CPlane::receiveObjectMessage(std::int32_t sender, const SObjectMessage& message)
{
  CControlled::receiveObjectMessage(sender, message);
  if (m_planeType != GUNNER_SIGNAL_TYPE || !m_pAeroplane)
    return;
  TVK::CCockpitInstruments* instruments = m_pAeroplane->getPointerToCockpitInstruments();
  if (!instruments)
    return;
  // The message constants lie above the signed 32-bit range, so the code is compared as unsigned;
  // as a signed number it would be negative and the range test would fail.
  const std::uint32_t code = std::uint32_t(message.m_iCode);
  if (code == MSG_GUNNER_FIRST)
    instruments->signal(12);
  else if (code == MSG_GUNNER_SECOND)
    instruments->signal(10);
  else if (code >= MSG_GUNNER_RANGE_FIRST && code <= MSG_GUNNER_RANGE_LAST)
    instruments->signal(11);
}

// Stores the request as received and returns only the bits allowed now. With rearming not in state
// 3 and the maintenance conditions unmet, 0xFFF becomes 0x00F; with rearming in state 3 it becomes
// 0xF0F. An empty mask returns before the conditions are checked.
std::uint32_t CPlane::filterMaintenance(std::uint32_t mask)
{
  m_Maintenance.m_uRequestedMaintenance = mask;
  if (mask == 0)
    return mask;
  // The rearm slot only while rearming runs.
  if (m_Maintenance.m_RearmState != 3)
    mask &= ~0xF00u;
  if (!checkConditionsForMaintain())
    mask &= ~0xF0u;
  return mask;
}

// Gives 0 when a condition fails, otherwise 0.4 plus 0.6 of the supply or engine load, limited to
// 1. A load of 0.5 gives 0.7, so a working system never falls below 0.4 for a non-negative input.
float CPlane::getCabinOxygen()
{
  if (m_planeType != CABIN_OXYGEN_TYPE || !m_pAeroplane)
    return 0.0f;
  float x = 0.0f;
  if (isNetworkReplica())
  {
    std::int32_t state = 0;
    float supply = 0.0f;
    // A replica judges by the replicated state bits, among them 0x400, the closed canopy. A
    // missing command also means no oxygen.
    if (!getCommandValue(CMD_ENGINE_STATE, &state) || (state & 0x40) == 0 || (state & 0x400) == 0 ||
        (state & 0x2000) != 0 || !getCommand(CMD_CABIN_OXYGEN, &supply))
      return 0.0f;
    double parts = 0.0;
    // Visits ten draw arguments, 22002, 22012 and so on up to 22092; a non-zero sum means no
    // oxygen.
    for (int id = 22002; id <= 22092; id += 10)
      parts += m_pAeroplane->getDrawArgument(id);
    if (parts != 0.0)
      return 0.0f;
    x = supply;
  }
  else
  {
    // An aircraft without engines passes this test; otherwise only the first engine counts.
    const bool engineRuns = m_nEngines == 0 || m_abEngineRunning[0];
    if (!m_pAeroplane->getPointerToOxygenSystem() || !engineRuns || getOxygenFlow() != 0.0f ||
        m_pAeroplane->getOpenCockpit() != 0.0)
      return 0.0f;
    x = m_Engines[0].m_fLoadSound;
  }
  return TVK::CMathematics::limitValue(0.6f * x + 0.4f, 1.0f);
}

float CPlane::getPoisoningLevel()
{
  return getCabinOxygen();
}

float CPlane::getPoisoningRate()
{
  return OXYGEN_RATE;
}

float CPlane::getRecoveryRate()
{
  return OXYGEN_RATE;
}

// Without a pilot bot or a flight model, the bot and ammunition fields keep what the caller put in
// the reading, so it should arrive initialised.
void CPlane::readCraft(SCraftReading& reading) const
{
  if (ICrewMember* pilot = getPilotBot())
  {
    reading.m_iBotId = pilot->getCrewBody()->getId();
    reading.m_bBotIsPlayer = pilot->isHumanControlled();
  }
  // With no pilot aboard, the id of the pilot who left is used, and a negative id becomes 0.
  reading.m_iSeatedBotId = reading.m_iBotId ? reading.m_iBotId : std::max(m_DepartedPilot.getId(), 0);
  if (const TVK::SInstruments* instruments = m_pAeroplane ? m_pAeroplane->getPointerToInstruments() : nullptr)
  {
    reading.m_iBullets = instruments->m_iBullets;
    reading.m_iBombs = instruments->m_iBombs;
    reading.m_iRockets = instruments->m_iRockets;
  }
  reading.m_bStartInAir = m_startMode == 0;
  // A network image has no flight model: the server reads its crew for a report, not its fuel.
  reading.m_fFuel = m_pAeroplane ? getFuelCapacity() : 0.0f;
  reading.m_iPayload = std::int16_t(m_iPayloadVariant);
  reading.m_iWeaponMods = m_Options.m_iWeaponMods;
}
} // namespace SimulationSystem
