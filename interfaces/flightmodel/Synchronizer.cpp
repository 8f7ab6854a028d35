#include "interfaces/flightmodel/Synchronizer.h"

#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"

#include <cmath>

namespace TVK
{
bool CSynchronizer::isShotAllowed() const
{
  if (!m_pAirscrew || m_pAirscrew->isBroken())
    return true;
  const int blades = m_pAirscrew->getBladesCount();
  const double pitch = g_Pi2 / blades;
  for (int k = 0; k < blades; ++k)
  {
    const double gap = std::remainder(m_pAirscrew->getPhaseAngle() + k * pitch - m_dMuzzleAngle, g_Pi2);
    if (std::abs(gap) < BLOCKED_HALF_ANGLE)
      return false;
  }
  return true;
}
} // namespace TVK
