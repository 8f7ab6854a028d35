/*
 * Holds a value-over-progress curve for each gun mode and reads it by straight lines between
 * neighbouring points. Points are kept in order of mode, then x, and the reading relies on that
 * order.
 */
#include "interfaces/flightmodel/GunDrawAnimation.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>

namespace TVK
{
RESULT CGunDrawAnimation::setID(int id)
{
  if (id < 0)
    return -CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CGunDrawAnimation::setID",
                                     "Animation id must not be negative! id = %i", id);
  m_iID = id;
  return RESULT_OK;
}

RESULT CGunDrawAnimation::addGunDrawAnimationPoint(int mode, double x, double y)
{
  if (mode < MODE_FIRST || mode > MODE_LAST)
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CGunDrawAnimation::addGunDrawAnimationPoint",
                                    "Gun mode is out of range: [%i...%i]!\nmode = %i", MODE_FIRST, MODE_LAST, mode);
  const SGunDrawAnimationPoint point{mode, x, y};
  // Points with an equal x go behind those already there, so the value steps just after that x.
  const auto at = std::upper_bound(m_Points.begin(), m_Points.end(), point, [](const auto& a, const auto& b) {
    return a.m_iMode != b.m_iMode ? a.m_iMode < b.m_iMode : a.m_dX < b.m_dX;
  });
  m_Points.insert(at, point);
  return RESULT_OK;
}

bool CGunDrawAnimation::hasMode(int mode) const
{
  return std::any_of(m_Points.begin(), m_Points.end(), [mode](const auto& p) { return p.m_iMode == mode; });
}

void CGunDrawAnimation::simulate(int mode, double progress)
{
  const SGunDrawAnimationPoint* previous = nullptr;
  for (const SGunDrawAnimationPoint& p : m_Points)
  {
    if (p.m_iMode != mode)
      continue;
    if (progress <= p.m_dX)
    {
      const double span = previous ? p.m_dX - previous->m_dX : 0.0;
      // Between (0.2, 0) and (0.6, 1) a progress of 0.3 gives 1 × 0.1 / 0.4 = 0.25; before the
      // first point its own y is held.
      m_dValue = span > 0.0 ? previous->m_dY + (p.m_dY - previous->m_dY) * (progress - previous->m_dX) / span : p.m_dY;
      return;
    }
    previous = &p;
  }
  if (previous)
    m_dValue = previous->m_dY;
}
} // namespace TVK
