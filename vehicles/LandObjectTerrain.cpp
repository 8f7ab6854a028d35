// Terrain following of ground units: seating on the surface, ground and water contact through
// the four probes, support points, orientation from the corners or the support points, the
// airborne tumble, sinking and the near-water test.
#include "vehicles/LandObject.h"

#include "interfaces/core/Error.h"
#include "interfaces/mission/DBLandscape.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
using Vec2d = Math::Vector<2, double>;
using Mat4d = Math::Matrix<4, double>;

constexpr unsigned SEAT_MASK = 6;
constexpr unsigned CORNER_MASK = 1153;
// Entry i goes to m_Probes[i] in resetSurfaceProbes, so the order here must follow the order of
// the probes.
constexpr int PROBE_MASKS[4] = {5, 4, 6, 129};
constexpr int SUPPORT_MASK = 5;
constexpr int SUPPORT_WATER_MASK = 6;
// A corner never reads further below the body than this, whatever gap it overhangs.
constexpr double CORNER_FLOOR = 8.0;
// Keeps a small share of the corner result even over a deep gap, so the orientation still follows
// the ground slowly.
constexpr float MIN_CORNER_BLEND = 0.025f;
constexpr float CORNER_BLEND_SCALE = 0.25f;
constexpr double FORCE_QUERY_MARGIN = 0.05;
// Probe B and the near-water test run on every this-many-th update.
constexpr std::int32_t SLOW_PERIOD = 100;
constexpr float WATER_VALUE = 0.2f;
constexpr double WATER_MARGIN = 0.01;
constexpr float DROP_WATER_SHARE = 0.1f;
constexpr float ROUGHNESS_SMOOTHING = 0.1f;
constexpr double LAND_SCRIPT_MARGIN = 0.25;
constexpr double IMPACT_FACTOR = 1.1;
constexpr float TUMBLE_DELAY = 0.1f;
constexpr double SIDE_KEEP = 0.975;
// Applied once per sinkStep call and not scaled by the time step.
constexpr double SINK_KEEP = 0.7;
constexpr float SINK_END_LEVELS = 3.0f;
constexpr double NEAR_WATER_AHEAD = 25.0;

// Corners of the 4 m by 2 m rectangle: metres along the forward and the side axis.
constexpr double CORNER_OFFSETS[4][2] = {{2.0, -1.0}, {2.0, 1.0}, {-2.0, 1.0}, {-2.0, -1.0}};

Vec3d toVec(const double v[3])
{
  return {v[0], v[1], v[2]};
}

Vec3d midpoint(const double a[3], const double b[3])
{
  return (toVec(a) + toVec(b)) * 0.5;
}

void setRows(Mat4d& m, const Vec3d& x, const Vec3d& y, const Vec3d& z)
{
  m.setRow3(0, x);
  m.setRow3(1, y);
  m.setRow3(2, z);
}

// Row-major rotation by angle about the unit axis, for row vectors.
Mat4d axisRotation(const Vec3d& axis, double angle)
{
  // Rodrigues' formula; it needs a unit axis, otherwise the result also scales the body.
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  Mat4d r = Mat4d::identity();
  r.m[0][0] = t * x * x + c;
  r.m[0][1] = t * x * y - s * z;
  r.m[0][2] = t * x * z + s * y;
  r.m[1][0] = t * x * y + s * z;
  r.m[1][1] = t * y * y + c;
  r.m[1][2] = t * y * z - s * x;
  r.m[2][0] = t * x * z - s * y;
  r.m[2][1] = t * y * z + s * x;
  r.m[2][2] = t * z * z + c;
  return r;
}

// The rows from the ground under the corners, blended with the present rows by the corner blend.
void cornerAxes(Mat4d& orientation, SLandTerrain& terrain)
{
  const auto& c = terrain.m_Corners;
  // At a blend of 1 the corners decide alone; at 0.025 each call mixes in 2.5 percent of their
  // direction.
  const double e = terrain.m_fCornerBlend, s = 1.0 - e;
  // By CORNER_OFFSETS, corners 1 and 2 lie on the positive side and 0 and 3 on the negative one; 0
  // and 1 are in front, 2 and 3 behind.
  const Vec3d side = Math::normalized(midpoint(c[1], c[2]) - midpoint(c[0], c[3]));
  // Remembered for airborneAxes, which levels the body about this side once the ground is gone.
  // The copy relies on x, y and z lying next to each other.
  std::copy(&side.x, &side.x + 3, terrain.m_SideVector);
  const Vec3d z = Math::normalized(side * e + orientation.getRow3(2) * s);
  const Vec3d forward = Math::normalized(midpoint(c[0], c[1]) - midpoint(c[2], c[3]));
  const Vec3d x = Math::normalized(forward * e + orientation.getRow3(0) * s);
  // The blended x and z need not be perpendicular. Taking y from both and then z again from x and
  // y makes the three rows orthogonal, with x keeping its direction.
  const Vec3d y = Math::normalized(Math::cross(z, x));
  setRows(orientation, x, y, Math::normalized(Math::cross(x, y)));
}

// The rows from the line between support points 0 and 1 and their mean surface normal.
void supportAxes(Mat4d& orientation, SLandTerrain& terrain)
{
  const SSupportPoint* p = terrain.m_Support;
  const Vec3d forward = Math::normalized(toVec(p[0].m_Position) - toVec(p[1].m_Position));
  // Adding the two normals and normalising gives their mean direction without a division by two.
  const Vec3d normal = Math::normalized(Vec3d{double(p[0].m_Plane[0]) + p[1].m_Plane[0],
                                              double(p[0].m_Plane[1]) + p[1].m_Plane[1],
                                              double(p[0].m_Plane[2]) + p[1].m_Plane[2]});
  const Vec3d side = Math::normalized(Math::cross(forward, normal));
  // Forward is rebuilt from normal and side, because the line between the points need not be
  // perpendicular to the mean normal.
  setRows(orientation, Math::normalized(Math::cross(normal, side)), normal, side);
  std::copy(&side.x, &side.x + 3, terrain.m_SideVector);
}

// Squared up again about the remembered side; past the delay the body pitches over its side axis.
void airborneAxes(Mat4d& orientation, SLandTerrain& terrain, float dt)
{
  const double e = terrain.m_fCornerBlend;
  // Uses the blend left by the last followCorners call, so a body that left uneven ground turns
  // towards the old side more slowly.
  const Vec3d z = Math::normalized(toVec(terrain.m_SideVector) * e + orientation.getRow3(2) * (1.0 - e));
  const Vec3d x = Math::normalized(orientation.getRow3(0));
  const Vec3d y = Math::normalized(Math::cross(z, x));
  setRows(orientation, x, y, Math::normalized(Math::cross(x, y)));
  // With steps of 0.03 the fourth airborne step, at 0.12, is the first one past the delay.
  if (terrain.m_fAirTime <= TUMBLE_DELAY)
    return;
  const Vec2d heading = Math::normalized(Vec2d{x.x, x.z});
  // A level axis at right angles to the heading: forward (1, 0, 0) gives (0, 0, 1).
  const Vec3d axis = Math::normalized(Vec3d{-heading.y, 0.0, heading.x});
  // For row vectors the right-hand factor acts last, so the turn is about an axis of the world and
  // not of the body.
  orientation = Math::multiply(orientation, axisRotation(axis, double(dt * terrain.m_fTumbleRate)));
  // The remembered side takes over 2.5 percent of the turned one per call, so it trails the
  // tumbling body.
  const Vec3d side = Math::normalized(toVec(terrain.m_SideVector) * SIDE_KEEP + orientation.getRow3(2) * (1.0 - SIDE_KEEP));
  std::copy(&side.x, &side.x + 3, terrain.m_SideVector);
}

bool isFinitePoint(double x, double y, double z)
{
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}
} // namespace

// With a landscape the given y is replaced by the seated height, so the controlled body receives
// m_Position and not the arguments.
bool CLandObject::setPosition(double x, double y, double z)
{
  // A NaN would reach the probes, the full-state channel and the mission log.
  if (!isFinitePoint(x, y, z))
  {
    CGlobalError::ms_pErr->message("CLandObject", "%s: non-finite position (%g, %g, %g) refused", getName(), x, y, z);
    return false;
  }
  m_Position = Vec3d{x, y, z};
  resetSurfaceProbes();
  return CControlled::setPosition(m_Position.x, m_Position.y, m_Position.z);
}

// Seats the centre, then raises it to the mean of the corner grounds if that is higher. A centre
// at 10 over corners averaging 11.5 ends at 11.5; with an average of 9 it stays at 10.
void CLandObject::resetSurfaceProbes()
{
  if (m_pLandscape)
    m_Position.y = m_pLandscape->getHeight(m_Position.x, m_Position.z, nullptr, SEAT_MASK);
  // Has to follow the seating, since the corner heights start from m_Position.y and are passed
  // into the height query.
  updateCorners();
  double sum = 0.0;
  for (double* corner : m_Terrain.m_Corners)
  {
    // A corner at 50 above ground at 20 counts as 42, so one deep hole cannot drag the mean down
    // without limit.
    if (m_pLandscape)
      corner[1] = std::max(corner[1] - CORNER_FLOOR,
                           m_pLandscape->getHeight(corner[0], corner[1], corner[2], nullptr, CORNER_MASK));
    sum += corner[1];
  }
  m_Position.y = std::max(m_Position.y, sum / 4.0);
  for (int i = 0; i < 4; ++i)
  {
    m_Terrain.m_Probes[i].m_pLandscape = m_pLandscape;
    // Anchored last, so that the probes start from the final height.
    m_Terrain.m_Probes[i].reset(m_Position.x, m_Position.y, m_Position.z, PROBE_MASKS[i]);
  }
}

// The side axis is derived from the other two, so the rectangle keeps its shape even if the stored
// rows have drifted. At (100, 5, 200) with the identity orientation, corner 0 is (102, 5, 199) and
// corner 2 is (98, 5, 201).
void CLandObject::computeCorners(double out[4][3]) const
{
  const Vec3d x = Math::normalized(m_Orientation.getRow3(0));
  const Vec3d y = Math::normalized(m_Orientation.getRow3(1));
  const Vec3d z = Math::normalized(Math::cross(x, y));
  for (int i = 0; i < 4; ++i)
  {
    const Vec3d corner = m_Position + x * CORNER_OFFSETS[i][0] + z * CORNER_OFFSETS[i][1];
    std::copy(&corner.x, &corner.x + 3, out[i]);
  }
}

void CLandObject::updateCorners()
{
  computeCorners(m_Terrain.m_Corners);
}

// The gap under which body and support points still count as standing; followCorners also scales
// its blend by it, so an override affects all of these.
float CLandObject::getGroundClearance() const
{
  return 0.3f;
}

double CLandObject::sampleProbe(SLandTerrain::EProbe probe, float dt, bool precise, float* plane)
{
  SSurfaceProbe& p = m_Terrain.m_Probes[probe];
  p.m_pLandscape = m_pLandscape;
  return p.sample(dt, m_Position.x, m_Position.y, m_Position.z, plane, precise);
}

void CLandObject::updateGroundContact(float dt)
{
  if (m_Effects.m_Frozen || m_Effects.m_Drowned)
    return;
  SLandTerrain& terrain = m_Terrain;
  const bool wasGrounded = terrain.m_Grounded != 0;
  const bool precise = !wasGrounded;
  // Runs before probe A, which gets the same plane array, so what A writes there stands. The
  // height returned here is not used.
  if (getUpdateCount() % SLOW_PERIOD == 0)
    sampleProbe(SLandTerrain::PROBE_B, dt, precise, terrain.m_SurfacePlane);
  double f = sampleProbe(SLandTerrain::PROBE_A, dt, precise, terrain.m_SurfacePlane);
  const double e = sampleProbe(SLandTerrain::PROBE_D, dt, precise, nullptr);
  if (m_Config.m_UseDistortions)
    f = followCorners(f);
  f = checkWater(dt, f, e, precise);
  // While grounded this stores the height that later drops are measured from; in the air it leaves
  // that height alone, so a fall counts from the last ground contact.
  updateRoughness(wasGrounded);
  if (m_Position.y > f + getGroundClearance())
  {
    terrain.m_fAirTime += dt;
    terrain.m_Grounded = 0;
    return;
  }
  // Comes before the snap to f, because the drop is measured from the height the body fell to.
  if (!wasGrounded)
    land(dt, f, e);
  m_Position.y = f;
  terrain.m_Grounded = 1;
  terrain.m_fAirTime = 0.0f;
}

// Measures how far the ground lies under each corner and turns the largest gap into the blend for
// cornerAxes. The mean corner height replaces f only when it is not lower.
double CLandObject::followCorners(double f)
{
  SLandTerrain& terrain = m_Terrain;
  terrain.m_DistortionEvaluated = 1;
  updateCorners();
  double largest = 0.0, sum = 0.0;
  for (double* corner : terrain.m_Corners)
  {
    const double before = corner[1];
    if (m_pLandscape)
      corner[1] = std::max(before - CORNER_FLOOR,
                           m_pLandscape->getHeight(corner[0], before, corner[2], nullptr, CORNER_MASK));
    largest = std::max(largest, before - corner[1]);
    sum += corner[1];
  }
  const float m = getGroundClearance();
  // With a clearance of 0.3, a gap of 0.2 gives 1, a gap of 1.5 gives 0.25 * 0.3 / 1.5 = 0.05, and
  // a gap of 4 is held at 0.025. The division is reached only when the gap is at least the
  // clearance.
  terrain.m_fCornerBlend =
    largest < m ? 1.0f : std::max(MIN_CORNER_BLEND, float(CORNER_BLEND_SCALE * m / largest));
  const double k = sum / 4.0;
  if (k >= f)
    return k;
  // The corners stand lower than the centre reads: have it looked at again soon.
  if (k < f - m - FORCE_QUERY_MARGIN)
    terrain.m_Probes[SLandTerrain::PROBE_A].m_bForceQuery = 1;
  return f;
}

// Here e is the height from probe D and g the one from probe C. When the body is down at g and e
// lies below f, e becomes the support: with f = g = 0 and e = -0.2, a body at 0 settles at -0.2.
double CLandObject::checkWater(float dt, double f, double e, bool precise)
{
  SLandTerrain& terrain = m_Terrain;
  if (e >= f)
  {
    terrain.m_InWater = 0;
    return f;
  }
  const double g = sampleProbe(SLandTerrain::PROBE_C, dt, precise, nullptr);
  if (g + WATER_MARGIN < f || double(float(m_Position.y)) > g + WATER_MARGIN)
  {
    terrain.m_InWater = 0;
    return f;
  }
  const bool present =
    m_pLandscape && (m_pLandscape->getWaterValue(m_Position.x, m_Position.z) > WATER_VALUE ||
                     (m_pLandscape->getSeaDesc().m_bBelowZeroIsSea && m_Position.y < 0.0));
  if (present)
  {
    const float drop = std::fabs(terrain.m_fLastGroundHeight - float(m_Position.y));
    // m_InWater still holds the previous step's answer, so the script runs on entry and not on
    // each step in water. By default a drop of more than 4 * 0.1 = 0.4 is needed.
    if (!terrain.m_InWater && drop > m_Config.m_fCriticalHeigthLevel * DROP_WATER_SHARE)
      runDropWaterScript(drop);
    // Depth is the distance between the two probe heights: g = 0 and e = -1.5 exceed the default
    // level of 1. Once set, the flag stops further ground contact updates.
    if (g - e > m_Config.m_fCriticalWaterLevel)
      m_Effects.m_Drowned = 1;
  }
  terrain.m_InWater = present ? 1 : 0;
  return e;
}

void CLandObject::updateRoughness(bool wasGrounded)
{
  SLandTerrain& terrain = m_Terrain;
  if (!wasGrounded)
    terrain.m_fRawRoughness = 0.0f;
  else
  {
    terrain.m_fAirTime = 0.0f;
    terrain.m_fLastGroundHeight = float(m_Position.y);
    SSurfaceProbe& a = terrain.m_Probes[SLandTerrain::PROBE_A];
    if (a.m_bSampled)
    {
      // Clearing the flag limits the roughness query to once per fresh sample of probe A.
      a.m_bSampled = 0;
      if (m_pLandscape)
        terrain.m_fRawRoughness =
          m_pLandscape->getDBSurface()->getSurfaceRoughness(a.m_CurrentPoint[0], a.m_CurrentPoint[2], false);
    }
  }
  // Moves a tenth of the way per call: towards a raw value of 1 it goes 0, 0.1, 0.19. In the air
  // it fades to 0 the same way.
  terrain.m_fRoughness += ROUGHNESS_SMOOTHING * (terrain.m_fRawRoughness - terrain.m_fRoughness);
}

// Drops up to the critical height pass without script or impact. Relies on checkWater having set
// m_InWater earlier in the same step.
void CLandObject::land(float dt, double f, double e)
{
  const float drop = std::fabs(m_Terrain.m_fLastGroundHeight - float(m_Position.y));
  if (drop <= m_Config.m_fCriticalHeigthLevel)
    return;
  if (!m_Terrain.m_InWater && e >= f - LAND_SCRIPT_MARGIN)
    runDropLandScript(drop);
  const double vy = m_Velocity.y;
  // The force that stops the fall within one step, so dt must not be zero. Mass 1000, speed -5 and
  // dt 0.02 give 1.1 * 1000 * 5 / 0.02 = 275000; a rising body reports 0.
  const double force = vy <= 0.0 ? std::fabs(IMPACT_FACTOR * m_Config.m_fMass * vy) / dt : 0.0;
  onImpact(float(force), nullptr);
}

void CLandObject::updateSupportPoints(float dt)
{
  if (m_Effects.m_Frozen || m_Effects.m_Drowned)
    return;
  const bool precise = m_Terrain.m_Grounded == 0;
  for (int i = 0; i < 2; ++i)
  {
    SSupportPoint& point = m_Terrain.m_Support[i];
    const Vec3d offset{double(point.m_Offset[0]), double(point.m_Offset[1]), double(point.m_Offset[2])};
    const Vec3d w = m_Position + Math::transformPoint(offset, m_Orientation);
    SSurfaceProbe& probe = point.m_Probe;
    // An all-zero plane marks a point that has no surface yet, so its probe is anchored at the
    // present place before sampling.
    if (std::all_of(std::begin(point.m_Plane), std::end(point.m_Plane), [](float v) { return v == 0.0f; }))
    {
      probe.m_pLandscape = m_pLandscape;
      probe.reset(w.x, w.y, w.z, SUPPORT_MASK);
    }
    // Set on each call, because the body can enter or leave water between two samples.
    probe.m_iMask = m_Terrain.m_InWater ? SUPPORT_WATER_MASK : SUPPORT_MASK;
    const double h = probe.sample(dt, w.x, w.y, w.z, nullptr, precise);
    std::copy(&w.x, &w.x + 3, point.m_Position);
    for (int c = 0; c < 4; ++c)
      point.m_Plane[c] = float(probe.m_SmoothedPlane[c]);
    // A point in the air keeps its own height; a touching one is put on the surface, which gives
    // supportAxes the true slope.
    point.m_Airborne = w.y > h + getGroundClearance() ? 1 : 0;
    if (!point.m_Airborne)
      point.m_Position[1] = h;
  }
}

void CLandObject::updateOrientation(float dt)
{
  // Saved before any branch, so it holds the earlier orientation even when the step changes
  // nothing.
  m_PreviousOrientation = m_Orientation;
  SLandTerrain& terrain = m_Terrain;
  // In the air the body levels and tumbles. On the ground it holds still if both support points
  // hang free; otherwise the corners or the support points set the rows, depending on
  // UseDistortions.
  if (!terrain.m_Grounded)
    airborneAxes(m_Orientation, terrain, dt);
  else if (terrain.m_Support[0].m_Airborne && terrain.m_Support[1].m_Airborne)
    return;
  else if (m_Config.m_UseDistortions)
    cornerAxes(m_Orientation, terrain);
  else
  {
    terrain.m_fAirTime = 0.0f;
    supportAxes(m_Orientation, terrain);
  }
}

// Samples at the world position and discards heights and planes; the calls serve to keep the
// probes' own state current. They use the landscape pointers that an earlier sampleProbe or
// resetSurfaceProbes left in the probes.
void CLandObject::sampleSurfaceAsReplica(float dt)
{
  const Vec3d p = getWorldPosition();
  float plane[4];
  m_Terrain.m_Probes[SLandTerrain::PROBE_A].sample(dt, p.x, p.y, p.z, plane, false);
  m_Terrain.m_Probes[SLandTerrain::PROBE_D].sample(dt, p.x, p.y, p.z, nullptr, false);
  if (getUpdateCount() % SLOW_PERIOD == 0)
    m_Terrain.m_Probes[SLandTerrain::PROBE_B].sample(dt, p.x, p.y, p.z, plane, false);
}

void CLandObject::sinkStep(float dt)
{
  CDamageVehicleObj::setHealth(0.0f);
  m_Effects.m_Destroyed = 1;
  // Sideways drift dies out quickly: 10 becomes 7, then 4.9.
  m_Velocity.x *= SINK_KEEP;
  m_Velocity.z *= SINK_KEEP;
  // The sinking speed tends to DivingSpeed.
  m_Velocity.y = SINK_KEEP * m_Velocity.y - (1.0 - SINK_KEEP) * m_Config.m_fDivingSpeed;
  m_Position += m_Velocity * double(dt);
  // A drowned body no longer samples in updateGroundContact, so this is the height stored by the
  // last sample of probe C.
  const float surface = float(m_Terrain.m_Probes[SLandTerrain::PROBE_C].m_dHeight);
  if (std::fabs(surface - m_Position.y) > SINK_END_LEVELS * m_Config.m_fCriticalWaterLevel)
    setStateFlag(1);
}

// Between the slow updates m_NearWater keeps its last answer.
void CLandObject::updateNearWater()
{
  if (getUpdateCount() % SLOW_PERIOD != 0 || !m_pLandscape)
    return;
  const Vec3d p = getWorldPosition();
  const double speed = Math::length(m_Velocity);
  bool ahead = false;
  // A body at rest has no direction to look in, and the test avoids dividing by zero. A velocity
  // of (3, 0, 4) has speed 5 and looks 15 along x and 20 along z.
  if (speed != 0.0)
    ahead = m_pLandscape->isWater(p.x + NEAR_WATER_AHEAD * m_Velocity.x / speed,
                                  p.z + NEAR_WATER_AHEAD * m_Velocity.z / speed);
  m_Terrain.m_NearWater = m_pLandscape->isWater(p.x, p.z) || ahead ? 1 : 0;
}

// The drop height is ignored here but passed in for overrides that need it.
void CLandObject::runDropWaterScript(float)
{
  createDropObject(m_Config.m_sOnDropWaterScript);
}

void CLandObject::runDropLandScript(float)
{
  createDropObject(m_Config.m_sOnDropLandScript);
}

void CLandObject::createDropObject(const std::string& script)
{
  IObjectWorld* world = getWorld();
  if (script.empty() || !world)
    return;
  const SObjectAttr attr{};
  // Placed at the body's height before the snap to the ground, since both callers run earlier in
  // the contact step. A created object that is not a physics body is left where it is.
  if (auto* body = dynamic_cast<CPhysicsBody*>(world->createObject(script.c_str(), 0, &attr)))
    body->setPosition(m_Position.x, m_Position.y, m_Position.z);
}
} // namespace SimulationSystem
