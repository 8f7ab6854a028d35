/*
 * Steps the crew's comfort state: each step method moves one value or flag by the step time. Suit
 * pressure and cabin oxygen approach a target through filters, while goggles and mask switch
 * through wear timers that delay the change.
 */
#include "aircraft/object/CrewComfort.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/Mathematics.h"

namespace SimulationSystem
{
namespace
{
constexpr double ANTI_G_THRESHOLD = 1.7;
constexpr double ANTI_G_GAIN = 0.2;
constexpr double ANTI_G_PSI = 5.0;
constexpr double CABIN_OXYGEN_RISE = 5.0;
constexpr double CABIN_OXYGEN_FALL = 1.0 / (1.0 / 60.0);
} // namespace

// The timer's sign holds the direction: it counts up while the reason lasts and down once it is
// gone. Between the two limits the flag keeps its state, so a short change of reason does not flip
// it.
void SWearTimer::step(bool reason, double dt, bool& on)
{
  if (reason)
    m_dTimer = m_dTimer < 0.0 ? 0.0 : m_dTimer + dt;
  else if (m_dTimer > 0.0)
  {
    // The reason went: start counting down from here on the next step.
    m_dTimer = 0.0;
    return;
  }
  else
    m_dTimer -= dt;
  if (m_dTimer > SWITCH_TIME)
    on = true;
  else if (m_dTimer < -SWITCH_TIME)
    on = false;
}

// The target grows linearly from 1.7 g to 6.7 g. At 4.2 g the share is (4.2 - 1.7) * 0.2 = 0.5, so
// the target is 2.5 psi, converted to mercury units.
void CCrewComfort::stepAntiGSuit(double loadFactor, double dt)
{
  // Never below 0: the suit does not pull.
  const double share = TVK::CMathematics::limitValue((loadFactor - ANTI_G_THRESHOLD) * ANTI_G_GAIN, 0.0, 1.0);
  const double target = share * TVK::g_LbfSqInToKgSqCm * ANTI_G_PSI * TVK::g_AtToPascals / TVK::g_HgToPascals;
  TVK::CAperiodicFilter::aperiodicIncrement(
    m_dAntiGSuitPressure, target, double(TVK::CAperiodicFilter::s_fAperiodicFilterStandardTimeConstantRate), dt);
}

void CCrewComfort::stepCabinOxygen(bool supplied, double dt)
{
  TVK::CLinearFilter::linearIncrement(m_dCabinOxygenLevel, supplied ? 1.0 : 0.0,
                                      supplied ? CABIN_OXYGEN_RISE : CABIN_OXYGEN_FALL, dt, false);
}

void CCrewComfort::stepBlinker(double dt)
{
  m_dBlinkerTimer += dt;
  if (m_dBlinkerTimer >= BLINKER_PERIOD)
  {
    // The overshoot past the period is dropped, so a change comes with the first step at or after
    // 20 s.
    m_dBlinkerTimer = 0.0;
    m_bBlinker = !m_bBlinker;
  }
}

// Sets both flags straight from their reasons, so the image starts without waiting for the wear
// timers.
void CCrewComfort::enableNetGoggles(bool gogglesReason)
{
  m_bNetGogglesEnabled = true;
  m_bGogglesOn = gogglesReason;
  m_bOxygenMaskOn = m_bOxygenMaskReason;
}
} // namespace SimulationSystem
