// The bot's own motion: the acceleration it feels, falling, landing, water, tumbling and righting.
#include "crew/bot/Bot.h"

#include "crew/bot/AxisAngle.h"
#include "crew/bot/CrewHead.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/mission/DBLandscape.h"
#include "objects/Controller.h"
#include "objects/DistortedHeightProperty.h"
#include "objects/ObjectWorld.h"
#include "objects/RotationHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr float GRAVITY = 9.80665f;
// Negative, so it points down as a y force; moveInAir also relies on the sign to make friction
// oppose the slide.
constexpr float WEIGHT = CBot::MASS * -GRAVITY;
constexpr float DRAG = 0.254f;
constexpr float SPLASH_DEPTH = 0.1f;
constexpr float LANDING_SPEED_SQUARED = 225.0f;
constexpr float FALLING_SPEED_SQUARED = 25.0f;
constexpr float DROWNING_TIME = 30.0f;
constexpr unsigned HEAD_COVER_QUERY = 6;
constexpr unsigned WATER_QUERY = MissionManagerSpace::LQ_WATER;

Vec3f row(const Math::Matrix<4, double>& m, int r)
{
  return {float(m.m[r][0]), float(m.m[r][1]), float(m.m[r][2])};
}

// The vector in the axes whose world directions are the matrix rows.
Vec3f toBodyAxes(const Math::Matrix<4, double>& m, const Vec3f& v)
{
  return {dot(row(m, 0), v), dot(row(m, 1), v), dot(row(m, 2), v)};
}

Vec3f upOf(const Quatf& q)
{
  Math::Matrix<3, float> basis;
  q.getBasis(basis);
  return {basis.m[0][1], basis.m[1][1], basis.m[2][1]};
}
} // namespace

// Rodrigues' rotation formula for column vectors. The axis must have unit length, which the
// callers here ensure by dividing by its length. A quarter turn about z has m[1][0] = 1 and
// carries x to y.
Math::Matrix<3, float> axisAngleMatrix3(const Vec3f& axis, float angle)
{
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  Math::Matrix<3, float> m;
  m.m[0][0] = x * x * t + c, m.m[0][1] = x * y * t - z * s, m.m[0][2] = x * z * t + y * s;
  m.m[1][0] = x * y * t + z * s, m.m[1][1] = y * y * t + c, m.m[1][2] = y * z * t - x * s;
  m.m[2][0] = x * z * t - y * s, m.m[2][1] = y * z * t + x * s, m.m[2][2] = z * z * t + c;
  return m;
}

Math::Matrix<4, float> axisAngleMatrix4(const Vec3f& axis, float angle)
{
  const Math::Matrix<3, float> r = axisAngleMatrix3(axis, angle);
  Math::Matrix<4, float> m = Math::Matrix<4, float>::identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m.m[i][j] = r.m[i][j];
  return m;
}

// The load is measured first because the overload damage reads it. A figure with a parent skips
// its own motion; a free one is set on the ground or moved through the air, depending on its
// state, and then turned unless it tumbles.
void CBot::updateMotion(float dt)
{
  measureAcceleration(dt);
  if (!getParentBody() && getDamageMode())
    applyOverload(m_fAcceleration);
  checkHeadCover(dt);
  applyVehicleSwitches();
  if (getParentBody())
    return;
  const MissionManagerSpace::DBLandscape* landscape = getWorldLandscape(m_pWorld);
  float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  const double ground =
    landscape ? landscape->getHeight(m_Position.x, m_Position.y + 1.0, m_Position.z, plane, m_uSurfaceFlags) : 0.0;
  const Vec3f normal{plane[0], plane[1], plane[2]};
  if (m_iState != BS_FALLING && m_iState != BS_LEAVING && m_iState != BS_PARACHUTE)
    moveOnGround(ground, normal);
  else
    moveInAir(dt, ground, normal);
  if (!m_Tumbling)
    rightTilt(dt);
}

void CBot::measureAcceleration(float dt)
{
  if (dt <= 0.0f)
    return;
  // Read before m_HadParent is overwritten: the pair tells whether the figure gained or lost a
  // parent in this step.
  const std::uint8_t hadParent = m_HadParent;
  m_HadParent = getParentBody() ? 1 : 0;
  Vec3f v, totalSpin;
  getWorldMotion(v, totalSpin);
  if (m_UpdateCount > 2)
  {
    Vec3f a = (v - m_PreviousVelocity) / dt;
    // Gravity is added because a body at rest feels its weight: standing still gives 1 G upward,
    // free fall about 0.
    a.y += GRAVITY;
    // The step of sitting down or getting up is no acceleration the body feels.
    if (hadParent == m_HadParent)
      m_fAcceleration = length(a);
    m_AccelerationVector = a;
    const Vec3f body = toBodyAxes(getWorldMatrix(), a) / GRAVITY;
    for (int i = 0; i < 3; ++i)
      m_AccelerationG[i] = body[i];
  }
  // Kept in the first updates too, where no acceleration is taken yet, so the first one measured
  // has a velocity to compare with.
  m_PreviousVelocity = v;
  const Vec3f spin = toBodyAxes(getWorldMatrix(), totalSpin);
  for (int i = 0; i < 3; ++i)
    m_AngularRate[i] = spin[i];
}

void CBot::checkHeadCover(float dt)
{
  const MissionManagerSpace::DBLandscape* landscape = getWorldLandscape(m_pWorld);
  if (!m_pHeadBody || m_UpdateCount <= 49 || !landscape || !getDamageMode())
    return;
  const Vec3d head = m_pHeadBody->getWorldPosition();
  float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  const double surface = landscape->getHeight(head.x, head.z, plane, HEAD_COVER_QUERY);
  // The normal's y turns the vertical gap into the distance from the sloped surface: 1 m above a
  // slope with plane[1] = 0.5 is 0.5 m.
  const double h = (head.y - surface) * plane[1];
  if (h >= 0.1)
  {
    m_fUnderwaterTime = 0.0f;
    return;
  }
  if (!landscape->isWater(head.x, head.z))
  {
    // Land over the head by more than half a metre kills at once; anything shallower does no harm.
    if (h < -0.5)
      m_fHealth = 0.0f;
    return;
  }
  if (h < -10.0)
  {
    m_fHealth = 0.0f;
    return;
  }
  // The first 30 s cost nothing, then health falls by 1/30 per second, so a full 1.0 is gone after
  // about 60 s.
  m_fUnderwaterTime += dt;
  if (m_fUnderwaterTime > DROWNING_TIME)
    m_fHealth = std::max(m_fHealth - dt / DROWNING_TIME, 0.0f);
}

void CBot::moveOnGround(double ground, const Vec3f& normal)
{
  if (!m_Dead || !m_Tumbling)
  {
    m_Position.y = ground + m_fFootLength;
    return;
  }
  // A dead figure that fell lies flat on the slope.
  const Vec3f up = upOf(m_Tilt);
  // Taking the normal on the body's own side keeps the turn within 90°, where asin gives the one
  // right angle.
  const Vec3f n = dot(normal, up) < 0.0f ? -normal : normal;
  const Vec3f axis = cross(up, n);
  const float sine = length(axis);
  if (sine > 0.001f)
    m_Tilt = matrixToQuaternion(axisAngleMatrix4(axis / sine, std::asin(std::min(sine, 1.0f)))) * m_Tilt;
  m_Position.y = ground + 0.1;
}

void CBot::moveInAir(float dt, double ground, const Vec3f& normal)
{
  const MissionManagerSpace::DBLandscape* landscape = getWorldLandscape(m_pWorld);
  if (landscape && (m_uSurfaceFlags & 4) == 0 && !m_Splashed)
  {
    const double surface = landscape->getHeight(m_Position.x, m_Position.z, nullptr, WATER_QUERY);
    if (m_Position.y < surface - SPLASH_DEPTH)
    {
      m_Splashed = 1;
      if (landscape->isWater(m_Position.x, m_Position.z) && m_pWorld)
        if (auto* splash = dynamic_cast<CPhysicsBody*>(m_pWorld->createObject(m_sSplashConfig.c_str(), 0, nullptr)))
          splash->setPosition(m_Position.x, surface + SPLASH_DEPTH, m_Position.z);
    }
  }
  Vec3f force{};
  const double support = ground + m_fFootLength;
  if (m_Position.y < support && m_Velocity.y < 0.0f)
  {
    const float approach = -dot(normal, m_Velocity);
    // Over one step this changes the velocity by 1.05 times the approach speed, so before the
    // other forces 10 m/s into the ground becomes 0.5 m/s away from it. dt must not be zero.
    Vec3f reaction = normal * (approach * MASS / dt * 1.05f);
    // An upward push of 0.8 to 1.8 times the weight, growing over the first 10 cm of depth; at 2
    // cm it equals the weight.
    reaction.y += (std::min(float(support - m_Position.y) * 10.0f, 1.0f) + 0.8f) * MASS * GRAVITY;
    const Vec3f tangent = m_Velocity - normal * dot(normal, m_Velocity);
    const float q = lengthSquared(tangent);
    const float size = std::sqrt(q);
    const Vec3f unit = size > 0.0f ? tangent / size : tangent;
    // Both friction terms oppose the slide: one grows with the square of its speed, the other
    // follows the weight on the slope.
    force = reaction - unit * (1.5f * MASS * q) + unit * (WEIGHT * normal.y);
  }
  // A figure in BS_PARACHUTE is not integrated here; the landing check below still applies to it.
  if (m_iState == BS_FALLING || m_iState == BS_LEAVING)
  {
    double wind[3] = {};
    if (const TVK::CAtmosphere* air = TVK::CAtmosphere::instance())
      air->getWind(&m_Position[0], false, 1.0, wind);
    const Vec3f relative = m_Velocity - Vec3f{float(wind[0]), float(wind[1]), float(wind[2])};
    const float q = lengthSquared(relative);
    const Vec3f drag = normalized(relative) * (-DRAG * q);
    m_Velocity += (drag + force + Vec3f{0.0f, WEIGHT, 0.0f}) / MASS * dt;
    m_Position += Math::convert<double>(m_Velocity) * double(dt);
  }
  landOrFall(ground);
  if (m_Tumbling)
    tumble(dt);
}

void CBot::landOrFall(double ground)
{
  // Taken before the landing clears the velocity, because it decides whether the fall kills: the
  // limit is 15 m/s.
  const float speedSquared = lengthSquared(m_Velocity);
  if (m_Position.y <= ground + m_fFootLength)
  {
    m_Velocity = {};
    m_AngularVelocity = {};
    if (speedSquared > LANDING_SPEED_SQUARED && getDamageMode())
    {
      // m_Tumbling is left as it was, so moveOnGround can lay a figure killed in a tumble flat on
      // the slope.
      killWithChildren();
      setState(BS_LYING);
      return;
    }
    m_Tumbling = 0;
    setState(m_Dead ? BS_LYING : BS_STANDING);
    return;
  }
  if (speedSquared > FALLING_SPEED_SQUARED && m_iState != BS_PARACHUTE && m_iState != BS_FALLING)
    setState(BS_FALLING);
}

void CBot::tumble(float dt)
{
  const Mat4d matrix = ownMatrix();
  // Moves the axis u from row 0 to row 1 between 50 and 60 m/s; at 55 it is an even mix.
  const float f = std::clamp((length(m_Velocity) - 50.0f) * 0.1f, 0.0f, 1.0f);
  const Vec3f u = normalized(row(matrix, 0) * (1.0f - f) + row(matrix, 1) * f);
  // The cross product makes the turning effect greatest with u across the velocity and nothing
  // when they are parallel.
  m_AngularVelocity += cross(m_Velocity, u) * (m_fStabFallK / TUMBLING_INERTIA * dt);
  const float rate = length(m_AngularVelocity);
  if (rate > 0.0f)
    m_Tilt = m_Tilt * matrixToQuaternion(axisAngleMatrix4(m_AngularVelocity / rate, rate * dt));
  m_AngularVelocity = m_AngularVelocity * 0.98f;
}

void CBot::rightTilt(float dt)
{
  if (std::fabs(m_Tilt.x) + std::fabs(m_Tilt.z) <= 0.0001f)
  {
    m_Tilt.x = 0.0f;
    m_Tilt.z = 0.0f;
    m_Tilt.normalize();
    return;
  }
  const Vec3f up = upOf(m_Tilt);
  const float across = std::sqrt(up.x * up.x + up.z * up.z);
  if (across <= 0.0f)
    return;
  // asin alone cannot tell a lean from its mirror past the horizontal: across = 0.5 means 30° with
  // up.y positive and 150° with it negative.
  const float angle = up.y >= 0.0f ? std::asin(std::min(across, 1.0f)) : std::numbers::pi_v<float> - std::asin(std::min(across, 1.0f));
  const Vec3f axis = Vec3f{up.z, 0.0f, -up.x} / across;
  Quatf back;
  back.setAngleAxis(angle * dt, axis);
  // The turn is proportional to the lean: 30° with a step of 0.02 s gives 0.6°.
  m_Tilt = (back * m_Tilt).normalize();
}

CPhysicsBody::Mat4d CBot::ownMatrix() const
{
  Mat4d m = Mat4d::identity();
  // The tilt applies first and the heading on top of it; m_Position is not put into this matrix.
  const Quatf q = m_Heading * m_Tilt;
  quaternionToMatrix(Math::Rotation3<double>(q.x, q.y, q.z, q.w), m);
  return m;
}

void CBot::setLookDirection(const Vec3f& direction)
{
  m_LookDirection = direction;
  // Stored as shares of π: a direction along z gives yaw 0.5, and pitch stays within ±0.5.
  m_fLookYaw = std::atan2(direction.z, direction.x) / std::numbers::pi_v<float>;
  m_fLookPitch = std::asin(std::clamp(direction.y, -1.0f, 1.0f)) / std::numbers::pi_v<float>;
}

void CBot::takeLookDirectionFromSeat()
{
  // The parent must not be null. Its first row is the direction taken, and rebuilding it from the
  // two angles gives it unit length.
  const Vec3f r0 = row(getParentBody()->getWorldMatrix(), 0);
  const float yaw = std::atan2(r0.z, r0.x) / std::numbers::pi_v<float>;
  const float p = std::asin(std::clamp(r0.y, -1.0f, 1.0f));
  setLookDirection({std::cos(p) * std::cos(std::numbers::pi_v<float> * yaw), std::sin(p), std::cos(p) * std::sin(std::numbers::pi_v<float> * yaw)});
}

void CBot::setSightDirection(const Vec3f& world, float cone)
{
  m_fSightCone = cone;
  // The cone is kept even when the direction is dropped. A zero direction is what tells updateHead
  // that there is no sight to hold to.
  if (lengthSquared(world) == 0.0f || !m_Aiming)
  {
    m_SightDirection = {};
    return;
  }
  const float w[3] = {world.x, world.y, world.z};
  // Turned into body axes, so that holdLookInSight can compare it with the head's own look.
  m_SightDirection = normalized(worldVectorToBody(getWorldMatrix(), w));
}

} // namespace SimulationSystem
