// The exchange's step: departure (taxi, line-up, take-off, airborne) and arrival (way home,
// approach, landing, taxi-in).
#include "ai/aircraft/pilot/TowerExchange.h"

#include "ai/aircraft/pilot/TowerSupport.h"
#include "aircraft/object/Plane.h"
#include "mission/Airfield.h"
#include "objects/CommandMonitor.h"
#include "objects/Controller.h"
#include "objects/CrewMember.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Moves one aircraft through departure and arrival in small steps, driven by the flags and timers
// that the message handlers share. step counts the timers down and runs departureStep or
// arrivalStep, as their switches say. On departure, leader and wingmen share the taxi code and
// then split: the leader asks the tower and waits for its members, while a wingman reports to the
// leader. On arrival the leader asks for the approach, and landing requests, landed reports and
// the way off the runway follow for each aircraft. Flags are set before the matching message is
// sent, because an answer can arrive during the send.
constexpr double DEPARTED_HEIGHT = 70.0;
constexpr double DEPARTED_HEIGHT_NO_FIELD = 20.0;
constexpr double AIRBORNE_HEIGHT = 50.0;
constexpr double MEMBER_GROUND_HEIGHT = 20.0;
constexpr float MIN_MEMBER_HEALTH = 0.9f;
constexpr double DEPARTURE_SEARCH = 2000.0;
constexpr float REPEAT_SECONDS = 5.0f;
constexpr float ARM_SECONDS = 1.01f;
constexpr float ENGINE_WAIT_SECONDS = 1.0f;
constexpr float QUICK_TAKEOFF_SECONDS = 0.01f;
constexpr float REACH_AI = 10.0f;
constexpr float REACH_HUMAN = 15.0f;
constexpr float REACH_HUMAN_RUNWAY = 50.0f;
constexpr float LINE_UP_FACTOR = 1.7f;
constexpr float MIN_RADIUS = 1.0f;
constexpr float DEFAULT_RADIUS = 10.0f;
// A heading 4° off the runway gives a cosine of 0.9976 and passes; 6° off gives 0.9945 and fails.
constexpr float LINE_UP_HEADING_COS = 0.9961947f; // cos 5°
constexpr double NEAR_FIELD = 10000.0;
constexpr double MATE_RANGE = 10000.0;
constexpr double FINAL_DISTANCE = 2000.0;
constexpr double FINAL_CONE_COS = 0.965;
constexpr double FINAL_SLOPE = 0.125;
constexpr double FINAL_SINK = 0.0625;
constexpr double GO_AROUND_DISTANCE = 1000.0;
// 60 km/h as metres per second, about 16.7.
constexpr double LANDED_SPEED = 60.0 / 3.6;
constexpr float TAXI_IN_AI = 15.0f;
constexpr float TAXI_IN_HUMAN = 100.0f;
constexpr float TAXI_IN_ASIDE = 30.0f;

// A missing plane counts as being at height 0, so a lost leader is never taken for one that has
// departed.
double heightOf(const CPlane* plane)
{
  return plane ? double(plane->getTrueAltitude()) : 0.0;
}

Vec3f forwardOf(const CPlane& plane)
{
  return horizontalUnit(toFloat(plane.getWorldMatrix().getRow3(0)), Vec3f{1.0f, 0.0f, 0.0f});
}
} // namespace

bool STowerExchange::resolveAircraft()
{
  // The aircraft is looked up again on each call until it is found, then kept.
  if (!m_pAircraft && m_pPilot)
    m_pAircraft = dynamic_cast<CPlane*>(m_pPilot->getParentBody());
  return m_pAircraft != nullptr;
}

void STowerExchange::step(CController* controller, bool active, double dt)
{
  if (!m_pOwner)
    m_pOwner = controller;
  m_bActive = active;
  if (!active || !m_pPilot || !resolveAircraft())
    return;
  // Positive timers alone are counted down; one that has run out keeps its value until code here
  // or a handler sets it anew.
  for (float& timer : m_Timers)
    if (timer > 0.0f)
      timer -= float(dt);
  // One update in every SKIP_PERIOD is left out, shifted by the aircraft's id so that neighbours
  // skip at different times. The timers have already been counted down by then, so skipping loses
  // no time. The unsigned casts keep the sum from overflowing as a signed number.
  if ((std::uint32_t(m_pAircraft->getUpdateCount()) + std::uint32_t(m_pAircraft->getId())) % SKIP_PERIOD == 0)
    return;
  if (m_bDeparture)
    departureStep();
  if (m_bArrival)
    arrivalStep();
}

bool STowerExchange::isHumanPilot() const
{
  // Asks the controller that first called step, whereas humanFirstCrew asks the aircraft's crew
  // member; a missing link in either chain counts as not human.
  ICrewMember* crew = m_pOwner ? m_pOwner->getControlledBody() : nullptr;
  return crew && crew->isHumanControlled();
}

void STowerExchange::departureStep()
{
  const double height = heightOf(m_pAircraft);
  // The limit is higher with an airfield because the airborne reports below start above 50 and
  // need room to run before the departure ends at 70.
  if (height > (m_pAirfield ? DEPARTED_HEIGHT : DEPARTED_HEIGHT_NO_FIELD))
  {
    m_bDeparture = m_bTaxiing = m_bAtTakeoffPoint = false;
    return;
  }
  if (!m_pAirfield)
  {
    selectAirfield(m_pAircraft->getWorldPosition(), DEPARTURE_SEARCH, 0.0f);
    if (!m_pAirfield)
    {
      // With no airfield in range there is nobody to ask, so each clearance is taken as given and
      // neither taxi nor report steps run.
      m_uFlags |= TF_TAXI_REQUESTED | TF_TAXI_CLEARED | TF_TAKEOFF_REQUESTED | TF_TAKEOFF_CLEARED;
      m_Timers[TIMER_TAXI] = TIMER_IDLE;
      m_bTaxiing = false;
      return;
    }
  }
  m_bTaxiing = true;
  m_uFlags &= ~(TF_LANDING_REQUESTED | TF_LANDING_CLEARED | TF_APPROACH | TF_LANDED_REPORTED);
  CPlane* leader = getGroupLeader(m_pAircraft);
  const bool wingman = leader != m_pAircraft;
  // Once take-off has been requested or cleared, the route is no longer followed.
  if (m_uFlags & (TF_TAKEOFF_REQUESTED | TF_TAKEOFF_CLEARED))
    m_bTaxiing = false;
  else
    taxiStep(leader, wingman);
  if (wingman)
    wingmanDeparture(leader);
  else
    leaderDeparture();
}

void STowerExchange::wingmanDeparture(CPlane* leader)
{
  if (heightOf(m_pAircraft) > AIRBORNE_HEIGHT)
  {
    if (!(m_uFlags & TF_AIRBORNE_REPORTED))
    {
      say("tp_mate_rep_airborne", true);
      m_uFlags |= TF_AIRBORNE_REPORTED;
      // The airborne flag makes this a single report. The leader strikes this aircraft's id from
      // its waiting list, and the -1 to the own pilot runs stopDeparture.
      send(pilotOf(leader), CAirfield::ATM_MISSION, m_pAircraft->getId());
      sendToSelf(CAirfield::ATM_MISSION, -1);
    }
    m_bDeparture = false;
    m_pAirfield = nullptr;
    return;
  }
  // A leader this high is past its own departure and will relay no more, so the wingman clears
  // itself: for taxi at once, for take-off when it has stopped taxiing or reached its place.
  if (heightOf(leader) > DEPARTED_HEIGHT && m_pAirfield)
  {
    m_uFlags |= TF_TAXI_CLEARED;
    if (!m_bTaxiing || m_bAtTakeoffPoint)
      m_uFlags |= TF_TAKEOFF_CLEARED;
    return;
  }
  // A step that finds timer 3 firing sends nothing.
  const bool quiet = fires(TIMER_READY);
  const bool engines = allEnginesRunning(m_pAircraft);
  if ((m_uFlags & TF_TAKEOFF_CLEARED) && engines && !quiet)
  {
    send(pilotOf(leader), PM_WINGMAN_READY, m_pAircraft->getId());
    m_Timers[TIMER_READY] = ARM_SECONDS;
  }
  if ((m_uFlags & TF_TAKEOFF_REQUESTED) && m_pAirfield && engines && !quiet)
  {
    send(m_pAirfield, CAirfield::ATM_TAKEOFF, m_pAircraft->getId(), 1);
    send(pilotOf(leader), PM_WINGMAN_READY, m_pAircraft->getId());
    m_Timers[TIMER_READY] = ARM_SECONDS;
  }
}

void STowerExchange::leaderDeparture()
{
  float& timer = m_Timers[TIMER_TAKEOFF];
  if (fires(TIMER_TAKEOFF))
  {
    // Without a clearance the request is repeated every 5 seconds; requestTakeoff decides whether
    // that means asking the tower or dealing with members still awaited.
    if (!(m_uFlags & TF_TAKEOFF_CLEARED))
    {
      requestTakeoff();
      timer = REPEAT_SECONDS;
    }
    if (timer < 0.0f)
      timer = ARM_SECONDS;
  }
  // Until the first request, the timer is armed when the leader is ready and nobody is awaited, or
  // when it has finished taxiing at its place while members are still missing. Testing for a value
  // below zero leaves a running countdown alone.
  if (!(m_uFlags & TF_TAKEOFF_REQUESTED))
  {
    if ((!m_bTaxiing || m_bAtTakeoffPoint) && m_Waiting.empty() && timer < 0.0f)
      timer = timer >= TIMER_FIRE_LOW ? TIMER_IDLE : ARM_SECONDS;
    else if (!m_bTaxiing && m_bAtTakeoffPoint && !m_Waiting.empty() && timer < 0.0f)
      timer = ARM_SECONDS;
  }
  if (heightOf(m_pAircraft) <= AIRBORNE_HEIGHT)
    return;
  if (m_Waiting.empty())
  {
    if (!(m_uFlags & TF_AIRBORNE_REPORTED))
    {
      sayForGroup("rep_airborne", true);
      m_uFlags |= TF_AIRBORNE_REPORTED;
      // The airfield must be told first: the -1 to the own pilot leads to stopDeparture, which
      // forgets the airfield.
      send(m_pAirfield, CAirfield::ATM_MISSION, m_pAircraft->getId());
      sendToSelf(CAirfield::ATM_MISSION, -1);
    }
    m_bDeparture = false;
    m_pAirfield = nullptr;
    return;
  }
  // Members that are missing, damaged or already airborne are struck off one per step. With three
  // such members left, three steps clear the list and the fourth can send the report at the
  // earliest.
  const auto gone = std::find_if(m_Waiting.begin(), m_Waiting.end(), [this](std::uint32_t gid) {
    const CPlane* member = planeOf(gid);
    return !member || member->getHealth() < MIN_MEMBER_HEALTH || heightOf(member) > AIRBORNE_HEIGHT;
  });
  if (gone != m_Waiting.end())
    m_Waiting.erase(gone);
}

void STowerExchange::requestTakeoff()
{
  if (!m_Waiting.empty())
    walkWaiting();
  else if (!(m_uFlags & TF_TAKEOFF_REQUESTED))
  {
    m_uFlags |= TF_TAKEOFF_REQUESTED;
    sayForGroup("req_takeoff");
    send(m_pAirfield, CAirfield::ATM_TAKEOFF, m_pAircraft->getId(), 0);
  }
  else
    send(m_pAirfield, CAirfield::ATM_TAKEOFF, m_pAircraft->getId(), 1);
}

// One member that will not come is dropped per firing; the intact ones on the ground met before
// it are cleared to taxi again.
void STowerExchange::walkWaiting()
{
  for (auto it = m_Waiting.begin(); it != m_Waiting.end(); ++it)
  {
    CPlane* member = planeOf(*it);
    if (!member || member->getHealth() < MIN_MEMBER_HEALTH || heightOf(member) > MEMBER_GROUND_HEIGHT)
    {
      m_Waiting.erase(it);
      // Erasing invalidates the iterator, so the walk has to end here.
      return;
    }
    send(pilotOf(member), CAirfield::ATM_TAXI, 1);
  }
}

void STowerExchange::taxiStep(CPlane* leader, bool wingman)
{
  // Points before the nearest one count as passed and are cut off, so an aircraft starting midway
  // does not turn back to the beginning of the route.
  const std::int32_t nearest = findNearestRoutePoint();
  m_Route.erase(m_Route.begin(), m_Route.begin() + std::min<std::size_t>(std::size_t(nearest), m_Route.size()));
  if (!m_Route.empty() && m_Route.front().kind == 0)
  {
    m_RouteAnchor = m_Route.front();
    m_Route.erase(m_Route.begin());
  }
  m_bTaxiing = !m_Route.empty();
  const bool onRunway = !m_Route.empty() && m_Route.front().kind == RUNWAY_KIND;
  // People steer less exactly, so they get a wider reach: 15 on taxiways and 50 on the runway,
  // against 10 for the AI.
  const float reach = !isHumanPilot() ? REACH_AI : onRunway ? REACH_HUMAN_RUNWAY : REACH_HUMAN;
  // Read before the branch below, which may set the flag: the clearance an aircraft gives itself
  // there takes effect for the wingman check from the next step.
  const bool cleared = (m_uFlags & TF_TAXI_CLEARED) != 0;
  if (cleared)
    followRoute(leader, reach);
  else if (onRunway)
  {
    // Starting on the runway needs no taxi clearance.
    m_bTaxiing = false;
    m_bAtTakeoffPoint = true;
    m_uFlags |= TF_TAXI_CLEARED | TF_TAKEOFF_REQUESTED;
    // The request flag is already set, so when this short timer fires and nobody is awaited, the
    // leader sends a repeat request without a phrase.
    m_Timers[TIMER_TAKEOFF] = QUICK_TAKEOFF_SECONDS;
    if (wingman && allEnginesRunning(m_pAircraft))
      send(pilotOf(leader), PM_WINGMAN_READY, m_pAircraft->getId());
  }
  // A wingman reports ready for take-off once: cleared, in place, engines running and its nose
  // within 5° of the runway heading.
  if (wingman && cleared && (!m_bTaxiing || m_bAtTakeoffPoint) && allEnginesRunning(m_pAircraft) &&
      !(m_uFlags & TF_TAKEOFF_REQUESTED) && Math::dot(forwardOf(*m_pAircraft), m_RunwayDirection) > LINE_UP_HEADING_COS)
  {
    m_uFlags |= TF_TAKEOFF_REQUESTED;
    send(pilotOf(leader), PM_WINGMAN_READY, m_pAircraft->getId());
    say("tp_mate_rep_takeoff", true);
  }
  if (!wingman && fires(TIMER_TAXI))
    requestTaxi();
}

void STowerExchange::followRoute(CPlane* leader, float reach)
{
  const Vec3f at = toFloat(m_pAircraft->getWorldPosition());
  // Runway points are not dropped here, since lineUp measures its places from the first one.
  if (!m_Route.empty() && m_Route.front().kind != RUNWAY_KIND && Math::length(m_TaxiTarget - at) < reach)
  {
    m_RouteAnchor = m_Route.front();
    m_Route.erase(m_Route.begin());
    if (!(m_uFlags & TF_ROUTE_ENTERED))
    {
      // The flag lets the leader hear of the first reached point alone, not of each one.
      m_uFlags |= TF_ROUTE_ENTERED;
      send(pilotOf(leader), PM_ROUTE_ENTERED, m_pAircraft->getId());
    }
  }
  if (!m_Route.empty() && m_Route.front().kind == RUNWAY_KIND)
    lineUp(reach);
  else if (!m_Route.empty())
  {
    m_TaxiTarget = pointOf(m_Route[0]);
    if (m_Route.size() > 1)
      m_TaxiDirection = pointOf(m_Route[1]) - m_TaxiTarget;
  }
  m_TaxiDirection = horizontalUnit(m_TaxiDirection, m_RunwayDirection);
}

// Each member's place on the runway: higher slots nearer the runway point, odd and even slots on
// either side of the centre line.
void STowerExchange::lineUp(float reach)
{
  float radius = m_pAircraft->getShapeRadius(0);
  if (radius <= MIN_RADIUS)
    radius = DEFAULT_RADIUS;
  const std::int32_t slot = getGroupSlot(m_pAircraft);
  // With four aircraft of radius 10, slot 0 stands (3 - 0 + 2) * 10 * 3 = 150 ahead on the centre
  // line, slot 1 at 120 and 20 to one side, slot 2 at 90 and 20 to the other, slot 3 at 60. The
  // size is cast to signed so that subtracting the slot cannot wrap.
  const float ahead = float(std::int32_t(otherMembers().size()) - slot + 2) * radius * 3.0f;
  const float side = slot == 0 ? 0.0f : slot % 2 ? 1.0f : -1.0f;
  m_TaxiTarget = pointOf(m_Route[0]) + m_RunwayDirection * ahead + sideOf(m_RunwayDirection) * (side * radius * 2.0f);
  const float distance = Math::length(m_TaxiTarget - toFloat(m_pAircraft->getWorldPosition()));
  // For the AI the place counts as reached within 1.7 * 10 = 17, for a human on the runway within
  // 1.7 * 50 = 85.
  m_bTaxiing = distance > LINE_UP_FACTOR * reach;
  if (distance < LINE_UP_FACTOR * reach)
    m_bAtTakeoffPoint = true;
  m_TaxiDirection = m_RunwayDirection;
}

void STowerExchange::requestTaxi()
{
  bool engines = allEnginesRunning(m_pAircraft);
  const std::vector<std::uint32_t> others = otherMembers();
  for (std::uint32_t gid : others)
    engines = engines && allEnginesRunning(planeOf(gid));
  // One aircraft with stopped engines holds back the whole group's request; the check is made
  // again after a second.
  if (!engines)
  {
    m_Timers[TIMER_TAXI] = ENGINE_WAIT_SECONDS;
    return;
  }
  // Returning without arming the timer again is what ends the repeats after a clearance.
  if (m_uFlags & TF_TAXI_CLEARED)
    return;
  if (!(m_uFlags & TF_TAXI_REQUESTED))
  {
    // The tower answers before the send returns.
    m_uFlags |= TF_TAXI_REQUESTED;
    m_Waiting = others;
    sayForGroup("req_taxi");
    send(m_pAirfield, CAirfield::ATM_TAXI, m_pAircraft->getId(), 0);
  }
  else
    send(m_pAirfield, CAirfield::ATM_TAXI, m_pAircraft->getId(), 1);
  m_Timers[TIMER_TAXI] = REPEAT_SECONDS;
}

void STowerExchange::arrivalStep()
{
  if (!m_pAirfield)
  {
    m_uFlags |= TF_LANDING_REQUESTED | TF_LANDING_CLEARED | TF_APPROACH;
    m_Timers[TIMER_ARRIVAL] = TIMER_IDLE;
    m_bArrival = false;
    return;
  }
  m_bTaxiing = true;
  const bool leads = getGroupLeader(m_pAircraft) == m_pAircraft;
  const double distance = Math::length(m_pAircraft->getWorldPosition() - m_pAirfield->getFieldPosition());
  // The way-home report waits for the delay set by the landing order. Closer than 10000 it is not
  // spoken, yet still marked as done, so it cannot follow later.
  if (leads && fires(TIMER_ARRIVAL) && !m_bWayHomeReported)
  {
    if (distance > NEAR_FIELD)
    {
      sayForGroup("rep_fld_rtb");
      send(m_pAirfield, CAirfield::ATM_RETURN, m_pAircraft->getId());
    }
    m_bWayHomeReported = true;
  }
  if (leads && distance <= NEAR_FIELD && !(m_uFlags & TF_APPROACH))
  {
    // Reaching the field first cancels a pending way-home report, which would be pointless after
    // the approach request.
    if (!m_bWayHomeReported)
    {
      m_bWayHomeReported = true;
      m_Timers[TIMER_ARRIVAL] = TIMER_IDLE;
    }
    m_uFlags |= TF_APPROACH;
    sayForGroup("req_appr");
    send(m_pAirfield, CAirfield::ATM_APPROACH, m_pAircraft->getId());
  }
  // Wingmen get here too: their approach flag comes from the leader's relay.
  if (distance <= NEAR_FIELD && (m_uFlags & TF_APPROACH))
    landingChecks();
  if (m_uFlags & TF_LANDED_REPORTED)
    taxiIn();
}

void STowerExchange::landingChecks()
{
  const Vec3d position = m_pAircraft->getWorldPosition();
  // The height difference is left out, so distance and cone are measured on the ground plane.
  const Vec3f offset{m_RunwayBackPoint.x - float(position.x), 0.0f, m_RunwayBackPoint.z - float(position.z)};
  const double horizontal = Math::length(offset);
  const Vec3f forward = forwardOf(*m_pAircraft);
  const double along = Math::dot(offset, forward);
  const Vec3f velocity = m_pAircraft->getWorldVelocity();
  const double height = heightOf(m_pAircraft);
  if (!(m_uFlags & TF_LANDING_REQUESTED))
  {
    // Final means closer than 2000, within about 15° of the nose, below an eighth of the distance
    // and sinking by more than a sixteenth of the speed: at 1600 out the height must be under 200,
    // and at a speed of 64 the sink over 4. The test for a distance above zero protects the
    // division.
    if (horizontal < FINAL_DISTANCE && horizontal > 0.0 && along / horizontal > FINAL_CONE_COS &&
        height < horizontal * FINAL_SLOPE && -velocity.y > FINAL_SINK * Math::length(velocity))
    {
      leaveGroupOnFinal();
      if (!(m_pAircraft->getInfoFlags() & 0x2))
      {
        m_uFlags |= TF_LANDING_REQUESTED;
        say("tp_req_land");
        send(m_pAirfield, CAirfield::ATM_LANDING, m_pAircraft->getId());
      }
    }
  }
  else if (!(m_uFlags & TF_LANDING_CLEARED) && along < 0.0)
  {
    m_uFlags &= ~TF_LANDING_REQUESTED;
    sendToSelf(CAirfield::ATM_LANDING, 0);
  }
  if (!(m_uFlags & TF_LANDING_CLEARED))
    return;
  if (along < 0.0 && horizontal > GO_AROUND_DISTANCE && height > AIRBORNE_HEIGHT)
  {
    m_uFlags &= ~TF_LANDING_REQUESTED;
    sendToSelf(CAirfield::ATM_LANDING, 0);
  }
  const double speed = Math::dot(velocity, toFloat(m_pAircraft->getWorldMatrix().getRow3(0)));
  if (!(m_uFlags & TF_LANDED_REPORTED) && speed < LANDED_SPEED)
  {
    m_uFlags |= TF_LANDED_REPORTED;
    // The -1 tells taxiIn to work out its starting point on its next call.
    m_iArrivalIndex = -1;
    say("tp_rep_land");
    send(m_pAirfield, CAirfield::ATM_LANDED, m_pAircraft->getId());
  }
}

// On short final the aircraft lands on its own, once no mate is left far behind; members gone
// from the world hold nobody back.
void STowerExchange::leaveGroupOnFinal()
{
  CCommandMonitor* monitor = m_pAircraft->getCommandMonitor();
  if (!monitor)
    return;
  const Vec3d position = m_pAircraft->getWorldPosition();
  for (std::uint32_t gid : otherMembers())
  {
    const CPlane* mate = planeOf(gid);
    // A single mate farther than 10000 keeps this aircraft in the group; the check is repeated in
    // each step until landing is requested.
    if (mate && Math::length(mate->getWorldPosition() - position) > MATE_RANGE)
      return;
  }
  monitor->leaveGroup();
}

void STowerExchange::taxiIn()
{
  if (m_iArrivalIndex < 0)
  {
    const std::int32_t runway = firstRunwayPoint();
    // Without a runway point the aircraft stops where the route ends.
    m_iArrivalIndex = runway < 0 ? std::int32_t(m_Route.size()) : runway + 1;
    // Taxi-in starts behind the runway points: with runway points at 2 and 3 in a route of six,
    // the index becomes 3 and then 4, and points 4 and 5 are driven.
    if (runway >= 0 && std::size_t(runway) + 1 < m_Route.size() && m_Route[runway + 1].kind == RUNWAY_KIND)
      ++m_iArrivalIndex;
    aimTaxiIn();
  }
  const std::int32_t last = std::int32_t(m_Route.size()) - 1;
  // When the last point is reached the index grows to the route's size, and the next step ends the
  // taxiing here.
  m_bTaxiing = !m_Route.empty() && m_iArrivalIndex >= 1 && m_iArrivalIndex <= last;
  if (!m_bTaxiing)
    return;
  const float reach = isHumanPilot() ? TAXI_IN_HUMAN : TAXI_IN_AI;
  if (Math::length(m_TaxiTarget - toFloat(m_pAircraft->getWorldPosition())) < reach)
  {
    ++m_iArrivalIndex;
    aimTaxiIn();
  }
}

void STowerExchange::aimTaxiIn()
{
  const std::int32_t index = m_iArrivalIndex;
  if (index < 0 || std::size_t(index) >= m_Route.size())
    return;
  m_TaxiTarget = pointOf(m_Route[index]);
  if (std::size_t(index) + 1 < m_Route.size())
    m_TaxiDirection = pointOf(m_Route[index + 1]) - m_TaxiTarget;
  else
  {
    // The last point has no successor to aim at, so the direction runs from the aircraft to the
    // point. It is taken before the sideways shift below, which is built from it: heading (1, 0,
    // 0) moves the target by (0, 0, 30).
    m_TaxiDirection = horizontalUnit(m_TaxiTarget - toFloat(m_pAircraft->getWorldPosition()), m_TaxiDirection);
    if (humanFirstCrew())
      m_TaxiTarget += Vec3f{-m_TaxiDirection.z, 0.0f, m_TaxiDirection.x} * TAXI_IN_ASIDE;
  }
  m_TaxiDirection = horizontalUnit(m_TaxiDirection, m_RunwayDirection);
}

bool STowerExchange::humanFirstCrew() const
{
  ICrewMember* crew = m_pAircraft ? m_pAircraft->getCrewMember() : nullptr;
  return crew && crew->isHumanControlled();
}
} // namespace SimulationSystem
