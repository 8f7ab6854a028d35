/*
 * Moves the canopy, radio volume and contact altitude at fixed rates toward their commands, and
 * restores the cockpit's starting state.
 */
#include "interfaces/flightmodel/CockpitControls.h"

#include "interfaces/flightmodel/Mathematics.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
void CCockpitControls::reset(bool canopyOpen)
{
  *this = CCockpitControls{};
  m_bCanopyOpen = canopyOpen;
  m_dCanopy = canopyOpen ? 1.0 : 0.0;
}

void CCockpitControls::simulate(double dt)
{
  if (!(dt > 0.0))
    return;
  m_dCanopy = CMathematics::approachValue(m_dCanopy, m_bCanopyOpen ? 1.0 : 0.0, dt / CANOPY_TIME);
  m_dVolume = std::clamp(m_dVolume + m_iVolumeCommand * dt / RADIO_VOLUME_TIME, 0.0, 1.0);
  // Runs until the command returns to 0 or a limit is met: 0.5 s of raising adds 50 m.
  m_dContactAltitude =
    std::clamp(m_dContactAltitude + m_iContactCommand * CONTACT_ALTITUDE_RATE * dt, 0.0, MAX_CONTACT_ALTITUDE);
}

void CCockpitControls::switchAltimeterPressureCommand(double height)
{
  if (std::isfinite(height))
    m_dAltimeterZero = height;
}

int CCockpitControls::direction(int command)
{
  if (command == 1)
    return 1;
  // Down arrives as 255 or -1; an unknown command holds the value.
  return command == COMMAND_DOWN || command == -1 ? -1 : 0;
}
} // namespace TVK
