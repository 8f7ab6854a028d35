// The exchange's messages: what the tower and the group's pilots send, who may send it, and the
// pilot's radio phrases.
#include "ai/aircraft/pilot/TowerExchange.h"

#include "ai/aircraft/targeting/ObjectHandle.h"
#include "aircraft/object/Plane.h"
#include "interfaces/mission/MissionMessages.h"
#include "interfaces/net/NetProtocol.h"
#include "mission/Airfield.h"
#include "mission/MissionHost.h"
#include "objects/CommandMonitor.h"
#include "objects/CrewMember.h"
#include "objects/SharedGroup.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace SimulationSystem
{
namespace
{
// Turns messages and commands into the state the exchange's step works from: flags, timers, the
// list of awaited members and the chosen airfield. Clearances, group reports, start orders and
// landing orders are checked for their sender first; a handler then updates that state, speaks a
// radio phrase or relays the message to the group. The active flag of the current call decides in
// several handlers whether to speak and relay or just to record the outcome. onCommand sets no
// flags itself but sends the pilot a message.
constexpr float LAND_ORDER_DELAY = 40.0f;
// The near radius applies around a destination given in the order, the far one around the aircraft
// when the order carries none.
constexpr double LAND_SEARCH_NEAR = 2000.0;
constexpr double LAND_SEARCH_FAR = 50000.0;
constexpr double STANDING_SPEED = 0.1;

const char* groupPrefix(std::size_t others)
{
  return others == 0 ? "tp_sing_" : others == 1 ? "tp_pair_" : "tp_grp_";
}
} // namespace

CPlane* STowerExchange::planeOf(std::uint32_t gid) const
{
  // The cast gives null for an id that is no longer in the world as well as for an object that is
  // not a plane, so callers must test the result.
  return m_pWorld ? dynamic_cast<CPlane*>(m_pWorld->getObject(std::int32_t(gid))) : nullptr;
}

// Null passes straight through, and send drops a null target, so the chain
// send(pilotOf(planeOf(gid)), ...) needs no checks in between.
CPhysicsBody* STowerExchange::pilotOf(const CPlane* plane)
{
  ICrewMember* crew = plane ? plane->getCrewMember() : nullptr;
  return crew ? crew->getCrewBody() : nullptr;
}

void STowerExchange::send(CPhysicsBody* target, std::int32_t code, std::int32_t param1, std::int32_t param2,
                          const std::uint8_t* data, std::int32_t size)
{
  if (!target || !m_pPilot)
    return;
  SObjectMessage message;
  message.m_iCode = code;
  message.m_iParam1 = param1;
  message.m_iParam2 = param2;
  message.m_pData = const_cast<std::uint8_t*>(data);
  // The size is forced to 0 when there is no data, so a receiver never sees a length without a
  // buffer.
  message.m_iSize = data ? size : 0;
  m_pPilot->sendObjectMessage(target, message);
}

void STowerExchange::sendToSelf(std::int32_t code, std::int32_t param1, std::int32_t param2)
{
  send(m_pPilot, code, param1, param2);
}

void STowerExchange::sendToMembers(std::int32_t code, std::int32_t param1, const std::uint8_t* data, std::int32_t size)
{
  for (std::uint32_t gid : otherMembers())
    send(pilotOf(planeOf(gid)), code, param1, 0, data, size);
}

void STowerExchange::say(const char* phrase, bool toAll)
{
  auto* host = dynamic_cast<IMissionHost*>(m_pWorld);
  // Phrases are spoken on the active side alone; elsewhere the call does nothing, so handlers may
  // call say without testing for it.
  if (!m_bActive || !host || !m_pAircraft)
    return;
  // A recipient of -1 is used for phrases to everyone and also when no airfield has been chosen.
  const std::int32_t recipient = toAll || !m_pAirfield ? -1 : m_pAirfield->getId();
  host->sendRadioMessage(phrase, m_pAircraft->getId(), recipient, nullptr, 0, -1, nullptr, false);
}

// The prefix follows the group size: with "appr_cnf", a lone aircraft says "tp_sing_appr_cnf", one
// with a single mate "tp_pair_appr_cnf", and one with two or more mates "tp_grp_appr_cnf".
void STowerExchange::sayForGroup(const char* rest, bool toAll)
{
  say((std::string(groupPrefix(otherMembers().size())) + rest).c_str(), toAll);
}

std::vector<std::uint32_t> STowerExchange::otherMembers() const
{
  std::vector<std::uint32_t> others;
  const CSharedGroup* group = m_pAircraft ? getGroupOfObject(m_pAircraft) : nullptr;
  if (!group)
    return others;
  const SGroupTable& table = group->getTable();
  // The second bound keeps the loop inside the member array even if the table's count is larger
  // than it.
  for (int i = 0; i < table.m_iCount && i < SGroupTable::MAX_MEMBERS; ++i)
    if (table.m_Members[i].m_iGid != m_pAircraft->getId())
      others.push_back(std::uint32_t(table.m_Members[i].m_iGid));
  return others;
}

bool STowerExchange::isLeader() const
{
  return getGroupLeader(m_pAircraft) == m_pAircraft;
}

bool STowerExchange::isOwnPilot(std::int32_t sender) const
{
  return m_pPilot && sender == m_pPilot->getId();
}

// A member of the own group or its pilot, the own pilot or the own aircraft.
bool STowerExchange::isGroupOrPilot(std::int32_t sender) const
{
  // m_pAircraft is used without a test here; onMessage has already returned if resolveAircraft
  // found none.
  if (isOwnPilot(sender) || sender == m_pAircraft->getId())
    return true;
  for (std::uint32_t gid : otherMembers())
  {
    const CPhysicsBody* pilot = pilotOf(planeOf(gid));
    if (std::int32_t(gid) == sender || (pilot && pilot->getId() == sender))
      return true;
  }
  return false;
}

bool STowerExchange::isLeaderPilot(std::int32_t sender) const
{
  const CPlane* leader = getGroupLeader(m_pAircraft);
  // For the leader itself this stays null, so a leader takes clearances from the airfield or its
  // own pilot but from no other pilot.
  const CPhysicsBody* pilot = leader != m_pAircraft ? pilotOf(leader) : nullptr;
  return pilot && pilot->getId() == sender;
}

// The chosen airfield, the group leader's pilot, which relays the tower's answers, or the own
// pilot.
bool STowerExchange::isAirfieldLeaderOrSelf(std::int32_t sender) const
{
  return (m_pAirfield && sender == m_pAirfield->getId()) || isLeaderPilot(sender) || isOwnPilot(sender);
}

void STowerExchange::onMessage(std::int32_t sender, const SObjectMessage& message, bool active)
{
  m_bActive = active;
  if (!m_pPilot || !resolveAircraft())
    return;
  switch (message.m_iCode)
  {
  case CAirfield::ATM_TAXI:
  case CAirfield::ATM_TAKEOFF:
  case CAirfield::ATM_APPROACH:
  case CAirfield::ATM_LANDING:
  case CAirfield::ATM_LANDED:
    if (!isAirfieldLeaderOrSelf(sender))
      refuse(sender, message.m_iCode, "a clearance not from the airfield, the leader or the pilot");
    else
      handleClearance(sender, message);
    return;
  case CAirfield::ATM_CHART: receiveRoute(sender, message); return;
  case CAirfield::ATM_MISSION:
  case PM_WINGMAN_READY:
  case PM_ROUTE_ENTERED:
    if (!isGroupOrPilot(sender))
      refuse(sender, message.m_iCode, "a report not from the own group");
    else
      handleGroupReport(sender, message);
    return;
  case PM_START_DEPARTURE:
    if (!isOwnPilot(sender))
      refuse(sender, message.m_iCode, "a departure start not from the pilot");
    else
      handleStart();
    return;
  case PM_LAND: handleLand(sender, message); return;
  default: return;
  }
}

void STowerExchange::handleClearance(std::int32_t sender, const SObjectMessage& message)
{
  switch (message.m_iCode)
  {
  case CAirfield::ATM_TAXI: handleTaxiAnswer(message); break;
  case CAirfield::ATM_TAKEOFF: handleTakeoffAnswer(message); break;
  case CAirfield::ATM_APPROACH: handleApproach(); break;
  case CAirfield::ATM_LANDING: handleLanding(sender, message); break;
  case CAirfield::ATM_LANDED:
    if (m_bActive)
      say("tp_roger");
    else
      m_uFlags |= TF_LANDED_REPORTED;
    break;
  default: break;
  }
}

void STowerExchange::handleGroupReport(std::int32_t sender, const SObjectMessage& message)
{
  if (message.m_iCode == CAirfield::ATM_MISSION)
    handleAirborne(message);
  else if (message.m_iCode == PM_WINGMAN_READY)
    handleReady(message);
  else
    handleRouteEntered(sender);
}

void STowerExchange::handleTaxiAnswer(const SObjectMessage& message)
{
  if (message.m_iParam1 == 1)
  {
    // The clearance stops the repeated requests and starts a fresh wait: the other members stay in
    // m_Waiting until they report ready or airborne, or are dropped by the departure step.
    m_Timers[TIMER_TAXI] = TIMER_IDLE;
    m_uFlags = (m_uFlags & ~(TF_TAXI_REQUESTED | TF_TAXI_CLEARED)) | TF_TAXI_CLEARED;
    m_Waiting = otherMembers();
    if (isLeader() && m_pAirfield)
      say("tp_roger");
  }
  else if (m_pAirfield)
    say("tp_copy");
}

void STowerExchange::handleTakeoffAnswer(const SObjectMessage& message)
{
  if (message.m_iParam1 != 1)
  {
    // After a refusal the inactive side still records that a request was made; the active side set
    // that flag itself when it asked.
    if (m_bActive && m_pAirfield)
      say("tp_copy");
    else
      m_uFlags |= TF_TAKEOFF_REQUESTED;
    return;
  }
  // Landing state from an earlier flight is wiped along with the open request, so the coming
  // arrival starts from nothing.
  m_uFlags &= ~(TF_LANDING_REQUESTED | TF_LANDING_CLEARED | TF_APPROACH | TF_LANDED_REPORTED | TF_TAKEOFF_REQUESTED);
  m_Timers[TIMER_TAKEOFF] = TIMER_IDLE;
  m_uFlags |= TF_TAKEOFF_CLEARED | TF_TAXI_CLEARED;
  m_Waiting = otherMembers();
  if (m_bActive && isLeader())
  {
    if (m_pAirfield)
    {
      say("tp_ord_takeoff");
      m_pAircraft->setTakeOffOrder();
    }
    // The members accept this relay because it comes from the leader's pilot; being no leaders,
    // they do not pass it on again.
    sendToMembers(CAirfield::ATM_TAKEOFF, 1);
  }
}

void STowerExchange::handleAirborne(const SObjectMessage& message)
{
  // -1 is the report an aircraft sends to its own pilot once it is airborne; other values are the
  // id of the member that took off.
  if (message.m_iParam1 == -1)
    stopDeparture();
  if (isLeader())
    std::erase(m_Waiting, std::uint32_t(message.m_iParam1));
}

void STowerExchange::stopDeparture()
{
  m_uFlags |= TF_AIRBORNE_REPORTED;
  m_bDeparture = false;
  m_bTaxiing = m_bAtTakeoffPoint = m_bRouteReceived = m_bWayHomeReported = m_bAirfieldChosen = false;
  m_pAirfield = nullptr;
}

void STowerExchange::handleApproach()
{
  // A wingman gets its approach flag here, from the leader's relay; the active leader already set
  // its own in arrivalStep before asking.
  if (!m_bActive || !isLeader())
  {
    m_uFlags |= TF_APPROACH;
    return;
  }
  sayForGroup("appr_cnf");
  sendToMembers(CAirfield::ATM_APPROACH, 0);
}

void STowerExchange::handleLanding(std::int32_t sender, const SObjectMessage& message)
{
  if (message.m_iParam1 == 1)
  {
    if (m_bActive)
      say("tp_copy");
    // The inactive side saw no request being made, so it sets the requested flag together with the
    // clearance.
    m_uFlags |= m_bActive ? TF_LANDING_CLEARED : TF_LANDING_REQUESTED | TF_LANDING_CLEARED;
  }
  else if (m_bActive)
    say("tp_roger");
  else if (isOwnPilot(sender))
    m_uFlags &= ~(TF_LANDING_REQUESTED | TF_LANDING_CLEARED);
}

void STowerExchange::handleStart()
{
  m_bDeparture = true;
  m_bArrival = false;
  // A request already under way keeps its timer, so a repeated start order does not restart the
  // countdown.
  if (m_uFlags & TF_TAXI_REQUESTED)
    return;
  // The small positive value lets the countdown run out almost at once, and taxiStep then sends
  // the leader's request.
  m_Timers[TIMER_TAXI] = 0.01f;
  if (!m_bActive || !isLeader())
    m_uFlags |= TF_TAXI_REQUESTED;
}

void STowerExchange::handleReady(const SObjectMessage& message)
{
  m_uFlags &= ~(TF_LANDING_REQUESTED | TF_LANDING_CLEARED | TF_APPROACH | TF_LANDED_REPORTED);
  m_bDeparture = true;
  m_bArrival = false;
  if (isLeader())
    std::erase(m_Waiting, std::uint32_t(message.m_iParam1));
}

void STowerExchange::handleLand(std::int32_t sender, const SObjectMessage& message)
{
  if (!isOwnPilot(sender) && !isLeaderPilot(sender))
  {
    refuse(sender, message.m_iCode, "a landing order not from the pilot or the leader");
    return;
  }
  if (message.m_iParam1 == 1)
  {
    // The size is tested before reading: three doubles and a float take 3 * 8 + 4 = 28 bytes.
    if (!message.m_pData || message.m_iSize < LAND_DATA_READ)
    {
      refuse(sender, message.m_iCode, "a landing order without its destination");
      return;
    }
    CNetReader in(message.m_pData, std::size_t(message.m_iSize));
    // The braces matter: a braced list is evaluated left to right, so x, y and z are read in the
    // order they were written. Function-call parentheses would not guarantee that.
    const Vec3d destination{std::bit_cast<double>(in.u64()), std::bit_cast<double>(in.u64()),
                            std::bit_cast<double>(in.u64())};
    const float heading = std::bit_cast<float>(in.u32());
    // NaN or infinity would spoil the distance comparisons of an airfield search, so the order is
    // refused before any state changes.
    if (!std::isfinite(destination.x) || !std::isfinite(destination.y) || !std::isfinite(destination.z) ||
        !std::isfinite(heading))
    {
      refuse(sender, message.m_iCode, "a landing order with a destination that is not finite");
      return;
    }
    selectAirfield(destination, LAND_SEARCH_NEAR, heading);
    if (isLeader())
    {
      m_Timers[TIMER_ARRIVAL] = LAND_ORDER_DELAY;
      // The original bytes are relayed, so the members search around the same destination as the
      // leader.
      sendToMembers(PM_LAND, 1, message.m_pData, message.m_iSize);
    }
  }
  else
  {
    selectAirfield(m_pAircraft->getWorldPosition(), LAND_SEARCH_FAR, 0.0f);
    m_Timers[TIMER_ARRIVAL] = LAND_ORDER_DELAY;
  }
  startArrival();
}

void STowerExchange::startArrival()
{
  // With an airfield the arrival steps take over. Without one the landing flags are set as if
  // everything had been granted and m_bArrival stays off, so nothing waits for a tower.
  if (m_pAirfield)
  {
    m_uFlags &= ~(TF_TAXI_REQUESTED | TF_TAXI_CLEARED | TF_TAKEOFF_REQUESTED | TF_TAKEOFF_CLEARED);
    m_uFlags |= TF_LANDING_ORDER;
    m_bDeparture = false;
    m_bArrival = true;
    m_bAtTakeoffPoint = false;
    return;
  }
  m_uFlags |= TF_LANDING_REQUESTED | TF_LANDING_CLEARED | TF_APPROACH | TF_LANDING_ORDER;
  m_Timers[TIMER_ARRIVAL] = TIMER_IDLE;
  m_bDeparture = m_bArrival = false;
  m_bTaxiing = m_bAtTakeoffPoint = false;
}

void STowerExchange::handleRouteEntered(std::int32_t sender)
{
  if (!isLeader())
    return;
  const CPlane* member = isOwnPilot(sender) ? m_pAircraft : nullptr;
  for (std::uint32_t gid : otherMembers())
  {
    const CPlane* plane = planeOf(gid);
    const CPhysicsBody* pilot = pilotOf(plane);
    // The report may come from the aircraft or its pilot, so both ids are compared to find the
    // member.
    if (std::int32_t(gid) == sender || (pilot && pilot->getId() == sender))
      member = plane;
  }
  const CSharedGroup* group = getGroupOfObject(m_pAircraft);
  const std::int32_t slot = getGroupSlot(member);
  // Slot 0 gets no clearance from here, and the upper bound guards the table access below.
  if (!group || slot <= 0 || slot >= group->getTable().m_iCount)
    return;
  send(pilotOf(planeOf(std::uint32_t(group->getTable().m_Members[slot].m_iGid))), CAirfield::ATM_TAXI, 1);
}

void STowerExchange::onCommand(std::int32_t kind, const std::uint8_t* destination, std::int32_t size)
{
  if (!m_pPilot || !resolveAircraft())
    return;
  // Moving aircraft ignore the route commands below; a take-off command counts at any speed.
  const bool standing = Math::length(m_pAircraft->getWorldVelocity()) < STANDING_SPEED;
  switch (kind)
  {
  case MissionManagerSpace::MSPM_CMD_TAKEOFF:
  case MissionManagerSpace::MSPM_CMD_MOVETO:
  case MissionManagerSpace::MSPM_CMD_WAYTO:
  case MissionManagerSpace::MSPM_CMD_ATTACK_AREA:
  case MissionManagerSpace::MSPM_CMD_COVER:
    // Either taxi flag means a departure is already in progress, so further commands do not start
    // it again.
    if ((kind == MissionManagerSpace::MSPM_CMD_TAKEOFF || standing) && !(m_uFlags & (TF_TAXI_REQUESTED | TF_TAXI_CLEARED)))
      sendToSelf(PM_START_DEPARTURE, 0);
    return;
  case MissionManagerSpace::MSPM_CMD_LAND:
    // startArrival sets TF_LANDING_ORDER, so a land command repeated after that sends nothing.
    if (!(m_uFlags & TF_LANDING_ORDER) && destination && size >= LAND_DATA_SIZE)
      send(m_pPilot, PM_LAND, 1, 0, destination, LAND_DATA_SIZE);
    return;
  default: return;
  }
}
} // namespace SimulationSystem
