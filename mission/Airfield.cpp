/*
 * Keeps the craft stock, services and state of a mission airfield and carries them to network
 * peers. Settings come from the configuration in init, services and craft entries from the
 * mission's airfield object. m_Craft and m_Slots run in parallel, index for index; taking,
 * returning and renewing craft change the slots and leave the entries alone. simulate advances
 * m_dClock, which times the renewals. Changes to the replicated state mark the placement dirty,
 * and writePlacement and readPlacement must keep the same field order.
 */
#include "mission/Airfield.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionMessages.h"
#include "interfaces/common/TextHelpers.h"
#include "interfaces/net/NetPacket.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "objects/BodyEvents.h"
#include "objects/BodyNotification.h"
#include "objects/CommandMonitor.h"
#include "objects/CountryCoalition.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace SimulationSystem
{
using namespace MissionManagerSpace;

namespace
{
// Each value is the position of its name in airfieldKeys, so both lists must change together.
// readKeys also needs the three takeoff keys, and the six from AK_L1 to AK_H2, to stay
// consecutive.
enum EAirfieldKey
{
  AK_DEBUG,
  AK_SPAWN_TYPE,
  AK_SPAWN_RADIUS,
  AK_RADIUS,
  AK_TAKEOFF_DX,
  AK_TAKEOFF_DZ,
  AK_TAKEOFF_DOY,
  AK_L1,
  AK_L2,
  AK_W1,
  AK_W2,
  AK_H1,
  AK_H2,
  AK_ACCEPTING,
};

const SCFGList& airfieldKeys()
{
  static const SCFGList keys("debug;SpawnObjectsType;SpawnObjectsRadius;radius;takeoffdx;takeoffdz;takeoffdoy;"
                             "vppL1;vppL2;vppW1;vppW2;vppH1;vppH2;AcceptingObjectTypes");
  return keys;
}
} // namespace

CAirfield::CAirfield(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBlock(gid, typeId, world, GOT_AIRFIELD)
{
}

bool CAirfield::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CStaticBlock::init(config, attr))
    return false;
  readKeys(*config);
  bind(config, this);
  ++m_iChanges;
  return true;
}

void CAirfield::readKeys(const CFGREADER& config)
{
  // Defaults for the takeoff keys that the configuration leaves out.
  float takeoff[3] = {50.0f, -50.0f, -45.0f};
  SRunwayZones& zones = m_Runway.zones();
  // Same order as AK_L1 to AK_H2: AK_W1 - AK_L1 is 2, which selects m_fW1.
  float* const sizes[] = {&zones.m_fL1, &zones.m_fL2, &zones.m_fW1, &zones.m_fW2, &zones.m_fH1, &zones.m_fH2};
  for (int i = 0; i < config.GetAllVars(); ++i)
  {
    const CFGVARIABLE* var = config.GetVar(i);
    const int key = config.GetVarID(i, airfieldKeys());
    switch (key)
    {
    case AK_DEBUG: m_bDebug = var->getBool(); break;
    case AK_SPAWN_TYPE: m_iSpawnKind = var->getInt(); break;
    case AK_SPAWN_RADIUS: m_fSpawnRadius = var->getFloat(); break;
    case AK_RADIUS: m_fRadius = var->getFloat(); break;
    case AK_TAKEOFF_DX:
    case AK_TAKEOFF_DZ:
    case AK_TAKEOFF_DOY: takeoff[key - AK_TAKEOFF_DX] = var->getFloat(); break;
    case AK_L1:
    case AK_L2:
    case AK_W1:
    case AK_W2:
    case AK_H1:
    case AK_H2: *sizes[key - AK_L1] = var->getFloat(); break;
    case AK_ACCEPTING:
      // Names outside the type table are skipped.
      for (int v = 0; v < var->valueCount(); ++v)
        if (const std::int32_t type = gameObjectTypeFromName(var->text(v)))
          m_AcceptedTypes.insert(type);
      break;
    default: break;
    }
  }
  // Set after the loop because the three offsets may come in any order or be missing.
  m_Runway.setTakeoffOffsets(takeoff[0], takeoff[1], takeoff[2]);
}

bool CAirfield::deinit()
{
  m_SpawnPoints.clear();
  return CStaticBlock::deinit();
}

void CAirfield::initNetChannels()
{
  CStaticBlock::initNetChannels();
  initNetChannel<CPhysicsBody>(CH_OBJECT_MESSAGE, this, &CPhysicsBody::onPacket, NETMODE_MESSAGE, false);
}

// Null without a world or mission manager, and also when the id belongs to an object that is not
// an airfield.
MAirfield* CAirfield::findMissionAirfield(std::int32_t missionObject) const
{
  MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  return manager ? dynamic_cast<MAirfield*>(manager->getObjectByID(missionObject)) : nullptr;
}

void CAirfield::linkMissionObject(std::int32_t missionObject)
{
  linkDamageableStatic(missionObject);
  const MAirfield* given = findMissionAirfield(missionObject);
  if (!given)
    return;
  // The chart comes from the object under this field's own mission id, while the services below
  // come from the object passed in.
  if (const MAirfield* own = findMissionAirfield(getMissionObjectId()); own && own->checkVPP())
  {
    CRunwayControl::CChart chart = own->getVPP();
    for (auto& point : chart)
    {
      // The mission's chart is flat, with its second coordinate in y; the runway wants it in z. A
      // point with x 100 and y 250 becomes (100, 0, 250), so z must be copied before y is cleared.
      point.z = point.y;
      point.y = 0.0;
    }
    m_Runway.setChart(chart);
  }
  m_bReturnCraft = given->getReturnPlanes();
  m_bHydrodrome = given->getHydrodrome();
  m_bRepair = given->getRepairFriendlies();
  m_bHeal = given->getRehealFriendlies();
  m_bRearm = given->getRearmFriendlies();
  m_bRefuel = given->getRefuelFriendlies();
  m_fRepairTime = given->getRepairTime();
  m_fHealTime = given->getRehealTime();
  m_fRearmTime = given->getRearmTime();
  m_fRefuelTime = given->getRefuelTime();
  m_iMaintenanceRadius = given->getMaintenanceRadius();
  // Must follow the assignment of m_iMaintenanceRadius, which publishServices passes on as the
  // range.
  publishServices();
  markPlacementDirty();
}

void CAirfield::publishServices()
{
  float values[SERVICE_COUNT];
  for (std::int32_t i = 0; i < SERVICE_COUNT; ++i)
    values[i] = maintenanceRateFactor(getFieldMaintenance(), i);
  setServices(values, SERVICE_COUNT, float(m_iMaintenanceRadius));
}

void CAirfield::loadCraftList(std::int32_t missionObject)
{
  // A list already loaded is kept, so the call in readPlacement does not rebuild it with each
  // packet.
  if (!m_Craft.empty())
    return;
  const MAirfield* airfield = findMissionAirfield(missionObject);
  if (!airfield)
    return;
  m_Craft = airfield->getPlanes();
  // One slot per entry in the same order, starting with full stock; the other methods index both
  // vectors with the same number.
  m_Slots.clear();
  for (const PlaneDesc& entry : m_Craft)
    m_Slots.push_back({entry.m_iStock, m_dClock, entry.m_uFirstSequence});
}

void CAirfield::setCallSign(std::uint16_t sign, std::uint16_t number)
{
  m_uCallSign = sign;
  m_uCallNumber = number;
}

// Worked out from the current country at each call, so a country command or a received placement
// changes the side at once.
std::int32_t CAirfield::getCoalition() const
{
  return countryCoalition(m_pWorld ? m_pWorld->getMissionManager() : nullptr, getAttr().m_CountryID);
}

void CAirfield::raiseScriptEvent(std::int32_t code)
{
  SScriptEvent event;
  event.m_iCode = code;
  reportToMission(-1, event);
}

// Takes one craft from an entry of the active set; false for a bad index, another set or an empty
// slot. A negative count is unlimited: the spawn event is raised, but nothing is counted down or
// marked for sending.
bool CAirfield::takeCraft(std::int32_t entry)
{
  if (entry < 0 || entry >= std::int32_t(m_Craft.size()) || m_Craft[std::size_t(entry)].m_iSet != m_iActiveSet)
    return false;
  SAirfieldCraftSlot& slot = m_Slots[std::size_t(entry)];
  if (slot.m_iAvailable == 0)
    return false;
  raiseScriptEvent(MSPM_EVENT_PLANE_SPAWNED);
  if (slot.m_iAvailable < 0)
    return true;
  // The renewal clock starts with the first craft lost and is not restarted by later ones, so
  // steady taking cannot put off the renewal.
  if (slot.m_dLastRenewal < 0.001)
    slot.m_dLastRenewal = m_dClock;
  --slot.m_iAvailable;
  bool left = false;
  // Unlimited entries count as left because their number is not 0. Renewable entries at 0 do not,
  // unlike in isOutOfCraft, so the event can come while stock is still due to grow back.
  for (std::size_t i = 0; i < m_Craft.size() && !left; ++i)
    left = m_Craft[i].m_iSet == m_iActiveSet && m_Slots[i].m_iAvailable != 0;
  if (!left)
    raiseScriptEvent(MSPM_EVENT_OUT_OF_PLANES);
  markPlacementDirty();
  return true;
}

CAirfield::Mat4d CAirfield::getPlacementMatrix() const
{
  Mat4d matrix;
  // The flat array holds row after row: element 13 goes to row 3, column 1. Row 3 is the position.
  for (int i = 0; i < 16; ++i)
    matrix.m[i / 4][i % 4] = getPlacement().m_Matrix[i];
  return matrix;
}

void CAirfield::simulate(float step)
{
  CStaticBlock::simulate(step);
  m_Runway.setPlacement(getPlacementMatrix());
  // The clock moves before the two calls below, so they work with the time at the end of this
  // step.
  m_dClock += step;
  renewStock();
  updateSpawnPoints();
}

// Adds at most one craft per entry and call. With a stock of 5, a renewal time of 60 and the timer
// started at 100 with 3 craft left, the count becomes 4 once the clock reaches 160, and 5 at 220
// at the earliest.
void CAirfield::renewStock()
{
  for (std::size_t i = 0; i < m_Craft.size(); ++i)
  {
    const PlaneDesc& entry = m_Craft[i];
    SAirfieldCraftSlot& slot = m_Slots[i];
    if (!entry.m_bRenewable || slot.m_iAvailable < 0 || slot.m_iAvailable >= entry.m_iStock ||
        m_dClock - slot.m_dLastRenewal < entry.m_iRenewalTime)
      continue;
    slot.m_dLastRenewal = m_dClock;
    ++slot.m_iAvailable;
    raiseScriptEvent(MSPM_EVENT_PLANE_ADDED);
    if (slot.m_iAvailable >= entry.m_iStock)
    {
      slot.m_iAvailable = entry.m_iStock;
      // Zero stops the timer, so that the next takeCraft starts a full renewal period.
      slot.m_dLastRenewal = 0.0;
    }
    markPlacementDirty();
  }
}

// A neutral field counts as out of craft whatever its stock. Otherwise one entry of the active set
// that has craft, is unlimited or can renew is enough to keep it in use.
bool CAirfield::isOutOfCraft() const
{
  if (getCoalition() == 0)
    return true;
  for (std::size_t i = 0; i < m_Craft.size(); ++i)
    if (m_Craft[i].m_iSet == m_iActiveSet && (m_Slots[i].m_iAvailable != 0 || m_Craft[i].m_bRenewable))
      return false;
  return true;
}

// Puts a craft back into the first entry of the active set that has the same script and is below
// its stock. Unlimited and full entries are passed over, so the count never exceeds the stock.
// Replicas refuse.
bool CAirfield::returnCraft(const char* path)
{
  if (isNetworkReplica() || !m_bReturnCraft || !path)
    return false;
  // Both names go through the same cut to 511 characters and correctFileName, so that differences
  // it evens out do not prevent a match.
  const std::string wanted = correctFileName(std::string(path).substr(0, 511));
  for (std::size_t i = 0; i < m_Craft.size(); ++i)
  {
    const PlaneDesc& entry = m_Craft[i];
    SAirfieldCraftSlot& slot = m_Slots[i];
    if (entry.m_iSet != m_iActiveSet || entry.m_iStock < 0 || slot.m_iAvailable < 0 ||
        slot.m_iAvailable >= entry.m_iStock || correctFileName(entry.m_sScript.substr(0, 511)) != wanted)
      continue;
    ++slot.m_iAvailable;
    markPlacementDirty();
    return true;
  }
  return false;
}

void CAirfield::setClosed(bool closed)
{
  // Repeating the current state must not raise the change counter or cause another send.
  if (closed == m_bClosed)
    return;
  ++m_iChanges;
  m_bClosed = closed;
  markPlacementDirty();
}

bool CAirfield::acceptsObjectType(std::int32_t type) const
{
  // binary_search needs ascending order, which the set's iteration gives.
  return std::binary_search(m_AcceptedTypes.begin(), m_AcceptedTypes.end(), type);
}

void CAirfield::onMissionCommand(std::int32_t code, const SMissionCommand* record)
{
  if (!record)
    return;
  const std::int32_t command = record->m_iCommand;
  // A disabled field drops every order but the enabling one, for itself, its base class and the
  // bodies placed on it.
  if (!isEnabled() && command != MSPM_CMD_ENABLE)
    return;
  const std::int32_t value = record->m_iParam;
  switch (command)
  {
  case MSPM_CMD_ENABLE:
  case MSPM_CMD_DISABLE:
    setEnabled(command == MSPM_CMD_ENABLE);
    ++m_iChanges;
    break;
  case MSPM_CMD_BEHAVIOUR_COUNTRY:
    ++m_iChanges;
    getAttr().m_CountryID = std::int16_t(value);
    // The log keeps the field's side as it changes.
    if (CGameMission* mission = findMission())
      mission->logAirfield(this);
    break;
  case MSPM_CMD_BEHAVIOUR_PARAMETER:
    // The parameter carries the bits of a float, not an integer: 1073741824 is 2.0f and selects
    // set 2.
    m_iActiveSet = std::int32_t(std::bit_cast<float>(value));
    for (std::size_t i = 0; i < m_Craft.size(); ++i)
      if (m_Craft[i].m_iSet == m_iActiveSet)
        m_Slots[i] = {m_Craft[i].m_iStock, 0.0, m_Slots[i].m_uSequence};
    ++m_iChanges;
    break;
  case MSPM_CMD_BEHAVIOUR_REPAIR_FRIENDLIES: m_bRepair = value != 0; break;
  case MSPM_CMD_BEHAVIOUR_REHEAL_FRIENDLIES: m_bHeal = value != 0; break;
  case MSPM_CMD_BEHAVIOUR_REARM_FRIENDLIES: m_bRearm = value != 0; break;
  case MSPM_CMD_BEHAVIOUR_REFUEL_FRIENDLIES: m_bRefuel = value != 0; break;
  default: break;
  }
  static constexpr std::int32_t MARKED[] = {
    MSPM_CMD_ENABLE, MSPM_CMD_DISABLE, MSPM_CMD_BEHAVIOUR_COUNTRY, MSPM_CMD_BEHAVIOUR_PARAMETER,
    MSPM_CMD_BEHAVIOUR_REPAIR_FRIENDLIES, MSPM_CMD_BEHAVIOUR_REHEAL_FRIENDLIES, MSPM_CMD_BEHAVIOUR_REARM_FRIENDLIES,
    MSPM_CMD_BEHAVIOUR_REFUEL_FRIENDLIES};
  if (std::find(std::begin(MARKED), std::end(MARKED), command) != std::end(MARKED))
    markPlacementDirty();
  CStaticBlock::onMissionCommand(code, record);
  // Bodies placed on the field (a flare gun) act on the order themselves.
  SBodyNotification notification;
  // Copies the command part alone; the notification's other fields keep their initial values.
  static_cast<SMissionCommand&>(notification) = *record;
  notifyChildren(&notification);
}

CGameMission* CAirfield::findMission() const
{
  auto* host = dynamic_cast<IMissionHost*>(m_pWorld);
  return host ? host->getMission() : nullptr;
}

// Searches the mission's entity map backwards, from object to id; −1 when there is no mission or
// the field is not in it.
std::int32_t CAirfield::findEntityId() const
{
  if (const CGameMission* mission = findMission())
    for (const auto& [entity, object] : mission->getEntityObjects())
      if (object == this)
        return entity;
  return -1;
}

// Writes the object ids of the landing commands found for this field, each followed by the objects
// that target it, and returns their number. Entities without an object are skipped, and capacity
// bounds the output. Duplicates are not removed.
std::int32_t CAirfield::collectLandingTargets(std::int32_t* out, std::int32_t capacity) const
{
  MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const MissionScenarioProcessor* processor = manager ? manager->getMSP() : nullptr;
  const CGameMission* mission = findMission();
  const std::int32_t entity = findEntityId();
  if (!processor || !mission || entity < 0)
    return 0;
  std::vector<int> commands(MAX_LAND_IDS), targets(MAX_LAND_IDS);
  const int found = processor->getCMDLandIds(entity, m_fRadius, commands.data(), MAX_LAND_IDS);
  std::int32_t count = 0;
  auto append = [&](int entityId) {
    if (const CGameObject* object = mission->findEntityObject(entityId); object && count < capacity)
      out[count++] = object->getId();
  };
  for (int i = 0; i < found && count < capacity; ++i)
  {
    append(commands[std::size_t(i)]);
    const int aimed = processor->getObjectsByTargetId(commands[std::size_t(i)], targets.data(), MAX_LAND_IDS);
    for (int t = 0; t < aimed; ++t)
      append(targets[std::size_t(t)]);
  }
  return count;
}

// The fixed part after the base class's data takes 56 bytes, followed by 4 for each slot: three
// slots make 68. Renewal times and sequence numbers are not sent.
void CAirfield::writePlacement(CNetPacket* packet)
{
  CStaticBlock::writePlacement(packet);
  const std::int16_t country = getAttr().m_CountryID;
  const std::int32_t words[] = {m_iActiveSet, m_iChanges, m_uCallSign, m_uCallNumber};
  const std::uint8_t flags[] = {m_bReturnCraft, m_bRepair, m_bHeal, m_bRearm, m_bRefuel};
  const float times[] = {m_fRepairTime, m_fHealTime, m_fRearmTime, m_fRefuelTime};
  const std::int32_t tail[] = {m_iMaintenanceRadius, m_bHydrodrome ? 1 : 0};
  const std::uint8_t closed = m_bClosed ? 1 : 0;
  const std::int32_t link[] = {getMissionObjectId(), std::int32_t(m_Slots.size())};
  packet->add(2, &country);
  packet->add(int(sizeof(words)), words);
  packet->add(int(sizeof(flags)), flags);
  packet->add(int(sizeof(times)), times);
  packet->add(int(sizeof(tail)), tail);
  packet->add(1, &closed);
  packet->add(int(sizeof(link)), link);
  for (const SAirfieldCraftSlot& slot : m_Slots)
    packet->add(4, &slot.m_iAvailable);
}

void CAirfield::readPlacement(CNetPacket* packet)
{
  CStaticBlock::readPlacement(packet);
  std::int16_t country = 0;
  std::int32_t words[4] = {};
  std::uint8_t flags[5] = {};
  float times[4] = {};
  std::int32_t tail[2] = {};
  std::uint8_t closed = 0;
  std::int32_t link[2] = {};
  // Everything is read into locals first, so a packet that ends early leaves this class's fields
  // as they were.
  if (!packet || !packet->take(2, &country) || !packet->take(int(sizeof(words)), words) ||
      !packet->take(int(sizeof(flags)), flags) || !packet->take(int(sizeof(times)), times) ||
      !packet->take(int(sizeof(tail)), tail) || !packet->take(1, &closed) || !packet->take(int(sizeof(link)), link))
    return;
  // A count beyond what the packet holds is cut to it.
  const std::int32_t slots = std::clamp(link[1], 0, packet->remaining() / 4);
  getAttr().m_CountryID = country;
  m_iActiveSet = words[0];
  m_iChanges = words[1];
  m_uCallSign = std::uint16_t(words[2]);
  m_uCallNumber = std::uint16_t(words[3]);
  m_bReturnCraft = flags[0];
  m_bRepair = flags[1];
  m_bHeal = flags[2];
  m_bRearm = flags[3];
  m_bRefuel = flags[4];
  m_fRepairTime = times[0];
  m_fHealTime = times[1];
  m_fRearmTime = times[2];
  m_fRefuelTime = times[3];
  m_iMaintenanceRadius = tail[0];
  publishServices();
  m_bHydrodrome = tail[1] != 0;
  m_bClosed = closed != 0;
  // Must come before the slots are filled, since a first load sets them to full stock, which the
  // received counts then replace.
  loadCraftList(link[0]);
  m_Slots.assign(std::size_t(slots), SAirfieldCraftSlot{});
  for (SAirfieldCraftSlot& slot : m_Slots)
    packet->take(4, &slot.m_iAvailable);
  // A peer's count that differs from the craft list would leave entries without a slot.
  if (!m_Craft.empty())
    m_Slots.resize(m_Craft.size());
}
} // namespace SimulationSystem
