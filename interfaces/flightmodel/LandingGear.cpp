/*
 * Keeps the gear's commanded direction, its travel and its brakes, and exchanges them with the
 * ground contact. The gear commands only set the direction; simulate then moves one shared
 * position and copies it to the posts. fillGroundControls hands the settings out, and update
 * brings the contact's results back to wheels and posts, including the weight on wheels that
 * blocks a retraction. Wheels, posts and side offsets are parallel lists filled in the
 * constructor, so one index means the same wheel in each, and in the contact's points too.
 */
#include "interfaces/flightmodel/LandingGear.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/GroundContact.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
// A centre-line wheel, as the ground contact tells it.
constexpr double CENTRE_LINE = 0.1;
} // namespace

CLandingGear::CLandingGear(const SAeroplaneData& data) : m_Data(data.m_LandingGear)
{
  // Reserved up front: wheels keep pointers to their posts.
  m_Posts.reserve(data.m_Wheels.size());
  m_Wheels.reserve(data.m_Wheels.size());
  for (const SWheelData& wheel : data.m_Wheels)
  {
    const double travel = (CVector3D(wheel.m_First) - CVector3D(wheel.m_Second)).length();
    m_Posts.emplace_back(wheel.m_iItem, travel);
    m_Wheels.emplace_back(wheel.m_iItem, &m_Posts.back());
    m_WheelSide.push_back(wheel.m_Second[2]);
  }
  // Decelerating from BRAKING_SPEED over the distance takes v² / 2d; the tyres roll on besides.
  if (m_Data.m_dBrakingDistance > 0.0)
  {
    // A speed of 50 m/s and a distance of 500 m, for instance, give 2500 / 1000 = 2.5 m/s², about
    // 0.25 g; the rolling friction is taken off that. Without a braking distance the friction
    // keeps its default.
    const double deceleration = BRAKING_SPEED * BRAKING_SPEED / (2.0 * m_Data.m_dBrakingDistance);
    m_dBrakeFriction = std::clamp(deceleration / g_SeaLevelGravitation - CGroundContact::GROUND.m_dRolling, 0.0,
                                  CGroundContact::GROUND.m_dSliding);
  }
  reset(true);
}

void CLandingGear::reset(bool down)
{
  // A fixed gear is always down.
  m_bDown = down || !isRetractionGear();
  m_dPosition = m_bDown ? 1.0 : 0.0;
  // The posts' life is left alone, so a reset does not mend a damaged gear.
  for (CGearPost& post : m_Posts)
    post.m_dPhase = m_dPosition, post.m_dCompression = 0.0;
  m_bWeightOnWheels = false;
  m_bTailWheelLock = false;
  m_bParkingBrakes = false;
  m_dBrakes = m_dBrakesLeft = m_dBrakesRight = m_dBrakesCentral = 0.0;
}

void CLandingGear::setGearPosition(double position)
{
  if (!std::isfinite(position) || m_Posts.empty())
    return;
  m_dPosition = isRetractionGear() ? std::clamp(position, 0.0, 1.0) : 1.0;
  // The direction follows the nearer end: a gear put at 0.4 goes on retracting in the next steps.
  m_bDown = m_dPosition >= 0.5;
  for (CGearPost& post : m_Posts)
    post.m_dPhase = m_dPosition;
}

RESULT CLandingGear::gearUpCommand()
{
  if (!isRetractionGear())
    return RESULT_NOTHING_TO_DO;
  // The gear's safety switch: no retraction while the struts carry the aircraft.
  if (m_bWeightOnWheels)
    return GEAR_UP_REFUSED;
  m_bDown = false;
  return RESULT_OK;
}

RESULT CLandingGear::gearDnCommand()
{
  if (!isRetractionGear())
    return RESULT_NOTHING_TO_DO;
  m_bDown = true;
  return RESULT_OK;
}

RESULT CLandingGear::switchGearCommand()
{
  // Decided by the commanded direction, not the position, so a gear still travelling can be
  // reversed.
  return m_bDown ? gearUpCommand() : gearDnCommand();
}

void CLandingGear::simulate(double dt)
{
  if (!(dt > 0.0) || !isRetractionGear())
    return;
  // With a retraction time of 10 s, a step of 0.1 s moves the gear by 0.01 of its travel.
  const double step = dt / m_Data.m_dRetractionTime;
  m_dPosition = std::clamp(m_dPosition + (m_bDown ? step : -step), 0.0, 1.0);
  for (CGearPost& post : m_Posts)
    post.m_dPhase = m_dPosition;
}

void CLandingGear::update(const CGroundContact& contact, const CEarth_Terrain& terrain)
{
  const std::vector<SContactPoint>& points = contact.getContactPoints();
  m_bWeightOnWheels = false;
  // Wheels without a matching contact point keep their last state.
  for (std::size_t i = 0; i < m_Wheels.size() && i < points.size(); ++i)
  {
    const SContactPoint& point = points[i];
    CWheel& wheel = m_Wheels[i];
    wheel.m_bContact = point.m_bContact;
    wheel.m_dGroundSpeed = point.m_dSpeed;
    wheel.m_dNormalForce = point.m_dForce;
    wheel.m_dBrake = point.m_dBrake;
    // Stored as a share of the travel: 0.1 of 0.4 gives 0.25. A strut without travel counts as
    // uncompressed.
    wheel.m_pPost->m_dCompression = point.m_dTravel > 0.0 ? std::clamp(point.m_dCompression / point.m_dTravel, 0.0, 1.0) : 0.0;
    // Cleared first, so a wheel in the air does not keep the ground it last touched.
    wheel.m_Terrain = STerrainProperties{};
    if (point.m_bContact)
      terrain.getTerrainProperties(point.m_Ground.x, point.m_Ground.z, wheel.m_Terrain);
    m_bWeightOnWheels |= point.m_bContact && point.m_dForce > 0.0;
  }
}

void CLandingGear::fillGroundControls(double steering, SGroundControls& out) const
{
  // A type without brakes rolls on whatever the pilot does.
  const double parking = m_bParkingBrakes ? 1.0 : 0.0;
  const double braking = m_dBrakeFriction > 0.0 ? 1.0 : 0.0;
  out.m_dGear = m_Posts.empty() ? 0.0 : m_dPosition;
  // The parking brake acts as full pedal. This common value must be set before the loop, which
  // reads it back.
  out.m_dBrakes = std::max(m_dBrakes, parking) * braking;
  out.m_dBrakeFriction = m_dBrakeFriction;
  out.m_dSteering = isTailWheelControllable() ? steering : 0.0;
  out.m_bCentreCastors = isTailWheelLockable() && !m_bTailWheelLock;
  for (std::size_t i = 0; i < m_Wheels.size() && i < std::size(out.m_WheelBrakes); ++i)
  {
    const double side = m_WheelSide[i];
    const double own = std::abs(side) < CENTRE_LINE ? m_dBrakesCentral : (side < 0.0 ? m_dBrakesLeft : m_dBrakesRight);
    // The stronger demand wins, they do not add up: a common 0.3 with an own 0.8 brakes at 0.8.
    out.m_WheelBrakes[i] = std::max(out.m_dBrakes, own * braking);
    out.m_WheelBroken[i] = m_Posts[i].isBroken();
  }
}

bool CLandingGear::isTailWheelControlled() const
{
  return isTailWheelControllable() && !m_Posts.empty();
}

RESULT CLandingGear::switchTailWheelLockCommand()
{
  if (!isTailWheelLockable())
    return RESULT_NOTHING_TO_DO;
  m_bTailWheelLock = !m_bTailWheelLock;
  return RESULT_OK;
}

bool CLandingGear::hasCentreWheel() const
{
  // The ground contact steers a centre-line wheel only beside two others.
  if (m_WheelSide.size() <= 2)
    return false;
  // Sides of -1.5, 1.5 and 0 give true, as only the last lies within CENTRE_LINE.
  return std::any_of(m_WheelSide.begin(), m_WheelSide.end(), [](double z) { return std::abs(z) < CENTRE_LINE; });
}

void CLandingGear::setBrake(double& brake, double value)
{
  // A non-finite value leaves the brake where it was.
  if (std::isfinite(value))
    brake = std::clamp(value, 0.0, 1.0);
}

CGearPost* CLandingGear::getPointerToGearPost(int index)
{
  return index >= 0 && index < int(m_Posts.size()) ? &m_Posts[std::size_t(index)] : nullptr;
}

CWheel* CLandingGear::getPointerToWheel(int index)
{
  return index >= 0 && index < int(m_Wheels.size()) ? &m_Wheels[std::size_t(index)] : nullptr;
}

CWheel* CLandingGear::getPointerToWheelOfItem(int item)
{
  for (CWheel& wheel : m_Wheels)
    if (wheel.m_iItem == item)
      return &wheel;
  return nullptr;
}

RESULT CLandingGear::damage(int post, double damage)
{
  CGearPost* target = getPointerToGearPost(post);
  if (!target || !std::isfinite(damage))
    return RESULT_OUT_OF_RANGE;
  // Negative damage counts as zero, so a hit cannot restore life.
  target->m_dLife = std::clamp(target->m_dLife - std::max(damage, 0.0), 0.0, 1.0);
  return RESULT_OK;
}

// The weakest post decides; without posts the gear counts as whole.
double CLandingGear::getLife() const
{
  double life = 1.0;
  for (const CGearPost& post : m_Posts)
    life = std::min(life, post.m_dLife);
  return life;
}

void CLandingGear::repair(double repairTime, double dt)
{
  if (!(dt > 0.0))
    return;
  // 2 s of a 20 s job give each post 0.1 of life; a repair time of zero mends all at once.
  const double share = repairTime > 0.0 ? dt / repairTime : 1.0;
  for (CGearPost& post : m_Posts)
    post.m_dLife = std::min(post.m_dLife + share, 1.0);
}
} // namespace TVK
