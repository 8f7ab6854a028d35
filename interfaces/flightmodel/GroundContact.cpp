/*
 * Turns contact with the ground into a force and a moment on the body, using one point per wheel
 * and some on the fuselage. init builds the points and initFragment cuts them down to a broken-off
 * part; setSprings fits them to the mass, at once or, after setMass and keepItems, in the next
 * calcForces. calcForces then passes over the points in a fixed order: findDepths stores depth,
 * lever and velocity, findLoads and limitTurn settle the normal loads, and the last loop adds
 * friction. Contact, impact speed and brake anchor carry over from one step to the next.
 */
#include "interfaces/flightmodel/GroundContact.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/Terrain.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
// Water is reported apart from the friction values because calcForces then drops the wheel model:
// a wheel on water neither rolls nor steers but drags against its whole slide.
SSurfaceFriction frictionOf(const CEarth_Terrain& terrain, const CVector3D& at, bool& water)
{
  STerrainProperties properties;
  terrain.getTerrainProperties(at.x, at.z, properties);
  water = properties.m_iSurface == SURFACE_WATER;
  if (water)
    return CGroundContact::WATER;
  if (properties.m_iSurface == SURFACE_ICE)
    return CGroundContact::ICE;
  return properties.m_iSurface == SURFACE_DECK ? CGroundContact::DECK : CGroundContact::GROUND;
}

bool isKeptItem(const std::vector<bool>& items, int item)
{
  return item >= 0 && std::size_t(item) < items.size() && items[std::size_t(item)];
}

// A friction force that grows with slip up to its Coulomb bound, and never more than stops the slip
// within the step (stop: N per m/s).
double friction(double bound, double slip, double stop)
{
  // With a bound of 1000 and a large stop, half of SLIP_SPEED gives -500, and anything from
  // SLIP_SPEED up gives -1000.
  return -std::clamp(std::min(bound / CGroundContact::SLIP_SPEED, stop) * slip, -bound, bound);
}
} // namespace

double CGroundContact::holdWheel(SContactPoint& p, const CVector3D& lowest, const CVector3D& forward, double along,
                                 double bound, double sliding)
{
  // Static friction: a spring to the point the wheel stopped on, let go once it needs more than
  // the brakes give.
  if (!p.m_bHeld)
  {
    if (std::abs(along) >= 0.5 * SLIP_SPEED)
      return sliding;
    // The anchor is taken where the wheel is now, so the spring starts unstretched. Sliding
    // friction alone needs some slip to give any force, so a braked aeroplane would creep on a
    // slope.
    p.m_bHeld = true, p.m_Anchor = lowest;
  }
  const double force = -p.m_dStiffness * (lowest - p.m_Anchor).dot(forward) - p.m_dDamping * along;
  if (std::abs(force) <= bound)
    return force;
  // Once let go, the wheel slides until it is slow enough to take a new anchor.
  p.m_bHeld = false;
  return sliding;
}

void CGroundContact::init(const SAeroplaneData& data)
{
  m_Points.clear();
  for (const SWheelData& wheel : data.m_Wheels)
  {
    SContactPoint point;
    point.m_iItem = wheel.m_iItem;
    point.m_Position_ocs = CVector3D(wheel.m_Second);
    point.m_dRadius = wheel.m_dRadius;
    // The floor of 0.01 keeps setSprings from dividing by a zero travel.
    point.m_dTravel = std::max((CVector3D(wheel.m_First) - CVector3D(wheel.m_Second)).length(), 0.01);
    // A wheel on the centre line steers: the tail wheel or the nose wheel.
    const bool centred = std::abs(wheel.m_Second[2]) < 0.1 && data.m_Wheels.size() > 2;
    // With two wheels or fewer none is treated as steered, even on the centre line.
    point.m_iKind = centred ? CONTACT_STEERED_WHEEL : CONTACT_WHEEL;
    m_Points.push_back(point);
  }
  addFuselagePoints(data);
  m_dContactDistance = 0.0;
  for (const SContactPoint& point : m_Points)
    m_dContactDistance = std::max(m_dContactDistance, point.m_Position_ocs.length() + point.m_dRadius);
  // The springs come last because the share of each wheel depends on the positions of all the
  // others.
  setSprings(data.m_dMass);
}

void CGroundContact::initFragment(const SAeroplaneData& data, const std::vector<bool>& items, const CVector3D& centre)
{
  const auto kept = [&items](int item) { return item >= 0 && std::size_t(item) < items.size() && items[std::size_t(item)]; };
  std::vector<SContactPoint> points;
  // The wheels are taken from the points already here, so init must have run before. Moving them
  // by centre makes their levers count from the fragment's own centre.
  for (const SContactPoint& point : m_Points)
    if (point.m_iKind != CONTACT_FUSELAGE && kept(point.m_iItem))
    {
      points.push_back(point);
      points.back().m_Position_ocs = point.m_Position_ocs - centre;
    }
  // Every kept item that is not a wheel becomes a point, not just the outermost ones, since a
  // fragment may come to rest on any side.
  for (const SItemData& item : data.m_Items)
    if (!(item.m_uRoles & ITEM_ROLE_WHEEL) && kept(item.m_iIndex))
    {
      SContactPoint point;
      point.m_iKind = CONTACT_FUSELAGE;
      point.m_iItem = item.m_iIndex;
      point.m_Position_ocs = CVector3D(item.m_Position) - centre;
      points.push_back(point);
    }
  m_Points = std::move(points);
  m_dContactDistance = 0.0;
  for (const SContactPoint& point : m_Points)
    m_dContactDistance = std::max(m_dContactDistance, point.m_Position_ocs.length() + point.m_dRadius);
  setSprings(m_dMass);
}

void CGroundContact::keepItems(const SAeroplaneData& data, const std::vector<bool>& items)
{
  std::erase_if(m_Points, [](const SContactPoint& p) { return p.m_iKind == CONTACT_FUSELAGE; });
  for (SContactPoint& point : m_Points)
  {
    // A lost wheel is marked and stays in the list, because its index also picks its row in the
    // controls' brake and broken arrays.
    point.m_bLost = !isKeptItem(items, point.m_iItem);
    point.m_bHeld = point.m_bHeld && !point.m_bLost;
  }
  addFuselagePoints(data, &items);
  // The fuselage points were just built anew and get their stiffness only from setSprings.
  m_bSpringsStale = true;
}

void CGroundContact::addFuselagePoints(const SAeroplaneData& data, const std::vector<bool>* items)
{
  // The nose, the tail, both wing tips and the lowest part: the items farthest out that way.
  const CVector3D directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {0, -1, 0}};
  // On equal reach the item listed first wins, as the comparison is strict.
  for (const CVector3D& direction : directions)
  {
    const SItemData* best = nullptr;
    for (const SItemData& item : data.m_Items)
      if (!(item.m_uRoles & ITEM_ROLE_WHEEL) && (!items || isKeptItem(*items, item.m_iIndex)) &&
          (!best || CVector3D(item.m_Position).dot(direction) > CVector3D(best->m_Position).dot(direction)))
        best = &item;
    // One item may be farthest in two directions, such as a nose that is also the lowest part. A
    // second point there would double its support.
    const bool known = best && std::any_of(m_Points.begin(), m_Points.end(), [best](const SContactPoint& p)
                                           { return p.m_iKind == CONTACT_FUSELAGE && p.m_iItem == best->m_iIndex; });
    if (!best || known)
      continue;
    SContactPoint point;
    point.m_iKind = CONTACT_FUSELAGE;
    point.m_iItem = best->m_iIndex;
    point.m_Position_ocs = CVector3D(best->m_Position);
    m_Points.push_back(point);
  }
}

void CGroundContact::setMass(double mass)
{
  m_dMass = mass;
  // Several changes before the next calcForces cost only one recalculation.
  m_bSpringsStale = true;
}

void CGroundContact::setSprings(double mass)
{
  m_dMass = mass;
  m_bSpringsStale = false;
  // The weight shared by the wheels ahead of and behind the centre of mass as the levers say.
  double ahead = 0.0, behind = 0.0;
  int nAhead = 0, nBehind = 0;
  for (const SContactPoint& p : m_Points)
    if (p.m_iKind != CONTACT_FUSELAGE)
      (p.m_Position_ocs.x >= 0.0 ? (ahead += p.m_Position_ocs.x, ++nAhead) : (behind -= p.m_Position_ocs.x, ++nBehind));
  // Two wheels 1 m ahead and one 5 m behind give shareAhead = 5 / (1 + 5) = 0.83, so 0.42 for each
  // front wheel and 0.17 for the rear one. A wheel at x = 0 counts as ahead, so behind is above 0
  // whenever nBehind is, and the divisor cannot vanish.
  const double shareAhead = nBehind == 0 ? 1.0 : (nAhead == 0 ? 0.0 : (behind / nBehind) / (ahead / nAhead + behind / nBehind));
  const double weight = mass * g_SeaLevelGravitation;
  for (SContactPoint& p : m_Points)
  {
    // A fuselage point is sized for the whole weight, as it may have to bear it alone.
    double share = 1.0, deflection = SKIN_DEFLECTION;
    if (p.m_iKind != CONTACT_FUSELAGE)
    {
      share = p.m_Position_ocs.x >= 0.0 ? shareAhead / nAhead : (1.0 - shareAhead) / nBehind;
      // Wheels right under the centre of mass would leave the others a share of 0, hence no
      // stiffness; the floor prevents that.
      share = std::max(share, 0.05);
      deflection = REST_COMPRESSION * p.m_dTravel;
    }
    // The stiffness is such that the point's share of the weight presses it in by exactly
    // deflection: 12,000 N over 0.1 m gives 120,000 N/m. The damping is DAMPING_RATIO times the
    // critical value for the mass that the point carries.
    p.m_dStiffness = weight * share / deflection;
    p.m_dDamping = 2.0 * DAMPING_RATIO * std::sqrt(p.m_dStiffness * mass * share);
  }
}

int CGroundContact::findDepths(const CDynamicBody& body, const CEarth_Terrain& terrain, const SGroundControls& controls)
{
  const COrientation& axes = body.getOrientation();
  int touching = 0;
  for (std::size_t i = 0; i < m_Points.size(); ++i)
  {
    SContactPoint& p = m_Points[i];
    // Read before the reset below, since m_bContact from the last step is what tells a fresh touch
    // from a lasting one. Only the final loop of calcForces sets it again.
    const bool was = p.m_bContact;
    p.m_bContact = p.m_bTouched = false, p.m_dCompression = p.m_dForce = p.m_dSpeed = p.m_dBrake = p.m_dDepth = 0.0;
    const bool wheel = p.m_iKind != CONTACT_FUSELAGE;
    const bool row = i < std::size_t(MAX_WHEEL_ROWS);
    if (p.m_bLost || (wheel && (controls.m_dGear < 0.5 || (row && controls.m_WheelBroken[i]))))
    {
      p.m_dImpact = 0.0;
      continue;
    }
    // The radius is taken off along the vertical of the world, not of the body, so the lowest
    // point stays below the wheel in any attitude.
    const CVector3D lowest = body.calcPosition_bcsByPosition_ocs(p.m_Position_ocs) - CVector3D(0.0, p.m_dRadius, 0.0);
    CNormal3D normal;
    terrain.getGeneralSurfacePoint(lowest.x, lowest.z, p.m_Ground, normal);
    p.m_Normal = normal.vector();
    // Depth is measured along the normal: on a 30 degree slope, a point 0.10 m straight below the
    // surface is 0.087 m deep.
    const double depth = (p.m_Ground - lowest).dot(p.m_Normal);
    if (!(depth > 0.0))
    {
      p.m_bHeld = false, p.m_dImpact = 0.0;
      continue;
    }
    p.m_dDepth = depth;
    p.m_Lever = axes.calcVector3D_ocsByVector3D_bcs(lowest - body.getPosition());
    p.m_Velocity = axes.calcVector3D_bcsByVector3D_ocs(body.calcSpeed_ocsInPoint_ocs(p.m_Lever));
    p.m_bTouched = !was;
    // The impact speed is noted only at first touch and kept until the point leaves the ground,
    // because the allowed rebound in the later steps depends on it.
    if (p.m_bTouched)
      p.m_dImpact = std::max(-p.m_Velocity.dot(p.m_Normal), 0.0);
    ++touching;
  }
  return touching;
}

double CGroundContact::calcRebound(double impact)
{
  // Even the softest touch may work itself out of the ground at SETTLING_SPEED, and the hardest
  // leaves no faster than REBOUND_SPEED.
  return std::clamp(RESTITUTION * impact, SETTLING_SPEED, REBOUND_SPEED);
}

void CGroundContact::findLoads(const CDynamicBody& body, double dt, const CVector3D& acceleration)
{
  const COrientation& axes = body.getOrientation();
  m_dTurnShare = 1.0;
  double total = 0.0, bound = 0.0;
  bool first = true;
  for (SContactPoint& p : m_Points)
  {
    if (!(p.m_dDepth > 0.0))
      continue;
    const bool wheel = p.m_iKind != CONTACT_FUSELAGE;
    const CVector3D& n = p.m_Normal;
    const double normalSpeed = p.m_Velocity.dot(n);
    const double bottomed = wheel ? std::max(p.m_dDepth - p.m_dTravel, 0.0) : 0.0;
    // Past its travel a wheel is BOTTOMED_STIFFNESS times as stiff: with a travel of 0.2 and a
    // depth of 0.25, only the last 0.05 is multiplied.
    const double spring = p.m_dStiffness * (p.m_dDepth + (BOTTOMED_STIFFNESS - 1.0) * bottomed);
    // The floor at 0 keeps the damping from pulling a rising point back to the ground.
    p.m_dForce = std::max(spring - p.m_dDamping * normalSpeed, 0.0);
    // Without a time step no stopping force can be worked out, so the plain spring and damper
    // force stands and the scaling below is skipped.
    if (!(dt > 0.0))
      continue;
    // The push may stop the point, its share of the body along the normal being
    // 1 / (1/m + (r × n)² / I per axis), and hold it up from there; never less than the point's
    // share of the weight at rest.
    const double rebound = calcRebound(p.m_dImpact);
    const CVector3D arm = p.m_Lever.cross(axes.calcVector3D_ocsByVector3D_bcs(n));
    const double inverse = 1.0 / body.getMass() + arm.x * arm.x / body.getInertiaX() +
                           arm.y * arm.y / body.getInertiaY() + arm.z * arm.z / body.getInertiaZ();
    const double stop = ((rebound - normalSpeed) / dt - acceleration.dot(n)) / inverse;
    const double rest = p.m_dStiffness * (wheel ? REST_COMPRESSION * p.m_dTravel : SKIN_DEFLECTION);
    p.m_dForce = std::min(p.m_dForce, std::max(stop, std::min(spring, rest)));
    total += p.m_dForce;
    // All of them together may stop the centre of mass and hold it up, so that what an impact
    // leaves turning cannot lift the body either.
    const double centre = ((rebound - body.getSpeed_bcs().dot(n)) / dt - acceleration.dot(n)) * body.getMass();
    // The strictest of the touching points' bounds counts for all of them.
    bound = first ? centre : std::min(bound, centre);
    first = false;
  }
  if (total > bound && total > 0.0)
  {
    // One factor for all keeps the balance between the points: a total of 90,000 against a bound
    // of 60,000 leaves each two thirds.
    const double share = std::max(bound, 0.0) / total;
    for (SContactPoint& p : m_Points)
      p.m_dForce *= share;
  }
  if (total > 0.0)
    limitTurn(body, dt, acceleration);
}

// Finds how much of the moment of the normal loads may act before it throws a touching point off
// the ground faster than its rebound allows. Only the moment is cut, through m_dTurnShare; the
// loads themselves stay.
void CGroundContact::limitTurn(const CDynamicBody& body, double dt, const CVector3D& acceleration)
{
  const COrientation& axes = body.getOrientation();
  CVector3D force, moment;
  for (const SContactPoint& p : m_Points)
    if (p.m_dDepth > 0.0)
    {
      force += p.m_Normal * p.m_dForce;
      moment += p.m_Lever.cross(axes.calcVector3D_ocsByVector3D_bcs(p.m_Normal * p.m_dForce));
    }
  // The spin that this step's loads would add; shift below is the speed they and the outside
  // acceleration give the centre of mass.
  const CVector3D turn(moment.x * dt / body.getInertiaX(), moment.y * dt / body.getInertiaY(),
                       moment.z * dt / body.getInertiaZ());
  const CVector3D shift = (force * (1.0 / body.getMass()) + acceleration) * dt;
  for (const SContactPoint& p : m_Points)
  {
    const double lift = turn.cross(p.m_Lever).dot(axes.calcVector3D_ocsByVector3D_bcs(p.m_Normal));
    if (!(p.m_dDepth > 0.0) || !(lift > 0.0))
      continue;
    // What is left up to the allowed rebound after the point's own speed and the shift. A room of
    // 0.3 against a lift of 1.2 limits the share to 0.25, and no room at all gives 0.
    const double room = calcRebound(p.m_dImpact) - (p.m_Velocity + shift).dot(p.m_Normal);
    m_dTurnShare = std::min(m_dTurnShare, std::max(room, 0.0) / lift);
  }
}

int CGroundContact::calcForces(const CDynamicBody& body, const CEarth_Terrain& terrain, const SGroundControls& controls,
                               CVector3D& force_bcs, CVector3D& moment_ocs, double dt, const CVector3D& carried_bcs)
{
  if (m_bSpringsStale)
    setSprings(m_dMass);
  force_bcs = moment_ocs = CVector3D();
  const COrientation& axes = body.getOrientation();
  const int touching = findDepths(body, terrain, controls);
  // Gravity is added here, so carried_bcs has to hold the other forces without the weight.
  findLoads(body, dt, carried_bcs * (1.0 / body.getMass()) - CVector3D(0.0, g_SeaLevelGravitation, 0.0));
  for (std::size_t i = 0; touching > 0 && i < m_Points.size(); ++i)
  {
    SContactPoint& p = m_Points[i];
    if (!(p.m_dDepth > 0.0))
      continue;
    const bool wheel = p.m_iKind != CONTACT_FUSELAGE;
    const bool row = i < std::size_t(MAX_WHEEL_ROWS);
    const CVector3D& n = p.m_Normal;
    const CVector3D lowest = body.getPosition() + axes.calcVector3D_bcsByVector3D_ocs(p.m_Lever);
    bool water = false;
    const SSurfaceFriction surface = frictionOf(terrain, lowest, water);
    const CVector3D& lever = p.m_Lever;
    const CVector3D& speed = p.m_Velocity;
    const double normalSpeed = speed.dot(n);
    const double load = p.m_dForce;
    // Each touching point may stop only its even part of the mass, so that together they do not
    // reverse the slide within one step. With no time step, only the Coulomb bound limits them.
    const double stop = dt > 0.0 ? body.getMass() / (touching * dt) : HUGE_VAL;
    const CVector3D slide = speed - n * normalSpeed;

    CVector3D tangential;
    if (wheel && !water)
    {
      const double steer = p.m_iKind == CONTACT_STEERED_WHEEL ? controls.m_dSteering * STEERING_THROW : 0.0;
      const CVector3D heading = axes.calcVector3D_bcsByVector3D_ocs(CVector3D(std::cos(steer), 0.0, std::sin(steer)));
      // The heading is laid into the plane of the ground, so that rolling and side friction have
      // no part along the normal.
      const CNormal3D forward(heading - n * heading.dot(n));
      const CVector3D side = n.cross(forward.vector());
      p.m_dBrake = std::max(controls.m_dBrakes, row ? controls.m_WheelBrakes[i] : 0.0);
      // Braking adds to the rolling resistance but cannot grip better than a sliding tyre.
      const double rolling = std::min(surface.m_dRolling + p.m_dBrake * controls.m_dBrakeFriction, surface.m_dSliding);
      const double along = slide.dot(forward.vector());
      double held = friction(rolling * load, along, stop);
      // Only a braked wheel holds its place. Dropping the anchor when the brake is released keeps
      // the next braking from pulling back to an old spot.
      if (p.m_dBrake > 0.0)
        held = holdWheel(p, lowest, forward.vector(), along, rolling * load, held);
      else
        p.m_bHeld = false;
      const bool castors = p.m_iKind == CONTACT_STEERED_WHEEL && controls.m_bCentreCastors;
      tangential = forward.vector() * held;
      // A free castor turns with the motion and so gives no side force.
      if (!castors)
        tangential += side * friction(surface.m_dSliding * load, slide.dot(side), stop);
      // Rolling and side friction share one grip: 800 along and 900 across against a bound of 1000
      // make 1204 and are both scaled by 0.83.
      const double bound = surface.m_dSliding * load, size = tangential.length();
      if (size > bound)
        tangential = tangential * (bound / size);
    }
    else
    {
      const double mu = water ? surface.m_dSliding : SKIN_SLIDING;
      const double slip = slide.length();
      // A point at rest has no direction of slip; the test avoids dividing by 0 and leaves it
      // without friction.
      if (slip > 0.0)
        tangential = slide * (friction(mu * load, slip, stop) / slip);
    }
    const CVector3D force = n * load + tangential;
    force_bcs += force;
    // Only the normal load's moment is reduced by m_dTurnShare, while the friction turns the body
    // in full.
    moment_ocs += lever.cross(axes.calcVector3D_ocsByVector3D_bcs(n * (load * m_dTurnShare) + tangential));
    p.m_bContact = true, p.m_bWater = water;
    p.m_dCompression = std::min(p.m_dDepth, wheel ? p.m_dTravel : p.m_dDepth);
    p.m_dSpeed = slide.length();
  }
  return touching;
}

// Answers the speed of the fastest sliding fuselage point and puts its place on the ground into
// point. With none sliding it answers 0 and leaves point untouched.
double CGroundContact::getDust(CVector3D& point) const
{
  double intensity = 0.0;
  for (const SContactPoint& p : m_Points)
    if (p.m_iKind == CONTACT_FUSELAGE && p.m_bContact && p.m_dSpeed > intensity)
      intensity = p.m_dSpeed, point = p.m_Ground;
  return intensity;
}

double CGroundContact::getBodyReaction() const
{
  double force = 0.0;
  for (const SContactPoint& p : m_Points)
    if (p.m_iKind == CONTACT_FUSELAGE && p.m_bContact)
      force += p.m_dForce;
  // The load on the fuselage in multiples of the weight, from the last calcForces: 1 means that it
  // bears the whole aeroplane at rest.
  return m_dMass > 0.0 ? force / (m_dMass * g_SeaLevelGravitation) : 0.0;
}
} // namespace TVK
