/*
 * Supplies one shared outliner, built on first use, that reports the origin as its view point.
 */
#include "collision/Outliner.h"

namespace Collision
{
CEmptyOutliner& CEmptyOutliner::instance()
{
  static CEmptyOutliner s_Outliner;
  return s_Outliner;
}

const double* CEmptyOutliner::getViewPoint() const
{
  static const double s_Zero[3] = {0.0, 0.0, 0.0};
  return s_Zero;
}
} // namespace Collision
