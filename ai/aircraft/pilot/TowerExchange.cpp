// The record's own operations: airfield choice, the route, group look-ups and the snapshot.
#include "ai/aircraft/pilot/TowerExchange.h"

#include "ai/aircraft/pilot/TowerSupport.h"
#include "ai/aircraft/targeting/ObjectHandle.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetProtocol.h"
#include "mission/Airfield.h"
#include "mission/MissionHost.h"
#include "objects/CommandMonitor.h"
#include "objects/GameObjectTypes.h"
#include "objects/SharedGroup.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace SimulationSystem
{
namespace
{
// The landing circuit's corners in the runway frame, at selection and once the route is known.
constexpr float BOX_X[4] = {2000.0f, 2000.0f, -3500.0f, -3000.0f};
// Paired with BOX_X by index: the corners run from 2000 ahead on the centreline, out to the side,
// back to 3500 behind, and in to the centreline 3000 behind the origin.
constexpr float BOX_Z[4] = {0.0f, 2000.0f, 2000.0f, 0.0f};
constexpr float BOX_HEIGHT_SELECTED = 240.0f;
constexpr float BOX_HEIGHT_ROUTED = 200.0f;
constexpr float BACK_DISTANCE = 500.0f;
// The limit itself fails: a field at exactly 0.5 is passed over.
constexpr float MIN_AIRFIELD_HEALTH = 0.5f;
constexpr double WIND_HEIGHT = 15.0;
// Positive on purpose: fires ignores a timer above zero, so the request waits until this has run
// down.
constexpr float TAXI_REQUEST_DELAY = 0.1f;

// The cheap type and enabled tests come first, so selectAirfield casts only bodies that can be
// airfields; a null body is simply no candidate.
bool isCandidate(CPhysicsBody* body)
{
  return body && body->getObjectType() == GOT_AIRFIELD && body->isEnabled();
}

// Without a world, mission or aircraft the answer is false, so a field of unknown allegiance stays
// eligible.
bool isEnemyField(IObjectWorld* world, const CPlane* aircraft, const CAirfield& field)
{
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  const MissionManagerSpace::Mission* mission = manager ? manager->getMission() : nullptr;
  return mission && aircraft && mission->areEnemies(aircraft->getAttr().m_CountryID, field.getAttr().m_CountryID);
}

// Uses 32 bytes per point, which must equal ROUTE_POINT_SIZE: three 8-byte coordinates, the 4-byte
// kind and 4 bytes that are read and dropped so that the next point starts in the right place.
STowerExchange::VPPPoint readPoint(CNetReader& in)
{
  STowerExchange::VPPPoint point;
  point.x = std::bit_cast<double>(in.u64());
  point.y = std::bit_cast<double>(in.u64());
  point.z = std::bit_cast<double>(in.u64());
  point.kind = std::int32_t(in.u32());
  in.u32();
  return point;
}
} // namespace

// The height is added along the world's vertical, and side (1 or -1) mirrors the box across the
// centreline. With side -1, corner 1 lies 2000 along xAxis and 2000 against zAxis. The axes are
// used at the length given.
void STowerExchange::buildBox(const Vec3f& origin, const Vec3f& xAxis, const Vec3f& zAxis, float height, float side)
{
  for (int i = 0; i < 4; ++i)
    m_LandingBox[i] = origin + xAxis * BOX_X[i] + Vec3f{0.0f, height, 0.0f} + zAxis * (side * BOX_Z[i]);
}

void STowerExchange::selectAirfield(const Vec3d& position, double radius, float heading)
{
  m_pAirfield = nullptr;
  // Starting from the radius makes one comparison serve as both range limit and nearest search; a
  // field exactly at the radius is not taken, and of two equally near the first wins.
  double best = radius;
  auto* host = dynamic_cast<IMissionHost*>(m_pWorld);
  // Stands in when the world is not a mission host, so the loop finds nothing and the branch
  // without an airfield runs.
  static const CQuickVector<CPhysicsBody*> none{};
  // Every body the world holds: those within the radius are all the grid's cells would give.
  for (CPhysicsBody* body : host ? host->getBodies() : none)
  {
    auto* field = isCandidate(body) ? dynamic_cast<CAirfield*>(body) : nullptr;
    if (!field || !field->acceptsObjectType(GOT_PLANE) || isEnemyField(m_pWorld, m_pAircraft, *field) ||
        !(field->getHealth() > MIN_AIRFIELD_HEALTH))
      continue;
    const double distance = horizontalDistance(field->getFieldPosition(), position);
    if (distance < best)
    {
      best = distance;
      m_pAirfield = field;
    }
  }
  if (m_pAirfield)
  {
    const CAirfield::Mat4d frame = m_pAirfield->getPlacementMatrix();
    const Vec3d axis = frame.getRow3(0);
    // Guards the division below: a degenerate matrix gives the X axis instead of infinite or
    // undefined numbers.
    const double length = Math::length(axis);
    m_RunwayDirection = length < 0.0001 ? Vec3f{1.0f, 0.0f, 0.0f}
                                        : Vec3f{float(axis.x / length), 0.0f, float(axis.z / length)};
    m_TakeoffPoint = toFloat(m_pAirfield->getRunway().getTakeoffPoint());
    // Height 0 here, because the loop below lifts the corners along the field's own up axis
    // instead of the world's vertical.
    buildBox(m_TakeoffPoint, toFloat(frame.getRow3(0)), toFloat(frame.getRow3(2)), 0.0f, 1.0f);
    for (Vec3f& corner : m_LandingBox)
      corner += toFloat(frame.getRow3(1)) * BOX_HEIGHT_SELECTED;
    m_RunwayBackPoint = m_TakeoffPoint - Vec3f{m_RunwayDirection.x, 0.0f, m_RunwayDirection.z} * BACK_DISTANCE;
    m_RunwayBackPoint.y = m_TakeoffPoint.y;
    if (m_pAircraft && m_pPilot)
      send(m_pAirfield, CAirfield::ATM_CHART, m_pAircraft->getId());
  }
  else
  {
    // Heading 0 points along +X and a quarter turn along +Z.
    const Vec3f xAxis{std::cos(heading), 0.0f, std::sin(heading)};
    m_TakeoffPoint = toFloat(position);
    m_RunwayDirection = xAxis;
    buildBox(m_TakeoffPoint, xAxis, sideOf(xAxis), BOX_HEIGHT_SELECTED, 1.0f);
    m_RunwayBackPoint = m_TakeoffPoint;
  }
  // Set in both branches, so it says that a choice was made, not that a field was found;
  // m_pAirfield tells that.
  m_bAirfieldChosen = true;
}

// Everything is checked before a member changes, so a refused message leaves the earlier route and
// geometry as they were.
void STowerExchange::receiveRoute(std::int32_t sender, const SObjectMessage& message)
{
  if (!m_pAirfield || sender != m_pAirfield->getId())
  {
    refuse(sender, message.m_iCode, "a route not from the chosen airfield");
    return;
  }
  const std::int32_t count = message.m_iParam1;
  const std::int32_t size = message.m_pData ? message.m_iSize : 0;
  // The range test comes before the product, which therefore cannot overflow: at most 256 * 32 =
  // 8192 bytes. Three points need exactly 96, and a missing data pointer counts as size 0.
  if (count < 0 || count > MAX_ROUTE_POINTS || size != count * ROUTE_POINT_SIZE)
  {
    refuse(sender, message.m_iCode, "a route whose size does not match its point count");
    return;
  }
  // An empty route is not a fault, but it neither clears the old route nor marks one as received.
  if (count == 0)
    return;
  std::vector<VPPPoint> route;
  CNetReader in(message.m_pData, std::size_t(size));
  for (std::int32_t i = 0; i < count; ++i)
  {
    route.push_back(readPoint(in));
    if (!std::isfinite(route.back().x) || !std::isfinite(route.back().y) || !std::isfinite(route.back().z))
    {
      refuse(sender, message.m_iCode, "a route with a point that is not finite");
      return;
    }
  }
  m_Route = std::move(route);
  // Equal to the first route point for now; findNearestRoutePoint uses it only once the two lie
  // more than 10 apart.
  m_RouteAnchor = m_Route.front();
  // Skips a first point of kind 0 if another follows: kinds 0, 1, 2 aim at point 1, kinds 1, 2 at
  // point 0, and a lone point is taken whatever its kind.
  m_TaxiTarget = pointOf(m_Route[m_Route[0].kind != 0 || m_Route.size() == 1 ? 0 : 1]);
  // Reads m_Route, so it has to follow the move above.
  takeRunway();
  m_bRouteReceived = true;
  m_bAirfieldChosen = true;
  // An aircraft already taxiing gets the new route but keeps its timers and request flag, so its
  // taxi is not started over.
  if (!m_bTaxiing)
  {
    m_uFlags &= ~TF_TAXI_REQUESTED;
    m_bTaxiing = !m_Route.empty();
    m_Timers[TIMER_TAKEOFF] = TIMER_IDLE;
    m_Timers[TIMER_TAXI] = TAXI_REQUEST_DELAY;
  }
}

void STowerExchange::takeRunway()
{
  // Without a runway point the geometry from selectAirfield stays in force.
  const std::int32_t runway = firstRunwayPoint();
  if (runway < 0)
    return;
  const Vec3f at = pointOf(m_Route[runway]);
  // A runway point at the end of the route has no successor to give a direction, so the earlier
  // one is kept.
  if (std::size_t(runway) + 1 < m_Route.size())
    m_RunwayDirection = horizontalUnit(pointOf(m_Route[runway + 1]) - at, m_RunwayDirection);
  m_RunwayBackPoint = m_TakeoffPoint = at;
  double wind[3] = {0.0, 0.0, 0.0};
  if (const TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::instance())
  {
    const double point[3] = {double(at.x), double(at.y) + WIND_HEIGHT, double(at.z)};
    atmosphere->getWind(point, wind);
  }
  const Vec3f& d = m_RunwayDirection;
  // The signed angle from runway direction to wind decides the circuit's side. With the runway
  // along +X, wind (0, 0, 5) gives -90 degrees and side 1, and wind (0, 0, -5) gives 90 and side
  // -1. Calm air also ends in -1.
  const double angle = std::atan2(double(d.z) * wind[0] - double(d.x) * wind[2], double(d.x) * wind[0] + double(d.z) * wind[2]);
  buildBox(at, d, sideOf(d), BOX_HEIGHT_ROUTED, angle >= 0.0 ? -1.0f : 1.0f);
}

std::int32_t STowerExchange::firstRunwayPoint() const
{
  for (std::size_t i = 0; i < m_Route.size(); ++i)
    if (m_Route[i].kind == RUNWAY_KIND)
      return std::int32_t(i);
  return -1;
}

// Wipes the clearances of the previous phase but leaves route, airfield, timers and taxi state
// alone. Departure and arrival always come out as opposites.
void STowerExchange::setMode(bool departure)
{
  m_uFlags &= ~TF_ALL;
  m_bWayHomeReported = false;
  m_iArrivalIndex = -1;
  m_bDeparture = departure;
  m_bArrival = !departure;
}

// 0 is also the answer without an aircraft, without a route, or with no point nearer than 10000,
// so callers must not take it as proof of a near point.
std::int32_t STowerExchange::findNearestRoutePoint() const
{
  if (!m_pAircraft || m_Route.empty())
    return 0;
  const Vec3f at = toFloat(m_pAircraft->getWorldPosition());
  double best = 10000.0;
  const Vec3f entry = pointOf(m_Route[0]) - pointOf(m_RouteAnchor);
  // Lets the leg from the anchor to the first point compete as a line: 20 away from it and 50 from
  // the nearest point, the result stays 0.
  if (m_RouteAnchor.kind != 0 && Math::length(entry) > 10.0f)
    best = std::min(best, double(distanceToLine(at, pointOf(m_RouteAnchor), entry)));
  std::int32_t result = 0;
  for (std::size_t i = 0; i < m_Route.size(); ++i)
  {
    const double distance = Math::length(pointOf(m_Route[i]) - at);
    if (distance < best)
    {
      best = distance;
      result = std::int32_t(i);
    }
    // Checked after the comparison, so the first runway point can still win while the points
    // beyond it are ignored.
    if (m_Route[i].kind == RUNWAY_KIND)
      break;
  }
  return result;
}

CPlane* STowerExchange::getGroupLeader(CPlane* aircraft)
{
  CSharedGroup* group = aircraft ? getGroupOfObject(aircraft) : nullptr;
  IObjectWorld* world = aircraft ? aircraft->getWorld() : nullptr;
  if (!group || !world)
    return aircraft;
  // The leader's id may no longer name an aircraft; the caller then gets its own aircraft back.
  auto* leader = dynamic_cast<CPlane*>(world->getObject(group->getLeader()));
  return leader && leader->getObjectType() == GOT_PLANE ? leader : aircraft;
}

std::int32_t STowerExchange::getGroupSlot(const CPlane* aircraft)
{
  const CSharedGroup* group = aircraft ? getGroupOfObject(aircraft) : nullptr;
  if (!group)
    return 0;
  const SGroupTable& table = group->getTable();
  // Bounded by the array as well as by the count, so a count that is too large cannot run past the
  // table.
  for (int i = 0; i < table.m_iCount && i < SGroupTable::MAX_MEMBERS; ++i)
    if (table.m_Members[i].m_iGid == aircraft->getId())
      return i + 1;
  return 0;
}

bool STowerExchange::allEnginesRunning(const CPlane* aircraft)
{
  if (!aircraft)
    return false;
  // Engines are numbered from 1, and each must be on with its start mode back at 0. With an engine
  // count of 0 the loop is skipped and the answer is true.
  for (int engine = 1; engine <= aircraft->getEnginesCount(); ++engine)
    if (aircraft->getEngineOnFlag(engine) != 1 || aircraft->getEngineStartMode(engine) != 0)
      return false;
  return true;
}

// The snapshot and the record name the kept fields alike.
template <class TFrom, class TTo>
void copyKeptState(const TFrom& from, TTo& to)
{
  // Serves both directions, so a new kept field needs the same name in both structs and a line
  // here. The route, its anchor, the airfield pointer and the waiting list are not carried.
  to.m_iTimerCount = from.m_iTimerCount;
  std::copy(std::begin(from.m_Timers), std::end(from.m_Timers), to.m_Timers);
  to.m_bDeparture = from.m_bDeparture;
  to.m_bArrival = from.m_bArrival;
  to.m_uFlags = from.m_uFlags;
  to.m_bTaxiing = from.m_bTaxiing;
  to.m_bAtTakeoffPoint = from.m_bAtTakeoffPoint;
  to.m_bRouteReceived = from.m_bRouteReceived;
  to.m_bWayHomeReported = from.m_bWayHomeReported;
  to.m_bAirfieldChosen = from.m_bAirfieldChosen;
  to.m_TaxiTarget = from.m_TaxiTarget;
  to.m_TaxiDirection = from.m_TaxiDirection;
  to.m_RunwayDirection = from.m_RunwayDirection;
  to.m_RunwayBackPoint = from.m_RunwayBackPoint;
  to.m_TakeoffPoint = from.m_TakeoffPoint;
  std::copy(std::begin(from.m_LandingBox), std::end(from.m_LandingBox), to.m_LandingBox);
  to.m_iArrivalIndex = from.m_iArrivalIndex;
}

void STowerExchange::saveState(STowerSnapshot& out) const
{
  copyKeptState(*this, out);
}

void STowerExchange::restoreState(const STowerSnapshot& in)
{
  copyKeptState(in, *this);
}

// Fires once for a value from -10 to 0: -0.02 fires, 0.1 is still running, and the idle -20 lies
// below the window.
bool STowerExchange::fires(int timer)
{
  const float value = m_Timers[timer];
  if (value < TIMER_FIRE_LOW || value > 0.0f)
    return false;
  m_Timers[timer] = TIMER_IDLE;
  return true;
}

// Always false, so a handler can return it directly. Each pair of sender and code is reported
// once, even if a later refusal has another reason; without a world the pair is not remembered.
bool STowerExchange::refuse(std::int32_t sender, std::int32_t code, const char* why)
{
  if (m_pWorld && m_Refused.insert({sender, code}).second)
  {
    // Cast to unsigned so that codes with the top bit set print as positive numbers: 0xdeed0007 as
    // 3740073991, not -554893305.
    const std::string text = "tower exchange: refused message " + std::to_string(std::uint32_t(code)) + " from " +
                             std::to_string(sender) + ": " + why;
    m_pWorld->reportPeerFault(sender, "tower message", text.c_str());
  }
  return false;
}
} // namespace SimulationSystem
