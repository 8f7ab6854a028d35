#include "interfaces/flightmodel/ControlSystem.h"

#include "interfaces/flightmodel/Mathematics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TVK
{
namespace
{
constexpr double EPSILON = 1e-9;

// Moves value towards target by at most rate × dt; a rate that is not positive jumps.
double follow(double value, double target, double rate, double dt)
{
  return rate > 0.0 ? CMathematics::approachValue(value, target, rate * dt) : target;
}

// The rate of something that crosses span in time seconds; 0 (at once) for no time.
double rateOf(double span, double time)
{
  return time > 0.0 ? span / time : 0.0;
}

int sign(int direction)
{
  return (direction > 0) - (direction < 0);
}

bool validChannel(int channel)
{
  return channel >= 0 && channel < CHANNELS_COUNT;
}
} // namespace

const char* const CControlSystem::sControlSurfaceNames[CONTROL_SURFACES_COUNT] = {
  "ElevatorL", "ElevatorR", "AileronL", "AileronR", "Rudder", "FlapL", "FlapR", "AirBrakes", "Stabilizer"};

CControlSystem::CControlSystem(const SAeroplaneData& data)
  : m_Data(data.m_ControlSystem), m_FlapDetents(data.m_FlapDetents), m_iItems(int(data.m_Items.size()))
{
  std::sort(m_FlapDetents.begin(), m_FlapDetents.end());
  if (m_FlapDetents.empty())
    m_FlapDetents.push_back(0.0);
  m_dFlapsMax = std::max(m_FlapDetents.back(), 0.0);
  std::fill(std::begin(m_SurfaceStatus), std::end(m_SurfaceStatus), 1.0);
  reset();
}

void CControlSystem::reset()
{
  std::fill(std::begin(m_Signal), std::end(m_Signal), 0.0);
  std::fill(std::begin(m_Position), std::end(m_Position), 0.0);
  std::fill(std::begin(m_Speed), std::end(m_Speed), 0.0);
  m_dFlaps = m_dFlapsTarget = std::max(m_FlapDetents.front(), 0.0);
  m_bAirBrakes = false;
  m_dAirBrakes = 0.0;
  std::fill(std::begin(m_Trimmer), std::end(m_Trimmer), 0.0);
  std::fill(std::begin(m_TrimmerCommand), std::end(m_TrimmerCommand), 0);
  std::fill(std::begin(m_TrimmerReSet), std::end(m_TrimmerReSet), false);
  m_bTrimmersResetting = false;
  m_dStabilizer = m_dStabilizerControl = getAdjustableStabilizerDefaultPosition();
  m_iStabilizerCommand = 0;
}

void CControlSystem::simulate(double dt, const SStickLoads& loads)
{
  if (!(dt > 0.0))
    return;
  moveChannels(dt);
  moveFlaps(dt);
  moveTrimmers(dt);
  moveStabilizer(dt);
  updateStickLoads(loads);
}

void CControlSystem::setChannelSignal(int channel, double value)
{
  if (validChannel(channel) && std::isfinite(value))
    m_Signal[channel] = std::clamp(value, -1.0, 1.0);
}

void CControlSystem::setChannelPosition(int channel, double value)
{
  if (!validChannel(channel) || !std::isfinite(value))
    return;
  m_Signal[channel] = m_Position[channel] = std::clamp(value, -1.0, 1.0);
  m_Speed[channel] = 0.0;
}

double CControlSystem::getChannelSignal(int channel) const
{
  return validChannel(channel) ? m_Signal[channel] : 0.0;
}

void CControlSystem::moveChannels(double dt)
{
  const double rate = m_ucMode == CONTROL_MODE_DIRECT ? 0.0 : rateOf(2.0, m_Data.m_dStickTime);
  for (int channel = 0; channel < CHANNELS_COUNT; ++channel)
  {
    const double before = m_Position[channel];
    m_Position[channel] = follow(before, m_Signal[channel], rate, dt);
    m_Speed[channel] = (m_Position[channel] - before) / dt;
  }
}

void CControlSystem::flapsDnCommand(bool on)
{
  if (on)
    m_dFlapsTarget = m_dFlapsMax;
  else if (m_dFlapsTarget > m_dFlaps + EPSILON)
    m_dFlapsTarget = nextDetent(1);
}

void CControlSystem::flapsUpCommand(bool on)
{
  if (on)
    m_dFlapsTarget = std::max(m_FlapDetents.front(), 0.0);
  else if (m_dFlapsTarget < m_dFlaps - EPSILON)
    m_dFlapsTarget = nextDetent(-1);
}

double CControlSystem::nextDetent(int direction) const
{
  if (direction > 0)
  {
    for (double detent : m_FlapDetents)
      if (detent >= m_dFlaps - EPSILON)
        return detent;
    return m_dFlapsMax;
  }
  for (auto it = m_FlapDetents.rbegin(); it != m_FlapDetents.rend(); ++it)
    if (*it <= m_dFlaps + EPSILON)
      return *it;
  return m_FlapDetents.front();
}

char CControlSystem::getFlapsCommand() const
{
  if (m_dFlapsTarget > m_dFlaps + EPSILON)
    return 1;
  return m_dFlapsTarget < m_dFlaps - EPSILON ? -1 : 0;
}

char CControlSystem::getFlapsPositionCommand() const
{
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < m_FlapDetents.size(); ++i)
    if (std::abs(m_FlapDetents[i] - m_dFlapsTarget) < std::abs(m_FlapDetents[nearest] - m_dFlapsTarget))
      nearest = i;
  return char(nearest);
}

void CControlSystem::setFlapsAngle(double angle)
{
  if (std::isfinite(angle))
    m_dFlaps = m_dFlapsTarget = std::clamp(angle, 0.0, m_dFlapsMax);
}

void CControlSystem::moveFlaps(double dt)
{
  // Air brakes or flaps whose links are all cut stay where they are.
  if (isAirBrakes() && isAirBrakesCorrectMovement())
    m_dAirBrakes = follow(m_dAirBrakes, m_bAirBrakes ? 1.0 : 0.0, rateOf(1.0, m_Data.m_dAirBrakeTime), dt);
  if (pairShare(CONTROL_SURFACE_FLAP_LEFT, CONTROL_SURFACE_FLAP_RIGHT) <= 0.0)
    return;
  const double rate = m_ucMode == CONTROL_MODE_DIRECT ? 0.0 : rateOf(m_dFlapsMax, m_Data.m_dFlapTime);
  m_dFlaps = follow(m_dFlaps, m_dFlapsTarget, rate, dt);
}

RESULT CControlSystem::switchAirBrakesCommand()
{
  if (!isAirBrakes())
    return RESULT_NOTHING_TO_DO;
  m_bAirBrakes = !m_bAirBrakes;
  return RESULT_OK;
}

bool CControlSystem::isTrimmerAsAxis(int channel) const
{
  return validChannel(channel) && m_Data.m_bTrimmersAsAxis;
}

void CControlSystem::setTrimmerSignal(int channel, double value)
{
  if (!isTrimmerAsAxis(channel) || !std::isfinite(value))
    return;
  m_Trimmer[channel] = std::clamp(value, -1.0, 1.0);
  m_TrimmerReSet[channel] = false;
}

void CControlSystem::setTrimmerCommand(int channel, int direction)
{
  if (validChannel(channel))
    m_TrimmerCommand[channel] = sign(direction);
}

void CControlSystem::trimmersResetCommand()
{
  m_bTrimmersResetting = true;
}

bool CControlSystem::isTrimmerResetCommand(int channel) const
{
  return validChannel(channel) && m_TrimmerReSet[channel];
}

double CControlSystem::getTrimmerNormalizedPosition(int channel) const
{
  return validChannel(channel) ? m_Trimmer[channel] : 0.0;
}

void CControlSystem::setTrimmerPosition(int channel, double value)
{
  if (validChannel(channel) && std::isfinite(value))
    m_Trimmer[channel] = std::clamp(value, -1.0, 1.0);
}

void CControlSystem::moveTrimmers(double dt)
{
  const double rate = rateOf(2.0, m_Data.m_dTrimmerTime);
  bool resetting = false;
  for (int channel = 0; channel < CHANNELS_COUNT; ++channel)
  {
    double& trimmer = m_Trimmer[channel];
    const double before = trimmer;
    if (m_TrimmerCommand[channel] != 0)
      trimmer = follow(trimmer, m_TrimmerCommand[channel], rate, dt);
    else if (m_bTrimmersResetting)
      trimmer = follow(trimmer, 0.0, rate, dt);
    resetting |= m_bTrimmersResetting && trimmer != 0.0;
    if (trimmer != before)
      m_TrimmerReSet[channel] = true;
  }
  m_bTrimmersResetting = resetting;
}

void CControlSystem::setAdjustableStabilizerSignal(double value)
{
  if (isStabilizerAdjustable() && std::isfinite(value))
    m_dStabilizerControl = std::clamp(value, -1.0, 1.0);
}

void CControlSystem::setAdjustableStabilizerCommand(int direction)
{
  m_iStabilizerCommand = isStabilizerAdjustable() ? sign(direction) : 0;
}

double CControlSystem::getAdjustableStabilizerDefaultPosition() const
{
  return isStabilizerAdjustable() ? m_Data.m_dStabilizerDefault / m_Data.m_dStabilizerRange : 0.0;
}

void CControlSystem::moveStabilizer(double dt)
{
  if (!isStabilizerAdjustable() || m_SurfaceStatus[CONTROL_SURFACE_STABILIZER] <= 0.0)
    return;
  const double rate = rateOf(2.0, m_Data.m_dStabilizerTime);
  if (m_iStabilizerCommand != 0)
    m_dStabilizerControl = follow(m_dStabilizerControl, m_iStabilizerCommand, rate, dt);
  m_dStabilizer = follow(m_dStabilizer, m_dStabilizerControl, rate, dt);
}

void CControlSystem::updateStickLoads(const SStickLoads& loads)
{
  const double pitchShare = pairShare(CONTROL_SURFACE_ELEVATOR_LEFT, CONTROL_SURFACE_ELEVATOR_RIGHT);
  const double rollShare = pairShare(CONTROL_SURFACE_AILERON_LEFT, CONTROL_SURFACE_AILERON_RIGHT);
  const auto stiffness = [](double pressure, double share)
  { return REST_STIFFNESS + (1.0 - REST_STIFFNESS) * std::clamp(pressure, 0.0, 1.0) * share; };
  m_Force[CHANNEL_PITCH] = loads.m_dPitchForce * pitchShare;
  m_Force[CHANNEL_ROLL] = loads.m_dRollForce * rollShare;
  m_Stiffness[CHANNEL_PITCH] = stiffness(loads.m_dTailPressure, pitchShare);
  m_Stiffness[CHANNEL_ROLL] = stiffness(loads.m_dTipPressure, rollShare);
  const double shake = std::clamp(loads.m_dShake, 0.0, 1.0);
  m_Shake.m_dAmplitude = SHAKE_AMPLITUDE * shake;
  m_Shake.m_dFrequency = shake > 0.0 ? SHAKE_FREQUENCY + SHAKE_FREQUENCY_RISE * shake : 0.0;
}

void CControlSystem::getStickPitchFFB(double& force, double& stiffness, SFFBShake& shake) const
{
  force = m_Force[CHANNEL_PITCH], stiffness = m_Stiffness[CHANNEL_PITCH], shake = m_Shake;
}

void CControlSystem::getStickRollFFB(double& force, double& stiffness, SFFBShake& shake) const
{
  force = m_Force[CHANNEL_ROLL], stiffness = m_Stiffness[CHANNEL_ROLL], shake = m_Shake;
}

RESULT CControlSystem::addDamageableLink(const SControlLinkSpecification& link)
{
  const bool valid = link.m_iControlSurface >= 0 && link.m_iControlSurface < CONTROL_SURFACES_COUNT &&
                     link.m_iItem >= 0 && link.m_iItem < m_iItems && link.m_iPart >= 0 &&
                     link.m_iControlSurfaceID >= 0 && link.m_iGroupID >= 0 && link.m_iLineID >= 0;
  if (!valid || int(m_Links.size()) >= MAX_LINKS)
    return RESULT_OUT_OF_RANGE;
  m_Links.push_back(SLink{link, 1.0});
  return RESULT_OK;
}

void CControlSystem::damageLinks(int item, int part, double damage)
{
  if (!std::isfinite(damage) || damage <= 0.0)
    return;
  for (SLink& link : m_Links)
    if (link.m_Spec.m_iItem == item && link.m_Spec.m_iPart == part)
      link.m_dLife = std::max(link.m_dLife - std::min(damage, 1.0), 0.0);
  updateSurfaceStatus();
}

RESULT CControlSystem::directHit(const SUnitPart& part, const SDirectHitToArmored& hit)
{
  return damageNamedLinks(part.m_ConvexName.getName(), hit.getEffectiveDamage());
}

RESULT CControlSystem::explosionHit(const SUnitPart& part, const SExplosionHitToArmored& hit)
{
  return damageNamedLinks(part.m_ConvexName.getName(), hit.getEffectiveDamage());
}

RESULT CControlSystem::damageNamedLinks(const char* convex, double damage)
{
  bool found = false;
  const double share = std::isfinite(damage) && damage > 0.0 ? std::min(damage / SYSTEM_STRENGTH, 1.0) : 0.0;
  for (SLink& link : m_Links)
    if (link.m_Spec.m_sConvexName == convex)
    {
      found = true;
      link.m_dLife = std::max(link.m_dLife - share, 0.0);
    }
  if (!found)
    return RESULT_NOTHING_TO_DO;
  updateSurfaceStatus();
  return RESULT_OK;
}

void CControlSystem::updateSurfaceStatus()
{
  std::fill(std::begin(m_SurfaceStatus), std::end(m_SurfaceStatus), 1.0);
  for (const SLink& link : m_Links)
  {
    // A group of a surface is lost when none of its lines is whole.
    bool groupHolds = false;
    for (const SLink& other : m_Links)
      groupHolds |= other.m_Spec.m_iControlSurface == link.m_Spec.m_iControlSurface &&
                    other.m_Spec.m_iGroupID == link.m_Spec.m_iGroupID && other.m_dLife > 0.0;
    if (!groupHolds)
      m_SurfaceStatus[link.m_Spec.m_iControlSurface] = 0.0;
  }
}

double CControlSystem::getControlSurfaceStatus(int surface) const
{
  return surface >= 0 && surface < CONTROL_SURFACES_COUNT ? m_SurfaceStatus[surface] : 0.0;
}

namespace
{
// The surfaces of each linkage channel, left side first; −1 none.
constexpr int LINKAGE_SURFACES[CControlSystem::LINKAGE_CHANNELS][2] = {
  {CONTROL_SURFACE_RUDDER, -1},
  {CONTROL_SURFACE_ELEVATOR_LEFT, CONTROL_SURFACE_ELEVATOR_RIGHT},
  {CONTROL_SURFACE_AILERON_LEFT, CONTROL_SURFACE_AILERON_RIGHT},
  {CONTROL_SURFACE_RUDDER, -1},
  {CONTROL_SURFACE_ELEVATOR_LEFT, CONTROL_SURFACE_ELEVATOR_RIGHT},
  {CONTROL_SURFACE_AILERON_LEFT, CONTROL_SURFACE_AILERON_RIGHT},
  {CONTROL_SURFACE_FLAP_LEFT, CONTROL_SURFACE_FLAP_RIGHT},
  {CONTROL_SURFACE_STABILIZER, -1},
  {CONTROL_SURFACE_AIR_BRAKES, -1},
};
} // namespace

bool CControlSystem::getControlLinkageChannelDamageStatus(int channel) const
{
  if (channel < 0 || channel >= LINKAGE_CHANNELS)
    return false;
  for (int surface : LINKAGE_SURFACES[channel])
    if (surface >= 0 && m_SurfaceStatus[surface] > 0.0)
      return false;
  return true;
}

bool CControlSystem::getControlSurfaceDamageStatus(int channel, int side) const
{
  if (channel < 0 || channel >= CHANNELS_COUNT || side < 0 || side > 1)
    return false;
  const int surface = LINKAGE_SURFACES[channel][side];
  return surface >= 0 && m_SurfaceStatus[surface] <= 0.0;
}

double CControlSystem::getLife() const
{
  double life = 1.0;
  for (const SLink& link : m_Links)
    life = std::min(life, link.m_dLife);
  return life;
}

void CControlSystem::repair(double progress)
{
  if (!std::isfinite(progress))
    return;
  const double whole = std::clamp(progress, 0.0, 1.0);
  for (SLink& link : m_Links)
    link.m_dLife = std::max(link.m_dLife, whole);
  updateSurfaceStatus();
}

double CControlSystem::pairShare(int left, int right) const
{
  return 0.5 * (m_SurfaceStatus[left] + m_SurfaceStatus[right]);
}

double CControlSystem::getElevatorDeflection() const
{
  const double stick = std::clamp(m_Position[CHANNEL_PITCH] + m_Trimmer[CHANNEL_PITCH], -1.0, 1.0);
  return stick * pairShare(CONTROL_SURFACE_ELEVATOR_LEFT, CONTROL_SURFACE_ELEVATOR_RIGHT);
}

double CControlSystem::getAileronDeflection() const
{
  const double stick = std::clamp(m_Position[CHANNEL_ROLL] + m_Trimmer[CHANNEL_ROLL], -1.0, 1.0);
  return stick * pairShare(CONTROL_SURFACE_AILERON_LEFT, CONTROL_SURFACE_AILERON_RIGHT);
}

double CControlSystem::getRudderDeflection() const
{
  const double pedals = std::clamp(m_Position[CHANNEL_YAW] + m_Trimmer[CHANNEL_YAW], -1.0, 1.0);
  return pedals * m_SurfaceStatus[CONTROL_SURFACE_RUDDER];
}
} // namespace TVK
