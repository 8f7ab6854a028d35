// The stick's force feedback of a player aboard: the flight model's stick forces with the peak
// loads, the buffeting, ground contact and gun shakes, sent at the device's update rate.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Pilot.h"
#include "platform/WinTime.h"

#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
using TVK::CMathematics;

constexpr std::int32_t FFB_PITCH_CONTROL = 4;
constexpr std::int32_t FFB_ROLL_CONTROL = 5;
// The crew control kind the stick outputs travel as.
constexpr std::int32_t OUTPUT_KIND = 1;
// The axis values also index the filters and the peak loads, so they have to stay 0 and 1.
constexpr int PITCH = 0;
constexpr int ROLL = 1;
// The stiffness and the shakes come in over the flight model's first seconds.
constexpr double RAMP_TIME = 3.0;
constexpr double STICK_SHAKE_GAIN = 10.0;
// Beyond this peak load the stick stiffens and pushes back.
constexpr double PEAK_LOAD_FREE = 5.0;
// Both act on the part of the peak beyond the free load: a peak of 7 adds 1.0 to the stiffness and
// -1.0 to the force, a peak of -6 adds 0.5 to each.
constexpr double PEAK_STIFFNESS = 0.5;
constexpr double PEAK_FORCE = -0.5;
// Below this stiffness the axis is sent no force either, only its shake.
constexpr double MIN_STIFFNESS = 0.001;
constexpr double MIN_AMPLITUDE = 0.001;
constexpr double ROLL_FREQUENCY_FACTOR = 1.3;
constexpr double GUN_SHAKE_AMPLITUDE = 0.15;
constexpr double GUN_SHAKE_FREQUENCY = 7.0;
constexpr double KMH_PER_MS = 3.6;

const char* const CHECK_METHOD = "SimulationSystem::CPlane::FFB_check";

void addShake(TVK::CShake& shake, double amplitude, double frequency)
{
  TVK::CShake term;
  term.set(amplitude, frequency);
  shake += term;
}

// Reports and returns; the callers carry on with their own handling of the bad value.
void assertion(int line, const char* method)
{
  TVK::CDebugInfo::errorMessage(2, 1, 1, line, method, "ASSERTE!");
}
} // namespace

SForceFeedbackState::SForceFeedbackState() : m_dLastUpdate(timeGetTime() * 0.001) {}

// Collects the shakes common to both axes, outputs pitch, then changes the same shake for roll.
// The order matters: the frequency factor and the gun shake come after the pitch output, so only
// the roll axis gets them.
void CPlane::FFB_update(double dt)
{
  if (!queryCrewControl(OUTPUT_KIND, FFB_PITCH_CONTROL) && !queryCrewControl(OUTPUT_KIND, FFB_ROLL_CONTROL))
    return;
  if (!m_pAeroplane || !m_pAeroplane->getPointerToControlSystem())
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, "SimulationSystem::CPlane::FFB_update",
                                  "Can not get the pointer to the Control System!");
    return;
  }
  initFFB_updateRealTimePeriod();
  const double now = timeGetTime() * 0.001;
  // Steps that come sooner than the device's period end here, before the gain and the shakes are
  // touched.
  if (now - m_FFB.m_dLastUpdate < getFFB_updateRealTimePeriod())
    return;
  m_FFB.m_dLastUpdate = now;
  // The assistance that holds the stick takes the force off it.
  const bool assisted = m_pPilot && (m_pPilot->getSwitch(TVK::PILOT_SWITCH_EASY_FLIGHT) ||
                                     m_pPilot->getSwitch(TVK::PILOT_SWITCH_AIR_START));
  // The gain falls towards 0 while assisted and rises towards 1 otherwise, by dt per output, so
  // the force fades instead of jumping.
  m_FFB.m_dGain = CMathematics::increaseValue(m_FFB.m_dGain, assisted ? -dt : dt, assisted ? 0.0 : 1.0);
  TVK::CShake shake;
  const double buffet = m_pAeroplane->getAerodynamicShake();
  shake.set(buffet, TVK::CControlSystem::SHAKE_FREQUENCY + TVK::CControlSystem::SHAKE_FREQUENCY_RISE * buffet);
  FFB_addTerrainCollisionShake(shake);
  FFB_addWheelsRollShake(shake);
  FFB_updatePitchAxis(shake);
  shake.multiplyFrequency(ROLL_FREQUENCY_FACTOR);
  // One firing gun is enough: the loop stops after a single term, so more guns do not shake
  // harder. Both the plane's record and the gun itself must say that it fires.
  for (const SPlaneGun& gun : m_Guns)
    if (gun.m_bFiring && gun.m_pGun && gun.m_pGun->m_bFiring)
    {
      addShake(shake, GUN_SHAKE_AMPLITUDE, GUN_SHAKE_FREQUENCY);
      break;
    }
  FFB_updateRollAxis(shake);
}

void CPlane::FFB_addTerrainCollisionShake(TVK::CShake& shake)
{
  int count = 0;
  double forces = 0.0;
  double weighted = 0.0;
  for (const TVK::SContactPoint& point : m_pAeroplane->getGroundContact().getContactPoints())
  {
    if (!point.m_bContact)
      continue;
    // A steered wheel's force counts half, but the wheel still counts as a whole contact in the
    // mean.
    const double force = point.m_iKind == TVK::CONTACT_STEERED_WHEEL ? 0.5 * point.m_dForce : point.m_dForce;
    ++count;
    forces += force;
    weighted += force * point.m_dSpeed;
  }
  if (forces < 0.0)
    assertion(__LINE__, "SimulationSystem::CPlane::FFB_addTerrainCollisionShake");
  // Guards both divisions below; written as a negated comparison, it also stops a sum that is not
  // a number.
  if (count == 0 || !(forces > 0.0))
    return;
  double load = 0.0;
  double speedFactor = 0.0;
  calcGLoadFactorAndSpeedFactor(forces / count, KMH_PER_MS * weighted / forces, 30.0, 300.0, 2.0, load, speedFactor);
  if (load * 0.1 > 0.0)
    addShake(shake, load * 0.1, speedFactor * 15.0 + 5.0);
}

void CPlane::FFB_addWheelsRollShake(TVK::CShake& shake)
{
  TVK::CLandingGear* gear = m_pAeroplane ? m_pAeroplane->getPointerToLandingGear() : nullptr;
  double normal = 0.0;
  double weighted = 0.0;
  // Without a landing gear the loop does not run, the sum stays 0 and the method leaves without a
  // shake.
  for (std::uint32_t i = 0; gear && i < m_nWheels && i < std::uint32_t(MAX_WHEELS); ++i)
  {
    const int item = m_Wheels[i].m_iItem;
    // The item is range-checked here, and a bad one gives a null wheel. The index into the item
    // flags further down relies on that.
    const TVK::CWheel* wheel = item >= 0 && unsigned(item) < m_nItems ? gear->getPointerToWheelOfItem(item) : nullptr;
    if (!wheel)
    {
      assertion(__LINE__, "SimulationSystem::CPlane::FFB_addWheelsRollShake");
      continue;
    }
    if (!m_abItemExists[item] || !wheel->isInContact())
      continue;
    normal += wheel->getNormalForce();
    weighted += wheel->getNormalForce() * wheel->getGroundSpeed();
  }
  if (normal < 0.0)
    assertion(__LINE__, "SimulationSystem::CPlane::FFB_addWheelsRollShake");
  if (!(normal > 0.0))
    return;
  const double mass = m_pAeroplane->getMass();
  double load = 0.0;
  double rolling = 0.0;
  if (mass > 0.0)
  {
    const double speed = KMH_PER_MS * weighted / normal;
    // The load is the wheels' force in multiples of the weight, capped at 2, times a speed factor
    // that is full from 20 km/h, so a standing aircraft does not shake. Wheels carrying exactly
    // the weight at 72 km/h give a load of 1 and a rolling factor of 0.18: amplitude 0.15,
    // frequency 6.6.
    load = CMathematics::limitValue(normal / (mass * TVK::g_SeaLevelGravitation), 2.0) *
           CMathematics::limitValue(speed * 0.05, 1.0);
    rolling = CMathematics::limitValue(speed * 0.0025, 1.0);
  }
  else
    assertion(__LINE__, "SimulationSystem::CPlane::calcGLoadFactorAndSpeedFactor");
  if (load * 0.15 > 0.0)
    addShake(shake, load * 0.15, rolling * 20.0 + 3.0);
}

namespace
{
// The 16-byte record a stick axis takes: force, stiffness, shake amplitude and frequency.
void sendAxis(CPlane& plane, const TVK::CFFB_Shake& filter, double force, double stiffness, std::int32_t control,
              double sign)
{
  // An amplitude too small to matter is sent as an exact zero, and its frequency with it.
  const float amplitude = filter.getAmplitude() < MIN_AMPLITUDE ? 0.0f : float(filter.getAmplitude());
  float record[4] = {0.0f, 0.0f, amplitude, amplitude == 0.0f ? 0.0f : float(filter.getFrequency())};
  if (stiffness >= MIN_STIFFNESS)
  {
    record[0] = float(sign * force);
    record[1] = float(stiffness);
  }
  else if (stiffness < 0.0)
    assertion(__LINE__, CHECK_METHOD);
  plane.sendControlToCrew(OUTPUT_KIND, control, record, sizeof(record));
}
} // namespace

void CPlane::FFB_updatePitchAxis(TVK::CShake& shake)
{
  FFB_updateAxis(PITCH, shake);
}

void CPlane::FFB_updateRollAxis(TVK::CShake& shake)
{
  FFB_updateAxis(ROLL, shake);
}

// The roll axis pushes the other way round from the pitch axis.
void CPlane::FFB_updateAxis(int axis, TVK::CShake& shake)
{
  // Used without a null check: FFB_update has made sure of the control system before it calls the
  // axes.
  TVK::CControlSystem* system = m_pAeroplane->getPointerToControlSystem();
  const std::int32_t control = axis == PITCH ? FFB_PITCH_CONTROL : FFB_ROLL_CONTROL;
  const bool taken = queryCrewControl(OUTPUT_KIND, control);
  // The control system is told either way, so an axis that was given up is switched off there
  // before the method leaves.
  axis == PITCH ? system->setPitchFFB(taken) : system->setRollFFB(taken);
  if (!taken)
    return;
  std::unique_ptr<TVK::CFFB_Shake>& filter = m_FFB.m_pFilters[axis];
  if (!filter)
    filter = std::make_unique<TVK::CFFB_Shake>();
  double force = 0.0;
  double stiffness = 0.0;
  TVK::SFFBShake stick;
  axis == PITCH ? system->getStickPitchFFB(force, stiffness, stick) : system->getStickRollFFB(force, stiffness, stick);
  TVK::CShake s;
  s.set(stick.m_dAmplitude * STICK_SHAKE_GAIN, stick.m_dFrequency);
  // The gain is applied before the peak load is added, so the push of a high load is felt even
  // while the assistance holds the stick.
  force *= m_FFB.m_dGain;
  s += shake;
  const double peak = m_dFFBPeaks[axis];
  if (std::fabs(peak) > PEAK_LOAD_FREE)
  {
    // Keeps the sign of the peak, so the push is against the load in both directions.
    const double beyond = peak - PEAK_LOAD_FREE * (peak > 0.0 ? 1.0 : -1.0);
    stiffness += std::fabs(beyond) * PEAK_STIFFNESS;
    force += PEAK_FORCE * beyond;
  }
  if (m_dFlightModelTime < RAMP_TIME)
  {
    // At 1.5 seconds the stiffness and the shake are halved; the force itself is not ramped.
    const double factor = m_dFlightModelTime / RAMP_TIME;
    stiffness *= factor;
    s.multiplyAmplitude(factor);
  }
  TVK::CFFB_Shake::quantize(s, 0.005, 0.5, 3.0);
  // When the filter has nothing new to send, the peak is left in place and goes into a later
  // output; it is cleared only once it has been used.
  if (!filter->update(s, 0.05))
    return;
  m_bFFBPending = 1;
  m_dFFBPeaks[axis] = 0.0;
  // The same limit as in sendAxis, so the stored pair is zero when the sent one is. The stored
  // force is without the axis sign: pitch sends it negated.
  const bool flat = stiffness < MIN_STIFFNESS;
  sendAxis(*this, *filter, force, stiffness, control, axis == PITCH ? -1.0 : 1.0);
  double* stored = axis == PITCH ? m_dFFBPitch : m_dFFBRoll;
  stored[0] = flat ? 0.0 : force;
  stored[1] = flat ? 0.0 : stiffness;
}
} // namespace SimulationSystem
