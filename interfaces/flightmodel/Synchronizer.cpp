/*
 * Decides whether a gun may fire past an airscrew's blades. isShotAllowed lets the shot go when
 * there is no intact airscrew, refuses it below the minimum rpm, and then asks the opening curve
 * if points were added, or else the fixed blocked angle about the blades.
 */
#include "interfaces/flightmodel/Synchronizer.h"

#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
RESULT CSynchronizer::setMinRPM(double rpm)
{
  if (!(rpm >= 0.0))
    return -CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CSynchronizer::setMinRPM",
                                     "Minimum RPM must not be negative! minRPM = %f", rpm);
  m_dMinRPM = rpm;
  return RESULT_OK;
}

RESULT CSynchronizer::addSynchronizerPoint(double angle, double value)
{
  if (!std::isfinite(angle) || !std::isfinite(value))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CSynchronizer::addSynchronizerPoint",
                                    "Synchronizer point is not a number!");
  const SSynchronizerPoint point{angle, value};
  // Inserting in place keeps the order curveValue relies on; a point with an equal angle goes
  // after the earlier ones.
  m_Points.insert(std::upper_bound(m_Points.begin(), m_Points.end(), point,
                                   [](const auto& a, const auto& b) { return a.m_dAngle < b.m_dAngle; }),
                  point);
  return RESULT_OK;
}

double CSynchronizer::curveValue(double phase) const
{
  // Needs at least one point, which the caller checks. Phases outside the points take the nearest
  // end value; between two points the value is interpolated.
  const auto next = std::find_if(m_Points.begin(), m_Points.end(), [phase](const auto& p) { return p.m_dAngle >= phase; });
  if (next == m_Points.begin())
    return next->m_dValue;
  if (next == m_Points.end())
    return m_Points.back().m_dValue;
  const auto& a = *(next - 1);
  const double span = next->m_dAngle - a.m_dAngle;
  return span > 0.0 ? a.m_dValue + (next->m_dValue - a.m_dValue) * (phase - a.m_dAngle) / span : next->m_dValue;
}

bool CSynchronizer::isShotAllowed() const
{
  if (!m_pAirscrew || m_pAirscrew->isBroken())
    return true;
  if (std::abs(m_pAirscrew->getRPM()) < m_dMinRPM)
    return false;
  const int blades = std::max(1, m_pAirscrew->getBladesCount());
  const double pitch = g_Pi2 / blades;
  if (!m_Points.empty())
  {
    // The inner fmod keeps a negative sign, so a pitch is added and the result wrapped again. With
    // three blades, -30° becomes 90° within the 120° pitch.
    const double phase = std::fmod(std::fmod(m_pAirscrew->getPhaseAngle() - m_dMuzzleAngle, pitch) + pitch, pitch);
    return curveValue(phase) >= OPEN_VALUE;
  }
  for (int k = 0; k < blades; ++k)
  {
    // The shortest signed way round: a blade 355° past the muzzle is 5° away and blocks the shot.
    const double gap = std::remainder(m_pAirscrew->getPhaseAngle() + k * pitch - m_dMuzzleAngle, g_Pi2);
    if (std::abs(gap) < BLOCKED_HALF_ANGLE)
      return false;
  }
  return true;
}
} // namespace TVK
