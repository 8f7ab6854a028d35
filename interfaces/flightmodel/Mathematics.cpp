/*
 * Pure numeric helpers plus a small curve class. The curve keeps its x and y values in two
 * parallel vectors sorted by x, and getValue hands them to the polyline lookup, which finds the
 * surrounding segment and passes its ends to the two-point formula. Because that lookup relies on
 * ascending x, the sorting done in addPoint is what makes a reading valid.
 */
#include "interfaces/flightmodel/Mathematics.h"

#include "interfaces/flightmodel/Constants.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
double CMathematics::approachValue(double value, double target, double step)
{
  // Exact arrival: callers compare with the ends.
  if (!(std::abs(target - value) > step))
    return target;
  return target > value ? value + step : value - step;
}

// For example, −30 in [0, 360) gives a remainder of −30, since fmod keeps the sign, and adding the
// span makes it 330.
double CMathematics::reduceToRange(double value, double minimum, double maximum)
{
  const double span = maximum - minimum;
  if (!(span > 0.0) || !std::isfinite(value))
    return minimum;
  double reduced = std::fmod(value - minimum, span);
  if (reduced < 0.0)
    reduced += span;
  // fmod of a tiny negative value may round up to the span itself.
  return reduced >= span ? minimum : minimum + reduced;
}

double CMathematics::calcIsometricCylinderDimension(double volume)
{
  // V = π r² × 2r.
  return volume > 0.0 ? 2.0 * std::cbrt(volume / g_Pi2) : 0.0;
}

double CInterpolationMethods::linearInterpolation(double x, double x1, double y1, double x2, double y2)
{
  if (x1 == x2)
    return y1;
  return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

double CInterpolationMethods::linearInterpolation(double x, const double* xs, const double* ys, int count)
{
  if (!xs || !ys || count <= 0)
    return 0.0;
  if (x <= xs[0])
    return ys[0];
  if (x >= xs[count - 1])
    return ys[count - 1];
  // For x strictly between the ends, upper is the first point beyond x, so upper − 1 and upper
  // bracket it.
  const int upper = int(std::upper_bound(xs, xs + count, x) - xs);
  return linearInterpolation(x, xs[upper - 1], ys[upper - 1], xs[upper], ys[upper]);
}

void CLinearInterpolatedCurve::addPoint(double x, double y)
{
  const auto at = std::lower_bound(m_X.begin(), m_X.end(), x);
  // The index is taken before m_X.insert, which invalidates the iterator, so that y lands at the
  // same position as its x.
  const std::size_t index = std::size_t(at - m_X.begin());
  if (at != m_X.end() && *at == x)
  {
    m_Y[index] = y;
    return;
  }
  m_X.insert(at, x);
  m_Y.insert(m_Y.begin() + std::ptrdiff_t(index), y);
}

RESULT CLinearInterpolatedCurve::addPoint(const SInterpolatedCurvePoint& point)
{
  if (!std::isfinite(point.m_dX) || !std::isfinite(point.m_dY))
    return RESULT_BAD_INPUT;
  addPoint(point.m_dX, point.m_dY);
  return RESULT_OK;
}

double CLinearInterpolatedCurve::getValue(double x) const
{
  return CInterpolationMethods::linearInterpolation(x, m_X.data(), m_Y.data(), int(m_X.size()));
}
} // namespace TVK
