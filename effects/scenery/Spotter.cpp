/*
 * Runs a spotter that sits on a carrier body and directs one client, an aircraft or a group, at
 * enemy targets by radio phrases and object messages. Object messages take or free the client, and
 * mission notifications set the orders. simulate() counts down a period and then calls work(),
 * which checks the distance, drops a lost client, breaks off when enemy fighters are too many and
 * hands out targets. release() clears the client id together with the orders, so whatever must
 * still reach the client is sent before. The client and the enabled flag also travel in the net
 * state.
 */
#include "effects/scenery/Spotter.h"

#include "ai/aircraft/targeting/ObjectHandle.h"
#include "crew/bot/CrewWorld.h"
#include "effects/scenery/SightWorld.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/VectorCasts.h"
#include "interfaces/mission/MissionMessages.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetTypes.h"
#include "objects/AircraftRole.h"
#include "objects/BodyEvents.h"
#include "objects/BodyNotification.h"
#include "objects/CommandMonitor.h"
#include "objects/CountryCoalition.h"
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/InfoFlags.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/SharedGroup.h"

#include <cmath>
#include <iterator>

namespace SimulationSystem
{
namespace
{
constexpr double HIGH_ABOVE_LEADER = 2000.0;

// The class of an aircraft's description; a body that does not say has none.
std::int32_t planeRole(const CPhysicsBody& body)
{
  const auto* role = dynamic_cast<const IAircraftRole*>(&body);
  return role ? role->getPriorityType() : 0;
}

bool isFighter(const CPhysicsBody& body)
{
  const std::int32_t role = planeRole(body);
  return body.getObjectType() == GOT_PLANE && (role == 1 || role == 2);
}

const char* planePhrase(std::int32_t role)
{
  switch (role)
  {
  case 1:
  case 2:
    return "ts_ord_fighter";
  case 3:
  case 4:
    return "ts_ord_bomb";
  case 5:
  case 6:
    return "ts_ord_recon";
  case 7:
    return "ts_ord_atkpl";
  case 8:
    return "ts_ord_trpln";
  default:
    return "ts_ord_pln";
  }
}

// The phrase of a ground detail type and whether it takes a plural, by the kind of body.
const char* groundPhrase(std::int32_t type, std::int32_t detail, bool& plural)
{
  static const char* const DETAILS[5] = {nullptr, "ts_ord_triplea", "ts_ord_artillery", "ts_ord_firingpnt",
                                         "ts_ord_transport"};
  // The detail type is itself the index, so the order of the table must follow the DET_ values;
  // this check keeps others from indexing it.
  const bool known = detail >= DET_AAA && detail <= DET_TRANSPORT;
  if (type == GOT_TANK)
  {
    plural = true;
    return known ? DETAILS[detail] : "ts_ord_tank";
  }
  if (type == GOT_TRACK)
  {
    plural = detail == DET_FIRINGPOINT;
    return known && detail != DET_TRANSPORT ? DETAILS[detail] : "ts_ord_transport";
  }
  plural = false;
  return known ? DETAILS[detail] : "ts_ord_vehicles";
}

bool isGroundKind(std::int32_t type)
{
  return type == GOT_VEHICLE || type == GOT_SHIP || type == GOT_TANK || type == GOT_STATIC_VEHICLE ||
         type == GOT_SUBMARINE || type == GOT_PHYS_PLATFORM;
}

double horizontalDistance(const Vec3d& a, const Vec3d& b)
{
  // Height is left out, so an aircraft high over the area still counts as inside.
  return std::hypot(a.x - b.x, a.z - b.z);
}
} // namespace

CSpotter::CSpotter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_SPOTTER)
{
}

bool CSpotter::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  m_fPeriod = config ? config->GetVarFloat("UpdatePeriod", 1.0f) : 1.0f;
  const float range = config ? config->GetVarFloat("Range", 50000.0f) : 50000.0f;
  // The range is kept as a command of the spotter itself, where work() reads it back;
  // readEnabled() asks the carrier for the command of the same number.
  setCommand(RANGE_COMMAND, range, RANGE_FLAGS);
  return true;
}

void CSpotter::readEnabled()
{
  float value = 0.0f;
  const CPhysicsBody* carrier = getParentBody();
  m_bEnabled = carrier && carrier->getCommand(RANGE_COMMAND, &value) && value > 0.0f;
}

// Only a real client is registered: −1 is the one "none".
void CSpotter::registerWithMission()
{
  ISightWorld* world = m_pWorld ? getSightWorld() : nullptr;
  if (m_bEnabled && getParentBody() && m_iClient >= 0 && world)
    world->registerSpotter(m_pWorld, getParentBody()->getId(), getId());
}

CPhysicsBody* CSpotter::findObject(std::int32_t id) const
{
  return id == -1 || !m_pWorld ? nullptr : dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(id));
}

CSharedGroup* CSpotter::clientGroup() const
{
  return m_iClient == -1 || !m_pWorld ? nullptr : dynamic_cast<CSharedGroup*>(m_pWorld->getObject(m_iClient));
}

// A group gives its leader, a single client stands for itself; only a plane passes. Without a
// leader the radio stays silent and work() hands out no targets.
CPhysicsBody* CSpotter::findLeader() const
{
  CPhysicsBody* leader = nullptr;
  if (const CSharedGroup* group = clientGroup())
  {
    const std::int32_t id = group->getLeader();
    leader = id > 0 ? findObject(id) : nullptr;
  }
  else
    leader = findObject(m_iClient);
  return leader && leader->getObjectType() == GOT_PLANE ? leader : nullptr;
}

std::vector<std::int32_t> CSpotter::clientMembers() const
{
  std::vector<std::int32_t> members;
  if (const CSharedGroup* group = clientGroup())
  {
    const SGroupTable& table = group->getTable();
    // The count is clamped to the table's size so that a wrong one cannot run past the array.
    const int count = std::clamp<int>(table.m_iCount, 0, SGroupTable::MAX_MEMBERS);
    for (int i = 0; i < count; ++i)
      members.push_back(table.m_Members[i].m_iGid);
  }
  else if (m_iClient >= 0)
    members.push_back(m_iClient);
  return members;
}

// Whether the peer of the sending body made the object of the id (or carries it).
bool CSpotter::isOwnedBy(std::int32_t id, std::int32_t sender) const
{
  const auto* object = id == -1 || !m_pWorld ? nullptr : dynamic_cast<const CNetObject*>(m_pWorld->getObject(id));
  return object && object->isSentBy(int(std::uint32_t(sender) & NET_INDEX_MASK));
}

void CSpotter::receiveObjectMessage(std::int32_t sender, const SObjectMessage& message)
{
  CPhysicsBody::receiveObjectMessage(sender, message);
  if (!m_bEnabled || !isInitialised())
    return;
  switch (message.m_iCode)
  {
  case MSG_TAKE:
  case MSG_TAKE_IF_FREE:
    // A peer asks only for a craft or group of its own.
    if (message.m_iParam1 < 0 || isOwnedBy(message.m_iParam1, sender))
      takeClient(message.m_iParam1, message.m_iCode == MSG_TAKE_IF_FREE);
    break;
  case MSG_LEAVE:
    if (m_iClient >= 0 && isOwnedBy(m_iClient, sender))
    {
      // Must precede the release, since radio() needs the client to find the leader.
      radio("ts_exit_confirm", false);
      release(false);
    }
    break;
  default:
    break;
  }
}

void CSpotter::takeClient(std::int32_t requester, bool onlyIfFree)
{
  if (requester == m_iClient || requester < 0 || (onlyIfFree && m_iClient >= 0))
  {
    m_bAwaiting = false;
    return;
  }
  // The old client is sent home first; release() addresses m_iClient and clears m_bAwaiting, so
  // both are set only afterwards.
  if (m_iClient >= 0)
    release(true);
  m_iClient = requester;
  m_bAwaiting = true;
  requestNetUpdate();
  if (CPhysicsBody* carrier = getParentBody())
  {
    SScriptEvent event;
    event.m_iCode = SPOTTING_STARTED;
    event.m_iParam1 = 1;
    carrier->reportToMission(-1, event);
  }
  registerWithMission();
}

void CSpotter::release(bool home)
{
  if (m_iClient < 0)
    return;
  if (home)
    radio("ts_ord_rtb", false);
  // Sent while m_iClient still names the receiver. The orders go with the client; m_Members is
  // kept here and trimmed by updateMembers() when targets are next handed out.
  sendToClient(MSG_RELEASED, getId(), home ? 1 : 0);
  m_iClient = -1;
  requestNetUpdate();
  m_iTarget = -1;
  m_bDistributed = m_bArea = m_bReportAir = m_bReportGround = false;
  m_AreaCentre = Vec3d{};
  m_fAttackTime = NO_ATTACK_TIME;
  m_fAreaRadius = 0.0f;
  m_bAwaiting = false;
}

void CSpotter::radio(const char* name, bool toTarget)
{
  ISightWorld* world = m_pWorld ? getSightWorld() : nullptr;
  const CPhysicsBody* carrier = getParentBody();
  const CPhysicsBody* leader = findLeader();
  if (!world || !carrier || m_iClient < 0 || !name || !*name || !leader)
    return;
  // The vector runs from the leader to the target, or to the carrier when the message is not about
  // a target or none is set. A target id that no longer resolves leaves it zero.
  Vec3d way{};
  if (toTarget && m_iTarget > 0)
  {
    if (const CPhysicsBody* target = findObject(m_iTarget))
      way = target->getWorldPosition() - leader->getWorldPosition();
  }
  else
    way = carrier->getWorldPosition() - leader->getWorldPosition();
  const std::array<double, 4> vector{way.x, way.y, way.z, 0.0};
  world->sendRadio(m_pWorld, name, getId(), leader->getId(), vector);
}

void CSpotter::sendTo(std::int32_t member, std::int32_t type, std::int32_t a, std::int32_t b)
{
  CPhysicsBody* carrier = getParentBody();
  CPhysicsBody* target = findObject(member);
  if (!carrier || !target)
    return;
  SObjectMessage message;
  message.m_iCode = type;
  message.m_iParam1 = a;
  message.m_iParam2 = b;
  carrier->sendObjectMessage(target, message);
}

void CSpotter::sendToClient(std::int32_t type, std::int32_t a, std::int32_t b)
{
  for (std::int32_t member : clientMembers())
    sendTo(member, type, a, b);
}

void CSpotter::simulate(float step)
{
  CPhysicsBody::simulate(step);
  if (m_bFirstStep)
  {
    m_bFirstStep = false;
    readEnabled();
    registerWithMission();
  }
  if (!m_bEnabled || !getParentBody() || m_iClient < 0)
    return;
  m_fTimer -= step;
  // Stops just below zero once the time is up, for example 0.01 - 0.02 = -0.01; assignArea() takes
  // a value between NO_ATTACK_TIME and 0 as expired.
  if (m_fAttackTime >= 0.0f)
    m_fAttackTime -= step;
  if (m_fTimer > 0.0f)
    return;
  // Set anew, not added to: with a period of 1 s and steps of 0.3 s the work runs on every fourth
  // step, 1.2 s apart.
  m_fTimer = m_fPeriod;
  work();
}

void CSpotter::work()
{
  CPhysicsBody* carrier = getParentBody();
  CPhysicsBody* leader = findLeader();
  float range = 0.0f;
  getCommand(RANGE_COMMAND, &range);
  if (leader)
  {
    const double distance = Math::distance(leader->getWorldPosition(), carrier->getWorldPosition());
    // The client arrives inside the range but is let go only beyond range plus RELEASE_MARGIN, so
    // one flying along the edge is not dropped at once. A client still on its way is not let go
    // for its distance.
    if (m_bAwaiting && distance < range)
    {
      radio("ts_arrive_confirm", false);
      sendToClient(MSG_ARRIVED, getId(), 1);
      m_bAwaiting = false;
    }
    else if (!m_bAwaiting && distance > double(range) + RELEASE_MARGIN)
    {
      release(true);
      return;
    }
  }
  // dropLostClient() has to come first in the test: a single client that vanished has no leader
  // either and must still be cleared. A group with members but no leader stays the client and just
  // gets no orders.
  if (dropLostClient(leader) || !leader)
    return;
  checkRunAway(*leader);
  // The client is tested again before each step because checkRunAway() and assignArea() may have
  // released it.
  if (m_iClient >= 0 && m_bArea)
    assignArea(*leader);
  if (m_iClient >= 0 && m_bDistributed)
    assignDistributed(*leader);
}

// A group is lost when its table is empty, a single client when it no longer resolves to a plane
// or its health is down to LEAST_CLIENT_HEALTH.
bool CSpotter::dropLostClient(CPhysicsBody* leader)
{
  const CSharedGroup* group = clientGroup();
  const bool lost =
    group ? clientMembers().empty() : !leader || getBodyHealth(leader) <= LEAST_CLIENT_HEALTH;
  if (!lost)
    return false;
  m_iClient = -1;
  m_bAwaiting = false;
  requestNetUpdate();
  return true;
}

// Brings m_Members into line with the client: those who left are erased, new ones start at -1, and
// try_emplace leaves the target of a member already listed alone.
void CSpotter::updateMembers()
{
  const std::vector<std::int32_t> members = clientMembers();
  for (auto entry = m_Members.begin(); entry != m_Members.end();)
    entry = std::find(members.begin(), members.end(), entry->first) == members.end() ? m_Members.erase(entry)
                                                                                      : std::next(entry);
  for (std::int32_t member : members)
    m_Members.try_emplace(member, -1);
}

// Collects undestroyed bodies of other coalitions, of the kinds the order asks for, within radius
// of the centre. The score is weight times distance from the leader, not from the centre: a
// fighter of weight 1 at 6000 m scores 6000, a plane of weight 1.4 at 5000 m scores 7000. Callers
// hand out targets from begin() on.
CSpotter::CScores CSpotter::findCandidates(const Vec3d& centre, double radius, const CPhysicsBody& leader) const
{
  CScores scores;
  auto* world = dynamic_cast<ICrewWorld*>(m_pWorld);
  if (!world)
    return scores;
  const MissionManagerSpace::MissionManager* manager = m_pWorld->getMissionManager();
  const std::int32_t side = countryCoalition(manager, leader.getAttr().m_CountryID);
  const Vec3d from = leader.getWorldPosition();
  for (CPhysicsBody* body : world->getBodies())
  {
    if (!body)
      continue;
    const std::int32_t type = body->getObjectType();
    const bool air = type == GOT_PLANE || type == GOT_AEROSTAT;
    if (!(air ? m_bReportAir : isGroundKind(type) && m_bReportGround))
      continue;
    if (countryCoalition(manager, body->getAttr().m_CountryID) == side ||
        horizontalDistance(body->getWorldPosition(), centre) > radius ||
        ObjectHandle{m_pWorld, std::uint32_t(body->getId())}.isTargetDestroyed())
      continue;
    const double distance = Math::distance(body->getWorldPosition(), from);
    scores.emplace(float(double(targetWeight(*body, from.y)) * distance), body->getId());
  }
  return scores;
}

bool CSpotter::isCandidate(const CScores& candidates, std::int32_t id)
{
  return std::any_of(candidates.begin(), candidates.end(), [id](const auto& entry) { return entry.second == id; });
}

void CSpotter::removeTargetAndItsGroup(CScores& candidates) const
{
  // Takes out m_iTarget and, if that is a group, its members as well, so the rest of the client is
  // given something else.
  std::vector<std::int32_t> gone{m_iTarget};
  if (const auto* group = m_iTarget == -1 ? nullptr : dynamic_cast<const CSharedGroup*>(m_pWorld->getObject(m_iTarget)))
  {
    const SGroupTable& table = group->getTable();
    for (int i = 0; i < std::clamp<int>(table.m_iCount, 0, SGroupTable::MAX_MEMBERS); ++i)
      gone.push_back(table.m_Members[i].m_iGid);
  }
  std::erase_if(candidates, [&](const auto& entry)
                { return std::find(gone.begin(), gone.end(), entry.second) != gone.end(); });
}

void CSpotter::assignArea(CPhysicsBody& leader)
{
  if (m_fAttackTime > NO_ATTACK_TIME && m_fAttackTime < 0.0f)
  {
    m_fAttackTime = NO_ATTACK_TIME;
    m_bArea = false;
    release(true);
    return;
  }
  updateMembers();
  CScores candidates = findCandidates(m_AreaCentre, m_fAreaRadius, leader);
  std::int32_t& own = m_Members[leader.getId()];
  const bool group = clientGroup() != nullptr;
  if (candidates.empty())
  {
    // Read before the loop, which also resets the leader's entry that own refers to. The hold
    // order therefore goes out once, not in every period without candidates.
    const bool had = own >= 0;
    for (auto& [member, target] : m_Members)
      target = -1;
    if (had)
      orderHold();
    return;
  }
  // A target still among the candidates is kept even if another now scores better, so the order
  // does not change each period.
  if (!isCandidate(candidates, own))
  {
    own = m_iTarget = candidates.begin()->second;
    orderNewTarget(own);
  }
  if (!group)
    return;
  removeTargetAndItsGroup(candidates);
  auto next = candidates.begin();
  for (auto& [member, target] : m_Members)
  {
    // Targets go round in turn: with 2 candidates left, 3 members in need get the first, the
    // second and the first again. The empty test also keeps next from being read when nothing is
    // left beside the leader's target.
    if (member == leader.getId() || candidates.empty() || isCandidate(candidates, target))
      continue;
    if (next == candidates.end())
      next = candidates.begin();
    target = next->second;
    ++next;
    sendTo(member, MSG_ATTACK, target, getId());
  }
}

void CSpotter::assignDistributed(CPhysicsBody& leader)
{
  updateMembers();
  float range = 0.0f;
  getCommand(RANGE_COMMAND, &range);
  // Here the search is centred on the carrier with the spotter's full range, and the leader gets a
  // target like the other members.
  CScores candidates = findCandidates(getParentBody()->getWorldPosition(), range, leader);
  removeTargetAndItsGroup(candidates);
  auto next = candidates.begin();
  for (auto& [member, target] : m_Members)
  {
    if (candidates.empty())
    {
      target = -1;
      continue;
    }
    if (isCandidate(candidates, target))
      continue;
    if (next == candidates.end())
      next = candidates.begin();
    target = next->second;
    ++next;
    sendTo(member, MSG_ATTACK, target, getId());
  }
}

// Breaks off when enemy fighters within range of the carrier number at least twice the client: 2
// for a single aircraft, 8 for a group of 4. A client led by a fighter is never sent away here.
void CSpotter::checkRunAway(CPhysicsBody& leader)
{
  auto* world = dynamic_cast<ICrewWorld*>(m_pWorld);
  if (!world || isFighter(leader))
    return;
  float range = 0.0f;
  getCommand(RANGE_COMMAND, &range);
  const MissionManagerSpace::MissionManager* manager = m_pWorld->getMissionManager();
  const std::int32_t side = countryCoalition(manager, leader.getAttr().m_CountryID);
  const Vec3d carrier = getParentBody()->getWorldPosition();
  std::int32_t count = 0, last = -1;
  for (CPhysicsBody* body : world->getBodies())
    if (body && isFighter(*body) && countryCoalition(manager, body->getAttr().m_CountryID) != side &&
        !ObjectHandle{m_pWorld, std::uint32_t(body->getId())}.isTargetDestroyed() &&
        Math::distance(body->getWorldPosition(), carrier) <= range)
    {
      ++count;
      last = body->getId();
    }
  const std::size_t members = std::max<std::size_t>(clientGroup() ? clientMembers().size() : 1, 1);
  if (count == 0 || std::size_t(count) < 2 * members)
    return;
  // radio() takes its direction from m_iTarget, so the last fighter found is set as target first;
  // release() then clears it.
  m_iTarget = last;
  radio("ts_ord_runaway", true);
  release(false);
}

// A target that no longer resolves gives an empty phrase and no order. radio() points to
// m_iTarget, not to the argument, so the caller must have set both alike; only the leader gets the
// attack message.
void CSpotter::orderNewTarget(std::int32_t target)
{
  const std::string phrase = typePhrase(findObject(target), true);
  if (phrase.empty())
    return;
  radio(phrase.c_str(), true);
  if (const CPhysicsBody* leader = findLeader())
    sendTo(leader->getId(), MSG_ATTACK, target, getId());
}

void CSpotter::orderHold()
{
  radio("ts_ord_hold", false);
  sendToClient(MSG_HOLD, getId(), 1);
}

std::string CSpotter::typePhrase(const CPhysicsBody* target, bool plural)
{
  if (!target)
    return std::string();
  const std::int32_t type = target->getObjectType();
  bool allowsPlural = true;
  std::string phrase;
  if (type == GOT_PLANE)
    phrase = planePhrase(planeRole(*target));
  else if (type == GOT_SHIP)
    phrase = "ts_ord_ship";
  else
    phrase = groundPhrase(type, target->getDetailType(), allowsPlural);
  if (plural && allowsPlural)
    phrase += 's';
  return phrase;
}

// A smaller weight makes a target count as if it were nearer. A plane of role 3 that is 2500 m
// above the leader gets 1.4 × 0.5 = 0.7 and at 5000 m scores like one of weight 1 at 3500 m.
float CSpotter::targetWeight(const CPhysicsBody& target, double leaderHeight)
{
  const std::int32_t type = target.getObjectType(), detail = target.getDetailType();
  if (type == GOT_PLANE)
  {
    const std::int32_t role = planeRole(target);
    float weight = role == 1 || role == 2 ? 1.0f : role == 5 || role == 6 || role == 8 ? 1.2f : 1.4f;
    if (target.getWorldPosition().y - leaderHeight > HIGH_ABOVE_LEADER)
      weight *= 0.5f;
    return weight;
  }
  if (type == GOT_TANK || type == GOT_STATIC_VEHICLE)
    return detail == DET_AAA                                    ? 1.0f
           : detail == DET_ARTILLERY || detail == DET_FIRINGPOINT ? 0.8f
           : detail == DET_TRANSPORT                              ? 0.5f
                                                                  : 1.2f;
  if (type == GOT_SHIP)
    return 1.2f;
  return detail == DET_AAA ? 1.0f : detail == DET_ARTILLERY || detail == DET_FIRINGPOINT ? 0.8f : 0.5f;
}

void CSpotter::notifyChildren(const SBodyNotification* notification)
{
  CPhysicsBody::notifyChildren(notification);
  if (!notification || !m_bEnabled)
    return;
  switch (notification->m_iCommand)
  {
  case MissionManagerSpace::MSPM_CMD_ATTACK:
    m_iTarget = notification->m_iParam;
    if (m_iTarget < 0)
      return;
    m_bReportAir = m_bReportGround = true;
    radio(typePhrase(findObject(m_iTarget), true).c_str(), true);
    // With the flag set the members get their targets one by one in assignDistributed() at a later
    // work(); otherwise all are sent at this one target now.
    if (notification->m_bFlag)
      m_bDistributed = true;
    else
      sendToClient(MSG_ATTACK, m_iTarget, getId());
    break;
  case MissionManagerSpace::MSPM_CMD_ATTACK_AREA:
    m_bArea = true;
    m_AreaCentre = Vec3d{notification->m_Centre[0], notification->m_Centre[1], notification->m_Centre[2]};
    m_bReportAir = notification->m_bReportAir != 0;
    m_bReportGround = notification->m_bReportGround != 0;
    m_fAreaRadius = notification->m_fRadius;
    m_fAttackTime = notification->m_fAttackTime;
    break;
  case MissionManagerSpace::MSPM_CMD_FORCECOMPLETE:
    release(true);
    break;
  default:
    break;
  }
}

void CSpotter::writeExtraState(CNetPacket* packet)
{
  const std::uint8_t enabled = m_bEnabled ? 1 : 0;
  // Four bytes of id, then one byte of flag; readExtraState() takes them in the same order and
  // widths.
  packet->add(4, &m_iClient);
  packet->add(1, &enabled);
}

void CSpotter::readExtraState(CNetPacket* packet)
{
  std::int32_t client = -1;
  std::uint8_t enabled = 0;
  // Read into locals first, so a short packet leaves client and flag as they were.
  if (!packet || packet->remaining() < EXTRA_STATE_SIZE || !packet->take(4, &client) || !packet->take(1, &enabled))
    return;
  // Any negative client is the one "none".
  m_iClient = client < 0 ? -1 : client;
  m_bEnabled = enabled != 0;
  registerWithMission();
}

void CSpotter::receiveNetArguments(CCommandMap& arguments)
{
  CPhysicsBody::receiveNetArguments(arguments);
  // Only the first set of arguments makes this method read the carrier's command; later ones leave
  // m_bEnabled alone.
  if (!m_bFirstArguments)
    return;
  m_bFirstArguments = false;
  readEnabled();
  registerWithMission();
}
} // namespace SimulationSystem
