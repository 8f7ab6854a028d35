// Where the gunner looks and aims: the look direction along the sight, the aiming report the
// local gunner's view reads (out-message 7), and the direct-control aim the sticks move.
#include "crew/bot/Bot.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/input/ControlValue.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/math/VectorCasts.h"
#include "turrets/Turret.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr double UNAIMED_RANGE = 500.0;
constexpr double RAY_RANGE = 1000.0;
constexpr std::uint32_t RAY_FILTER = 28;
constexpr double LOOK_RANGE = 500.0;
constexpr float INPUT_DEAD_ZONE = 0.05f;
constexpr float INPUT_RAMP = 1.0526316f;

Vec3d matrixRow(const Matrix4d& m, int r) { return Vec3d{m.m[r][0], m.m[r][1], m.m[r][2]}; }

// A world point in the frame of m.
Vec3d inFrame(const Vec3d& world, const Matrix4d& m)
{
  const Vec3d d = world - matrixRow(m, 3);
  return Vec3d{dot(d, matrixRow(m, 0)), dot(d, matrixRow(m, 1)), dot(d, matrixRow(m, 2))};
}

Vec3d directionInFrame(const Vec3d& world, const Matrix4d& m)
{
  return Vec3d{dot(world, matrixRow(m, 0)), dot(world, matrixRow(m, 1)), dot(world, matrixRow(m, 2))};
}

// Inputs within the dead zone give 0; beyond it the ramp to 1 is raised to the power.
float shapeInput(double input, float power)
{
  // An input of 0.525 ramps to 0.5, and power 2 makes that 0.25. The sign is put back last, so
  // -0.525 gives -0.25.
  const float a = float(input);
  const float ramp = std::clamp((std::abs(a) - INPUT_DEAD_ZONE) * INPUT_RAMP, 0.0f, 1.0f);
  return _3DMath::sign(a) * std::pow(ramp, power);
}
} // namespace

// Needs a bot as gunner and a current position. When a permitted gunner is aiming it posts the aim
// and look points; otherwise it posts an empty report if permitted and, under direct control,
// keeps the stored aim on the gun line.
void CTurret::updateSighting()
{
  auto* gunner = dynamic_cast<CBot*>(getCrewMember());
  const CTurretsPos* pos = getCurrentPos();
  if (!gunner || !pos)
    return;
  const Matrix4d& gun = pos->getWorldGunMatrix();
  const Vec3d sightForward = normalized(matrixRow(gun, 0));
  const bool direct = isDirectControlActive();
  const bool local = isGunnerLocal();
  const bool lookAlong = !direct && local && m_fAimAngleLimitInForce > 0.0f;
  // When the look is not to follow the gun, a zero direction is handed over with the same limit.
  gunner->setSightDirection(lookAlong ? Math::toFloat(sightForward) : Vec3f{}, m_fAimAngleLimitInForce);
  const CPhysicsBody* parent = getParentBody();
  IObjectWorld* world = getWorld();
  CAsyncMessageQueue* queue = world ? world->getOutQueue() : nullptr;
  const bool permitted = local && isAimingAllowed() && isPositionReady();
  if (permitted && gunner->isAiming())
  {
    const Vec3d from = matrixRow(gun, 3);
    Vec3d aim = from + sightForward * UNAIMED_RANGE;
    // With the ray on, the aim is the point struck, or the ray's end 1000 out when nothing is;
    // with it off the aim stays 500 out.
    if (m_bAimingRay)
    {
      const Vec3d end = from + sightForward * RAY_RANGE;
      const double start[3] = {from.x, from.y, from.z};
      const double stop[3] = {end.x, end.y, end.z};
      double hit[3] = {end.x, end.y, end.z};
      float normal[3] = {};
      auto* crewWorld = dynamic_cast<ICrewWorld*>(world);
      if (crewWorld && crewWorld->intersectSegment(start, stop, hit, normal, RAY_FILTER, parent ? parent->getId() : -1))
        aim = Vec3d{hit[0], hit[1], hit[2]};
      else
        aim = end;
    }
    const CPhysicsBody* head = gunner->getHeadBody();
    Vec3d look{};
    if (!direct && head)
    {
      // A zero vector means no direction has been taken yet, so the head's forward row is used.
      // Later steps keep that direction and take just the origin from the head.
      if (lengthSquared(m_HeadLookDirection) == 0.0)
        m_HeadLookDirection = matrixRow(head->getWorldMatrix(), 0);
      look = matrixRow(head->getWorldMatrix(), 3) + m_HeadLookDirection * LOOK_RANGE;
    }
    else if (direct && parent)
    {
      // Has to come first: it moves m_DirectAimDirection, from which the next line makes the world
      // direction.
      directControlStep(sightForward);
      m_HeadLookDirection = transformVector(Math::toDouble(m_DirectAimDirection), parent->getWorldMatrix());
      if (head)
        look = matrixRow(head->getWorldMatrix(), 3) + m_HeadLookDirection * LOOK_RANGE;
    }
    const Matrix4d& turret = getWorldMatrix();
    // Both points go out relative to the turret, as six doubles.
    const Vec3d aimLocal = inFrame(aim, turret);
    const Vec3d lookLocal = inFrame(look, turret);
    const double report[6] = {aimLocal.x, aimLocal.y, aimLocal.z, lookLocal.x, lookLocal.y, lookLocal.z};
    if (queue)
      queue->PostOutMessage(OUT_AIMING_REPORT, report, std::int32_t(sizeof(report)), getId());
    return;
  }
  // Permitted but not aiming: the message carries no payload and id 0 in place of the turret's id.
  if (permitted && queue)
    queue->PostOutMessage(OUT_AIMING_REPORT, nullptr, 0, 0);
  // Outside aiming the direct aim follows the sight, so the sticks take over from where the gun
  // points, without a jump.
  if (direct && parent)
    m_DirectAimDirection = Math::toFloat(directionInFrame(sightForward, parent->getWorldMatrix()));
}

Vec3f CTurret::getWorldAimDirection() const
{
  // The aim is stored in the parent's frame and so turns with the parent; without one it is
  // returned as stored.
  const CPhysicsBody* parent = getParentBody();
  if (!parent)
    return m_DirectAimDirection;
  return Math::toFloat(normalized(transformVector(Math::toDouble(m_DirectAimDirection), parent->getWorldMatrix())));
}

void CTurret::directControlStep(const Vec3d& sightForward)
{
  using inputinterface::getCurvedAxisValue;
  const float s347 = shapeInput(getCurvedAxisValue(getInputControl(CONTROL_DIRECT_AIM_SIDE)), m_fDirectAimPower);
  const float s348 = shapeInput(getCurvedAxisValue(getInputControl(CONTROL_DIRECT_AIM_UP)), m_fDirectAimPower);
  const CPhysicsBody* parent = getParentBody();
  // Centred sticks leave the aim as it is, without even the pull towards the sight at the end.
  if ((s347 == 0.0f && s348 == 0.0f) || !parent)
    return;
  const Vec3d d = Math::toDouble(m_DirectAimDirection);
  // For an aim along X the side axis comes out as Z and the up axis as Y. The side axis has no Y
  // part, so side input moves the aim level in the parent's frame.
  const Vec3d sideAxis = normalized(Vec3d{-d.z, 0.0, d.x});
  const Vec3d upAxis = cross(sideAxis, d);
  const Vec3d moved = normalized(d + (upAxis * double(s348) + sideAxis * double(s347)) * double(m_fDirectAimSpeed));
  const Vec3d sight = directionInFrame(sightForward, parent->getWorldMatrix());
  // Averaging with the sight ties the aim to the gun. With the gun still, a shaped input of 1 and
  // a speed of 0.02, the lead grows through 0.01, 0.015 and 0.0175 and settles near 0.02.
  m_DirectAimDirection = Math::toFloat(normalized((moved + sight) * 0.5));
}
} // namespace SimulationSystem
