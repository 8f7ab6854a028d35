/*
 * Keeps the flywheel's rpm and two countdown timers for the sounds. The setters start a timer only
 * when their flag goes from off to on, so repeating a command does not prolong its sound; simulate
 * runs the timers down and moves the rpm towards its target.
 */
#include "interfaces/flightmodel/Starter.h"

#include "interfaces/flightmodel/Filters.h"

#include <algorithm>

namespace TVK
{
void CStarter::setEnergising(bool on)
{
  if (on && !m_bEnergising)
    m_dStartSound = START_SOUND_TIME;
  m_bEnergising = on;
}

void CStarter::setEngaged(bool on)
{
  if (on && !m_bEngaged)
    m_dClutchSound = CLUTCH_SOUND_TIME;
  m_bEngaged = on;
}

void CStarter::reset()
{
  *this = CStarter();
}

void CStarter::simulate(double dt)
{
  m_dStartSound = std::max(m_dStartSound - dt, 0.0);
  m_dClutchSound = std::max(m_dClutchSound - dt, 0.0);
  // Clutched, the flywheel gives its energy to the crankshaft and runs down faster.
  const double target = m_bEnergising && !m_bEngaged ? FLYWHEEL_RPM : 0.0;
  const double lag = m_bEngaged ? WIND_TIME_CONSTANT * 0.5 : WIND_TIME_CONSTANT;
  CAperiodicFilter::aperiodicIncrement(m_dRPM, target, lag, dt);
}
} // namespace TVK
