/*
 * Answers whether an airfield's runway, approach and take-off path are free of other traffic, and
 * keeps the queue of aircraft waiting to land. setChart fixes a runway frame inside the airfield's
 * own frame, and toRunwayFrame carries world positions into it through the placement matrix, so
 * chart and placement must both be set before a clearance means anything. The clearance methods
 * differ in the zone they hand to hasTraffic and in the bodies they let it ignore. The queue and
 * the step claim are separate state that the geometry does not touch.
 */
#include "mission/RunwayControl.h"

#include "interfaces/math/3DMath.h"
#include "interfaces/math/Rotation3.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr double AREA_TOLERANCE = 1.0;

// Heron's formula on the side lengths. For a point on an edge the triangle is flat and rounding
// can push the product just below zero, so it is held at 0 to keep the root from giving NaN.
double heronArea(const Vec2d& a, const Vec2d& b, const Vec2d& c)
{
  const double x = Math::length(b - a), y = Math::length(c - b), z = Math::length(a - c);
  const double s = (x + y + z) * 0.5;
  return std::sqrt(std::max(0.0, s * (s - x) * (s - y) * (s - z)));
}

bool isTrafficType(std::int32_t type)
{
  return type == GOT_PLANE || type == GOT_VEHICLE || type == GOT_TANK || type == GOT_PHYS_PLATFORM;
}

Math::Vector<3, double> unitRow(const Math::Matrix<4, double>& m, int row)
{
  return Math::normalized(m.getRow3(row));
}
} // namespace

// The four triangles from p to the sides add up to the quadrilateral's area when p is inside and
// to more when it is outside. The area formula holds only if ab and cd both stand at right angles
// to ad, as in the half funnels of inFunnel: with ad 2000, cd 400 and ab 50 it gives (800000 +
// 100000) / 2 = 450000.
bool pointInQuad(const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& d, const Vec2d& p)
{
  const double ad = Math::length(d - a);
  const double quad = (ad * Math::length(c - d) + ad * Math::length(b - a)) * 0.5;
  const double parts = heronArea(a, b, p) + heronArea(a, d, p) + heronArea(d, c, p) + heronArea(b, c, p);
  return std::fabs(quad - parts) < AREA_TOLERANCE;
}

// Later pairs overwrite earlier ones, so the last runway pair wins. A chart without such a pair
// leaves the frame at the airfield's origin with heading 0.
void CRunwayControl::setChart(const CChart& chart)
{
  m_Chart = chart;
  m_Origin = Vec3d{0.0, 0.0, 0.0};
  m_dHeading = 0.0;
  for (std::size_t i = 1; i < m_Chart.size(); ++i)
  {
    const auto& from = m_Chart[i - 1];
    const auto& to = m_Chart[i];
    if (from.kind != RUNWAY_POINT || to.kind != RUNWAY_POINT)
      continue;
    m_Origin = Vec3d{from.x, from.y, from.z};
    // The half turn makes the along axis point back from the second point towards the approach, so
    // positions down the runway come out negative.
    m_dHeading = _3DMath::Get2DAngle(float(to.z - from.z), float(to.x - from.x)) + std::numbers::pi_v<float>;
  }
  m_dCos = std::cos(m_dHeading);
  m_dSin = std::sin(m_dHeading);
}

void CRunwayControl::setTakeoffOffsets(float dx, float dz, float doyDegrees)
{
  m_fTakeoffDx = dx;
  m_fTakeoffDz = dz;
  m_fTakeoffDoy = doyDegrees;
}

// Both values are in the airfield's frame, not the world's; the heading is in radians.
void CRunwayControl::getRunwayStart(Vec3d& origin, double& heading) const
{
  origin = m_Origin;
  heading = m_dHeading;
}

// Projects the offset from the airfield onto its axes, moves the origin to the threshold, then
// turns by the heading. With heading π and the threshold at the origin, a = -300 and c = 20 give
// along 300 and across 20.
SRunwayPoint CRunwayControl::toRunwayFrame(const Vec3d& world) const
{
  const Vec3d d = world - position();
  const double a = Math::dot(d, m_World.getRow3(0)) - m_Origin.x;
  const double b = Math::dot(d, m_World.getRow3(1)) - m_Origin.y;
  const double c = Math::dot(d, m_World.getRow3(2)) - m_Origin.z;
  return {a * m_dCos + c * m_dSin, a * m_dSin - c * m_dCos, b};
}

// A sphere of 5000 m radius with a ceiling 250 m above the airfield's position. Since hasTraffic
// applies it first, a body above that ceiling does not block, even where the funnel reaches
// higher.
bool CRunwayControl::isNearAirfield(const Vec3d& point) const
{
  const Vec3d d = point - position();
  return Math::dot(d, d) < NEAR_DISTANCE_SQ && d.y < NEAR_HEIGHT;
}

// The funnel is split along its centre line into left and right, upper and lower halves, because
// pointInQuad needs shapes with two right angles on the shared side. Widths are full and so halved
// here; heights are already half-heights. The point must pass in plan and in side view.
bool CRunwayControl::inFunnel(const SRunwayPoint& point, double l, double w, double t) const
{
  const double w1 = m_Zones.m_fW1 * 0.5, h1 = m_Zones.m_fH1;
  const Vec2d flat{point.m_dAlong, point.m_dAcross};
  const Vec2d side{point.m_dAlong, point.m_dHeight};
  const Vec2d o{0.0, 0.0}, far{l, 0.0};
  const bool across = pointInQuad(o, {0.0, -w1}, {l, -w * 0.5}, far, flat) ||
                      pointInQuad(o, {0.0, w1}, {l, w * 0.5}, far, flat);
  return across && (pointInQuad(o, {0.0, h1}, {l, t}, far, side) || pointInQuad(o, {0.0, -h1}, {l, -t}, far, side));
}

bool CRunwayControl::inRunwayBox(const SRunwayPoint& point, double cut) const
{
  const double w1 = m_Zones.m_fW1 * 0.5, h1 = m_Zones.m_fH1;
  return -m_Zones.m_fL1 < point.m_dAlong && point.m_dAlong < cut && -w1 < point.m_dAcross && point.m_dAcross < w1 &&
         -h1 < point.m_dHeight && point.m_dHeight < h1;
}

template <class TInside, class TIgnore>
bool CRunwayControl::hasTraffic(const CBodyList& bodies, std::int32_t selfId, std::int32_t ownId, TInside inside,
                                TIgnore ignore) const
{
  // Distance first: the far bodies, nearly all of them, cost no more than their position.
  for (CPhysicsBody* body : bodies)
  {
    if (!body)
      continue;
    const Vec3d at = body->getWorldPosition();
    // The airfield and the requester are left out, or they would block their own clearance.
    if (!isNearAirfield(at) || !isTrafficType(body->getObjectType()) || body->getId() == selfId ||
        body->getId() == ownId)
      continue;
    if (!ignore(*body, at) && inside(toRunwayFrame(at)))
      return true;
  }
  return false;
}

bool CRunwayControl::isApproachClear(const CBodyList& bodies, std::int32_t selfId, std::int32_t ownId) const
{
  // Without a chart there is no runway to block, so the answer is clear; the other clearances do
  // the same.
  if (m_Chart.empty())
    return true;
  const SRunwayZones& z = m_Zones;
  return !hasTraffic(
    bodies, selfId, ownId, [&](const SRunwayPoint& p) { return inFunnel(p, z.m_fL2, z.m_fW2, z.m_fH2); },
    [](const CPhysicsBody&, const Vec3d&) { return false; });
}

bool CRunwayControl::isRunwayClear(const CBodyList& bodies, std::int32_t selfId, std::int32_t ownId) const
{
  if (m_Chart.empty())
    return true;
  return !hasTraffic(
    bodies, selfId, ownId, [&](const SRunwayPoint& p) { return inRunwayBox(p); },
    [](const CPhysicsBody&, const Vec3d&) { return false; });
}

bool CRunwayControl::isTakeoffPathClear(const CBodyList& bodies, std::int32_t selfId, std::int32_t ownId,
                                        const Vec3d& requester) const
{
  if (m_Chart.empty())
    return true;
  // The box is cut at the requester, so only traffic ahead of it counts: at along -200 the search
  // runs from -1000 to -200 with the default length. Past the far end nothing remains to search.
  const double u = toRunwayFrame(requester).m_dAlong;
  if (u <= -m_Zones.m_fL1)
    return true;
  // A plane faster than 20 m/s whose velocity points away from the requester is ignored, so a
  // departing aircraft does not hold up the next one. Other traffic types block at any speed.
  auto movingAway = [&](const CPhysicsBody& body, const Vec3d& at) {
    if (body.getObjectType() != GOT_PLANE)
      return false;
    const Vec3f velocity = body.getWorldVelocity();
    if (Math::dot(velocity, velocity) <= MOVING_AWAY_SPEED_SQ)
      return false;
    return Math::dot(Math::normalized(at - requester), Math::convert<double>(Math::normalized(velocity))) > 0.0;
  };
  return !hasTraffic(
    bodies, selfId, ownId, [&](const SRunwayPoint& p) { return inRunwayBox(p, u); }, movingAway);
}

bool CRunwayControl::isLandingPathClear(const CBodyList& bodies, std::int32_t selfId, std::int32_t ownId,
                                        const Vec3d& requester) const
{
  if (m_Chart.empty())
    return true;
  const SRunwayZones& z = m_Zones;
  double l = z.m_fL2, w = z.m_fW2, t = z.m_fH2;
  const SRunwayPoint self = toRunwayFrame(requester);
  const double u = self.m_dAlong;
  // A requester already in the funnel looks only at the part between itself and the threshold,
  // with the far end narrowed in proportion. At u = 1000 the default zones give width 100 + 700 /
  // 2 = 450 and half-height 100 + 400 / 2 = 300. From elsewhere the whole funnel is searched.
  if (inFunnel(self, l, w, t) && 0.0 < u && u < z.m_fL2)
  {
    l = u;
    w = z.m_fW1 + (z.m_fW2 - z.m_fW1) * u / z.m_fL2;
    t = z.m_fH1 + (z.m_fH2 - z.m_fH1) * u / z.m_fL2;
  }
  return !hasTraffic(
    bodies, selfId, ownId, [&](const SRunwayPoint& p) { return inFunnel(p, l, w, t); },
    [](const CPhysicsBody&, const Vec3d&) { return false; });
}

CRunwayControl::Vec3d CRunwayControl::getTakeoffPoint() const
{
  // The offsets run along the normalised axes, so a scale in the placement matrix does not stretch
  // them.
  return position() + unitRow(m_World, 0) * double(m_fTakeoffDx) + unitRow(m_World, 2) * double(m_fTakeoffDz);
}

CRunwayControl::Vec3d CRunwayControl::getTakeoffDirection() const
{
  Math::Rotation3<double> turn;
  turn.setAngleAxis(double(m_fTakeoffDoy) * std::numbers::pi / 180.0, Vec3d{0.0, 1.0, 0.0});
  Math::Matrix<3, double> basis = Math::Matrix<3, double>::identity();
  turn.getBasis(basis);
  return Math::normalized(Math::transformVector(unitRow(m_World, 0), basis));
}

CRunwayControl::Vec3d CRunwayControl::getForwardAxis() const
{
  return unitRow(m_World, 0);
}

// The caller's array must have room for the whole queue, up to QUEUE_CAPACITY ids.
std::int32_t CRunwayControl::getLandingQueue(std::int32_t* ids) const
{
  std::copy_n(m_Queue.begin(), m_iQueued, ids);
  return m_iQueued;
}

bool CRunwayControl::isQueued(std::int32_t id) const
{
  return std::find(m_Queue.begin(), m_Queue.begin() + m_iQueued, id) != m_Queue.begin() + m_iQueued;
}

// Refuses a full queue or an id already in it. The shift copies from the back because the ranges
// overlap: 5, 7 with 3 added becomes 3, 5, 7.
bool CRunwayControl::queueLandingFront(std::int32_t id)
{
  if (m_iQueued >= QUEUE_CAPACITY || isQueued(id))
    return false;
  std::copy_backward(m_Queue.begin(), m_Queue.begin() + m_iQueued, m_Queue.begin() + m_iQueued + 1);
  m_Queue[0] = id;
  ++m_iQueued;
  return true;
}

bool CRunwayControl::queueLandingBack(std::int32_t id)
{
  if (m_iQueued >= QUEUE_CAPACITY || isQueued(id))
    return false;
  m_Queue[std::size_t(m_iQueued++)] = id;
  return true;
}

// Changes the count alone, so a smaller value drops ids from the back and 0 empties the queue.
void CRunwayControl::setLandingQueueSize(std::int32_t count)
{
  m_iQueued = std::clamp(count, 0, QUEUE_CAPACITY);
}

// Compares for a different step, not a later one; the initial -1 lets step 0 through.
bool CRunwayControl::claimStepUpdate(std::int32_t step)
{
  if (step == m_iLastStep)
    return false;
  m_iLastStep = step;
  return true;
}
} // namespace SimulationSystem
