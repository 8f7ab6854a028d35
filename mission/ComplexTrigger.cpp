/*
 * Watches a zone by comparing lists between steps. Each simulate call saves the previous lists,
 * rebuilds the inside and near lists from the world's bodies, carries the history of bodies that
 * stayed over to the new records, and then derives events from the differences between old and
 * new. The object id ties records together across steps, so an event can still be raised for a
 * body that is gone. The event filter decides both which passes run and which gathered events
 * reach the mission script through raiseEvent.
 */
#include "mission/ComplexTrigger.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionMessages.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "mission/ReportedCraft.h"
#include "objects/BodyEvents.h"
#include "objects/VehicleTypes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Bits that make the trigger keep its release lists.
constexpr std::uint32_t RELEASE_BITS = 0x4000 | 0x8000 | 0x10000 | 0x20000 | 0x80000;
// The events that need updateTrackedObjects to run. 0x100, vanished after rest, is raised
// elsewhere but belongs here because its alive and rest timers advance only in that pass.
constexpr std::uint32_t TRACKING_BITS = 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x10000 |
                                        0x40000 | 0x100000;
constexpr std::uint32_t PARATROOPER_BIT = 0x100000;

bool hasId(const CComplexTrigger::CObjectList& list, std::int32_t id)
{
  return std::any_of(list.begin(), list.end(), [id](const STriggerObject& r) { return r.m_iId == id; });
}

const STriggerObject* findRecord(const CComplexTrigger::CObjectList& list, std::int32_t id)
{
  for (const STriggerObject& record : list)
    if (record.m_iId == id)
      return &record;
  return nullptr;
}

// Health starts at 1, so a body for which the command writes nothing counts as undamaged.
float bodyHealth(const CPhysicsBody& body)
{
  float health = 1.0f;
  body.getCommand(CComplexTrigger::HEALTH_COMMAND, &health);
  return health;
}

// Shots fired by the body and everything attached to it.
std::int32_t shotCount(const CPhysicsBody& body)
{
  // The sum recurses through the children, so guns on a turret that is itself attached to the body
  // are included.
  std::int32_t shots = 0;
  body.getCommandRaw(CComplexTrigger::SHOT_COUNT_COMMAND, shots);
  for (const auto& [child, link] : body.getChildren())
    shots += shotCount(*child);
  return shots;
}

// The configuration may give the subtype as a name or as the number 1; a bot without a
// configuration is not counted.
bool isParatrooper(CPhysicsBody& body)
{
  if (body.getObjectType() != GOT_BOT || !body.getConfig())
    return false;
  const char* subType = body.getConfig()->GetVarString("SubType");
  return std::strcmp(subType, "ParaTrooper") == 0 || std::strcmp(subType, "1") == 0;
}

bool isPlane(const CPhysicsBody& body)
{
  return body.getObjectType() == GOT_PLANE;
}

bool carriesCargo(const CPhysicsBody& body)
{
  return isPlane(body) && (body.getInfoFlags() & BIF_CARGO) != 0;
}

// A body that does not implement the aircraft reports counts as not airborne.
bool isAirborne(const CPhysicsBody& body)
{
  const auto* aircraft = dynamic_cast<const IAircraftReports*>(&body);
  return aircraft && aircraft->isAirborne();
}

} // namespace

// Codes 57 to 70 map in order to bits 0 to 13, so CTE_LANDED, 66, gives 1 << 9 = 0x200. The later
// codes do not follow their bit order and are listed one by one. An unknown code gives 0, which no
// filter lets through.
std::uint32_t CComplexTrigger::filterBit(std::int32_t code)
{
  switch (code)
  {
  case CTE_FIRED:
    return 0x10000;
  case CTE_AMMO_RELEASED:
    return 0x4000;
  case CTE_ROCKET_RELEASED:
    return 0x8000;
  case CTE_CARGO_RELEASED:
    return 0x20000;
  case CTE_CARGO_DROPPED:
    return 0x40000;
  case CTE_PARATROOPER_JUMPED:
    return 0x80000;
  case CTE_PARATROOPER_LANDED:
    return 0x100000;
  default:
    return code >= CTE_APPEARED && code <= CTE_DESTROYED ? 1u << (code - CTE_APPEARED) : 0u;
  }
}

CComplexTrigger::CComplexTrigger(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBody(gid, typeId, world, GOT_COMPLEXTRIGGER)
  , m_pHost(dynamic_cast<IMissionHost*>(world))
{
}

bool CComplexTrigger::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CStaticBody::init(config, attr))
    return false;
  setEnabled(true);
  // A world that is not a mission host leaves m_pHost null; the trigger then still initialises,
  // but it registers nowhere and its lists stay empty.
  if (CGameMission* mission = m_pHost ? m_pHost->getMission() : nullptr)
    mission->addTrigger(this);
  return true;
}

bool CComplexTrigger::deinit()
{
  if (CGameMission* mission = m_pHost ? m_pHost->getMission() : nullptr)
    mission->removeTrigger(this);
  return CStaticBody::deinit();
}

bool CComplexTrigger::setPosition(double x, double y, double z)
{
  // The zone keeps the height it is given; the world state follows the placement.
  placeAt(x, y, z);
  for (SWorldState& state : m_WorldStates)
    state.m_Position = {x, y, z};
  buildWorldMatrix(*m_CurrentState, m_LocalMatrix);
  m_WorldMatrix = m_LocalMatrix;
  return true;
}

void CComplexTrigger::loadFromMission(std::int32_t missionObjectId)
{
  MissionManagerSpace::MissionManager* manager = getWorld() ? getWorld()->getMissionManager() : nullptr;
  if (manager)
    loadSettings(manager->getObjectByID(missionObjectId));
}

void CComplexTrigger::loadSettings(const MissionManagerSpace::MissionObject* object)
{
  // The cast yields null for a missing object as well as for one of another kind, so both leave
  // the current settings in place.
  const auto* trigger = dynamic_cast<const MissionManagerSpace::MCU_TR_ComplexTrigger*>(object);
  if (!trigger)
    return;
  m_iMissionObjectId = trigger->getId();
  // The lists are the block's own: settings read again replace the earlier ones.
  m_ObjectScripts.assign(trigger->getObjectScripts().begin(), trigger->getObjectScripts().end());
  m_ObjectNames.assign(trigger->getObjectNames().begin(), trigger->getObjectNames().end());
  m_Countries.assign(trigger->getCountries().begin(), trigger->getCountries().end());
  m_bCylinder = trigger->getCylinder();
  m_dRadius = trigger->getRadius();
  // The mission gives a percentage while health runs from 0 to 1: 25 becomes 0.25.
  m_fDamageReport = float(trigger->getDamageReport()) * 0.01f;
  m_bDamageThreshold = trigger->getDamageThreshold();
  m_bCheckVehicles = trigger->getCheckVehicles();
  m_bCheckPlanes = trigger->getCheckPlanes();
  m_uEventsFilter = trigger->getEventsFilter();
}

// Records are kept with a null body instead of being erased. The next step copies them into the
// previous lists, where the id and last known health are still needed for the vanish events.
void CComplexTrigger::forgetObject(std::int32_t id)
{
  for (CObjectList* list : {&m_Inside, &m_Near})
    for (STriggerObject& record : *list)
      if (record.m_iId == id)
        record.m_pBody = nullptr;
}

std::string CComplexTrigger::normalisePath(const std::string& text)
{
  std::string out = text.substr(0, FILTER_TEXT);
  // The cast to unsigned char matters because tolower is undefined for negative values, which a
  // plain char above 127 can be. "Planes\Bf" becomes "planes/bf".
  for (char& c : out)
    c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool CComplexTrigger::matchesPathList(const std::vector<std::string>& list, const std::string& text) const
{
  // An empty list means no restriction, not that nothing matches.
  if (list.empty())
    return true;
  const std::string wanted = normalisePath(text);
  return std::any_of(list.begin(), list.end(), [&](const std::string& entry) { return normalisePath(entry) == wanted; });
}

bool CComplexTrigger::matchesCountry(std::int32_t country) const
{
  return m_Countries.empty() || std::find(m_Countries.begin(), m_Countries.end(), country) != m_Countries.end();
}

// A body that has not been updated yet is ignored. With the paratrooper bit set, a bot is judged
// by its subtype alone, so the vehicle and plane switches and the name lists do not apply to it.
// The script list restricts planes only, while the object name list applies to both planes and
// vehicles.
bool CComplexTrigger::isWatched(CPhysicsBody* body) const
{
  if (body->getUpdateCount() == 0 || !matchesCountry(body->getAttr().m_CountryID))
    return false;
  const std::int32_t type = body->getObjectType();
  if ((m_uEventsFilter & PARATROOPER_BIT) && type == GOT_BOT)
    return isParatrooper(*body);
  // Balloons and airships count as vehicles here.
  const bool vehicle = type == GOT_AEROSTAT || type == GOT_AIRSHIP || isVehicleObjectType(type);
  const bool watched = (m_bCheckVehicles && vehicle) || (m_bCheckPlanes && type == GOT_PLANE);
  if (!watched)
    return false;
  if (type == GOT_PLANE && !matchesPathList(m_ObjectScripts, body->getConfigFileName()))
    return false;
  return matchesPathList(m_ObjectNames, body->getMissionObjectName());
}

// The health and shot count taken here are the baseline for later comparisons; m_dReportedHealth
// starts at the same health, so damage suffered before arrival is not reported as new.
STriggerObject CComplexTrigger::makeRecord(CPhysicsBody* body) const
{
  STriggerObject record;
  record.m_iId = body->getId();
  record.m_pBody = body;
  record.m_fHealth = bodyHealth(*body);
  record.m_dReportedHealth = record.m_fHealth;
  record.m_iShots = shotCount(*body);
  return record;
}

// Every inside record is also in the near list. With a radius of 1000 the near limit is 1500, so a
// body 1200 away is near but not inside. Distances are compared squared, which avoids a square
// root for each body.
void CComplexTrigger::collectObjectsInZone()
{
  m_Near.clear();
  m_Inside.clear();
  if (!m_pHost)
    return;
  const Vec3d centre = getWorldPosition();
  const double nearRadius = m_dRadius + NEAR_MARGIN;
  const double nearSquared = nearRadius * nearRadius;
  const double insideSquared = m_dRadius * m_dRadius;
  // A copy: events may change the world's list.
  const CQuickVector<CPhysicsBody*> bodies = m_pHost->getBodies();
  for (CPhysicsBody* body : bodies)
  {
    if (!body->isEnabled())
      continue;
    const Vec3d position = body->getWorldPosition();
    const double dx = position[0] - centre[0];
    // Dropping the height difference makes the cylinder unbounded upwards and downwards.
    const double dy = m_bCylinder ? 0.0 : position[1] - centre[1];
    const double dz = position[2] - centre[2];
    const double squared = dx * dx + dy * dy + dz * dz;
    // The distance test comes first, so the text comparisons in isWatched are skipped for bodies
    // far away.
    if (squared > nearSquared || !isWatched(body))
      continue;
    const STriggerObject record = makeRecord(body);
    m_Near.push_back(record);
    if (squared <= insideSquared)
      m_Inside.push_back(record);
  }
}

// Must run after collectObjectsInZone, because the originator of a release is looked up in the
// fresh m_Inside.
void CComplexTrigger::collectReleases()
{
  m_Releases.clear();
  if (!m_pHost)
    return;
  const CQuickVector<CPhysicsBody*> bodies = m_pHost->getBodies();
  for (CPhysicsBody* body : bodies)
  {
    // Something still attached to a carrier has not been released yet.
    if (body->getParentBody())
      continue;
    std::int32_t kind = -1;
    switch (body->getObjectType())
    {
    case GOT_AMMO:
      kind = 0;
      break;
    case GOT_ROCKET:
      kind = 1;
      break;
    case GOT_CARGO_CONTAINER:
      kind = 3;
      break;
    case GOT_BOT:
      kind = isParatrooper(*body) ? 4 : -1;
      break;
    default:
      break;
    }
    // Ammunition, rockets and containers count when the object they came from is inside the zone.
    // Paratroopers are exempt from that test and are listed wherever they are.
    if (kind < 0 || (kind != 4 && !hasId(m_Inside, body->getOriginatorId())))
      continue;
    m_Releases.push_back({body->getId(), body->getOriginatorId(), kind});
  }
}

// collectObjectsInZone builds blank records on each step, so timers, states and reported values
// would restart without this copy. Bodies that were not inside a step ago keep the fresh record.
void CComplexTrigger::carryOverRecords()
{
  for (STriggerObject& record : m_Inside)
    if (const STriggerObject* previous = findRecord(m_PrevInside, record.m_iId))
      record = *previous;
}

void CComplexTrigger::simulate(float step)
{
  CStaticBody::simulate(step);
  if (!isEnabled())
    return;
  // The old lists must be saved before the collectors run, since those clear the current ones.
  m_PrevInside = m_Inside;
  m_PrevNear = m_Near;
  m_PrevReleases = m_Releases;
  collectObjectsInZone();
  if (m_uEventsFilter & RELEASE_BITS)
    collectReleases();
  carryOverRecords();
  // Appearing means being inside now without having been near a step ago, as with a spawned
  // object. One that was already in the near ring counts as entering instead.
  if (m_uEventsFilter & filterBit(CTE_APPEARED))
    for (const STriggerObject& record : m_Inside)
      if (!hasId(m_PrevNear, record.m_iId))
        raiseEvent(CTE_APPEARED);
  if (m_uEventsFilter & TRACKING_BITS)
    updateTrackedObjects(step);
  if (m_uEventsFilter & (0x20 | 0x40 | 0x100))
    raiseVanishEvents();
  // Entered: inside now, near before, not inside before. Left: inside before, near now, not inside now.
  if (m_uEventsFilter & (0x2 | 0x4))
    raiseCrossingEvents(m_Inside, m_PrevNear, m_PrevInside, CTE_ENTERED);
  if (m_uEventsFilter & (0x8 | 0x10))
    raiseCrossingEvents(m_PrevInside, m_Near, m_Inside, CTE_LEFT);
  if (m_uEventsFilter & RELEASE_BITS)
    raiseReleaseEvents();
}

// Codes are gathered for all objects first and raised afterwards, so the script receives them
// grouped by code in the order of ORDER, not object by object. The filter is applied when they are
// raised.
void CComplexTrigger::updateTrackedObjects(float step)
{
  static constexpr std::int32_t ORDER[] = {CTE_AT_REST,  CTE_PARATROOPER_LANDED, CTE_LANDED,
                                           CTE_DAMAGE_REPORT, CTE_FIRED,   CTE_DAMAGED,
                                           CTE_REPAIRED, CTE_DESTROYED,          CTE_CARGO_DROPPED};
  constexpr int COUNT = int(std::size(ORDER));
  std::vector<std::int32_t> gathered[COUNT];
  const auto gather = [&](std::int32_t code, std::int32_t id) {
    // The code must be one listed in ORDER; for another, the search would return the end and index
    // past the array.
    gathered[std::find(ORDER, ORDER + COUNT, code) - ORDER].push_back(id);
  };
  const double now = getWorld() ? getWorld()->getSimTime() : 0.0;
  for (STriggerObject& r : m_Inside)
  {
    CPhysicsBody* body = r.m_pBody;
    if (body)
    {
      r.m_fHealth = bodyHealth(*body);
      r.m_iShots = shotCount(*body);
    }
    const STriggerObject* p = findRecord(m_PrevInside, r.m_iId);
    // On its first step inside an object has no earlier record, so it only supplies a baseline;
    // comparisons start on the next step.
    if (!p || !body)
      continue;
    const Vec3f velocity = body->getVelocity();
    const float speedSquared = velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2];
    // A body attached to another, or moving at speed 1 or more, is not resting. Clearing the event
    // time also lets a later stop raise the rest event again.
    if (body->getParentBody() || speedSquared >= 1.0f)
    {
      r.m_fRestTime = 0.0f;
      r.m_dRestEventTime = -1.0;
    }
    else
    {
      r.m_fRestTime += step;
      // A landing already reported stays reported for this stay.
      r.m_iState = std::max(r.m_iState, 1);
    }
    if (r.m_fHealth <= 0.0f)
    {
      r.m_fAliveTime = 0.0f;
      r.m_dRestEventTime = -1.0;
    }
    else
      r.m_fAliveTime += step;
    // Both timers must reach one second: with a step of 0.25 a living body raises the event on its
    // fourth resting update. The stored time then blocks repeats until the body moves or dies.
    if (r.m_fRestTime >= 1.0f && r.m_fAliveTime >= 1.0f && r.m_dRestEventTime < 0.0)
    {
      gather(CTE_AT_REST, r.m_iId);
      r.m_dRestEventTime = now;
    }
    if (isPlane(*body) && r.m_iState == 1 && isAirborne(*body))
    {
      gather(CTE_LANDED, r.m_iId);
      r.m_iState = 2;
    }
    // With a setting of 0.25, threshold mode reports when health falls from at least 0.25 to below
    // it. The other mode reports a loss of more than 0.25 since the last report: going from 1.0 to
    // 0.7 reports, and the next report then needs health below 0.45.
    const bool reported = m_bDamageThreshold ? p->m_fHealth >= m_fDamageReport && r.m_fHealth < m_fDamageReport
                                             : r.m_dReportedHealth - r.m_fHealth > m_fDamageReport;
    if (reported)
    {
      gather(CTE_DAMAGE_REPORT, r.m_iId);
      r.m_dReportedHealth = r.m_fHealth;
    }
    // Several shots within one step still make one event for the object.
    if (std::uint32_t(p->m_iShots) < std::uint32_t(r.m_iShots))
      gather(CTE_FIRED, r.m_iId);
    // 0.9 is the line for both damage and repair, and only crossing it counts: 0.95 to 0.85 raises
    // damaged, while a further fall to 0.6 raises nothing.
    if (p->m_fHealth >= 0.9f && r.m_fHealth < 0.9f)
      gather(CTE_DAMAGED, r.m_iId);
    if (p->m_fHealth < 0.9f && r.m_fHealth >= 0.9f)
      gather(CTE_REPAIRED, r.m_iId);
    if (p->m_fHealth > 0.0f && r.m_fHealth <= 0.0f)
      gather(CTE_DESTROYED, r.m_iId);
    // The cargo state is written to the new record and compared with the previous one, so the drop
    // is seen on the step in which the plane's cargo flag goes away.
    r.m_iCargo = carriesCargo(*body) ? 2 : 1;
    if (p->m_iCargo == 2 && isPlane(*body) && !carriesCargo(*body))
      gather(CTE_CARGO_DROPPED, r.m_iId);
    // Three seconds of rest are required, and the stored time is not cleared on movement, so a
    // paratrooper is reported once per stay.
    if (r.m_fHealth > 0.0f && r.m_iState == 1 && r.m_fRestTime > 3.0f && isParatrooper(*body) &&
        r.m_dParaLandedTime < 0.0)
    {
      gather(CTE_PARATROOPER_LANDED, r.m_iId);
      r.m_dParaLandedTime = now;
    }
  }
  raiseGathered(ORDER, gathered, COUNT);
}

void CComplexTrigger::raiseVanishEvents()
{
  static constexpr std::int32_t ORDER[] = {CTE_VANISHED, CTE_VANISHED_ALIVE, CTE_VANISHED_AFTER_REST};
  std::vector<std::int32_t> gathered[3];
  for (const STriggerObject& record : m_PrevInside)
  {
    // Absent from the near list means deleted, disabled, no longer matching the filters, or moved
    // past the margin within one step. A body still in the near ring is left to the crossing
    // events.
    if (hasId(m_Near, record.m_iId))
      continue;
    gathered[0].push_back(record.m_iId);
    if (record.m_fHealth > 0.0f)
      gathered[1].push_back(record.m_iId);
    // Both timers must exceed ten seconds, much longer than the one second the rest event needs.
    if (record.m_fAliveTime > 10.0f && record.m_fRestTime > 10.0f)
      gathered[2].push_back(record.m_iId);
  }
  raiseGathered(ORDER, gathered, 3);
}

// The same test serves both directions because the caller swaps the lists. For entering, records
// are the current inside list and the other two are from the previous step; for leaving, records
// are the previous inside list and the other two are current.
void CComplexTrigger::raiseCrossingEvents(const CObjectList& records, const CObjectList& near,
                                          const CObjectList& inside, std::int32_t code)
{
  const std::int32_t codes[] = {code, code + 1};
  std::vector<std::int32_t> gathered[2];
  for (const STriggerObject& record : records)
  {
    if (!hasId(near, record.m_iId) || hasId(inside, record.m_iId))
      continue;
    gathered[0].push_back(record.m_iId);
    if (record.m_fHealth > 0.0f)
      gathered[1].push_back(record.m_iId);
  }
  raiseGathered(codes, gathered, 2);
}

void CComplexTrigger::raiseReleaseEvents()
{
  // Indexed by release kind; there is no kind 2, so its slot holds 0 and the code test below skips
  // it.
  static constexpr std::int32_t CODES[] = {CTE_AMMO_RELEASED, CTE_ROCKET_RELEASED, 0, CTE_CARGO_RELEASED,
                                           CTE_PARATROOPER_JUMPED};
  for (const STriggerRelease& release : m_Releases)
  {
    // A release stays listed for as long as its object exists and qualifies, so comparing ids with
    // the previous step keeps it from being raised again.
    const bool seen = std::any_of(m_PrevReleases.begin(), m_PrevReleases.end(),
                                  [&](const STriggerRelease& old) { return old.m_iId == release.m_iId; });
    const std::int32_t code = CODES[release.m_iKind];
    if (!seen && code && (m_uEventsFilter & filterBit(code)))
      raiseEvent(code);
  }
}

void CComplexTrigger::raiseGathered(const std::int32_t* codes, const std::vector<std::int32_t>* gathered, int count)
{
  for (int i = 0; i < count; ++i)
    if (m_uEventsFilter & filterBit(codes[i]))
      for (std::size_t n = 0; n < gathered[i].size(); ++n)
        raiseEvent(codes[i]);
}

void CComplexTrigger::raiseEvent(std::int32_t code)
{
  SScriptEvent event;
  event.m_iCode = MissionManagerSpace::MSPM_EVENT_COMPLEX_TRIGGER;
  // The script receives the event code alone; the id of the object that caused it is not passed
  // on.
  event.m_iParam1 = code;
  reportToMission(-1, event);
}
} // namespace SimulationSystem
