#pragma once
// Numeric helpers of the flight model: limits, wrapping, interpolation and curves.
#include "interfaces/flightmodel/Result.h"

#include <utility>
#include <vector>

namespace TVK
{
class CMathematics
{
public:
  // value within [−|limit|, |limit|].
  template <class T>
  static T limitValue(T value, T limit)
  {
    const T bound = limit < T(0) ? -limit : limit;
    return value < -bound ? -bound : (value > bound ? bound : value);
  }
  // value within [minimum, maximum] (the bounds in either order).
  template <class T>
  static T limitValue(T value, T minimum, T maximum)
  {
    if (maximum < minimum)
      std::swap(minimum, maximum);
    return value < minimum ? minimum : (value > maximum ? maximum : value);
  }
  // value + increment, never past limit in the increment's direction (a value already past it stays).
  template <class T>
  static T increaseValue(T value, T increment, T limit)
  {
    const T sum = value + increment;
    if (increment >= T(0))
      return value >= limit ? value : (sum > limit ? limit : sum);
    return value <= limit ? value : (sum < limit ? limit : sum);
  }
  // value moved towards target by at most step (≥ 0), landing on target exactly.
  static double approachValue(double value, double target, double step);
  // value wrapped into [minimum, maximum); minimum itself for an empty range.
  static double reduceToRange(double value, double minimum, double maximum);
  // The diameter (= height) of a cylinder as wide as it is high that holds volume.
  static double calcIsometricCylinderDimension(double volume);
};

class CInterpolationMethods
{
public:
  // The line through (x1, y1) and (x2, y2) at x; y1 when x1 == x2.
  static double linearInterpolation(double x, double x1, double y1, double x2, double y2);
  // The polyline of count points (xs ascending) at x, held level beyond its ends; 0 without points.
  static double linearInterpolation(double x, const double* xs, const double* ys, int count);
};

struct SInterpolatedCurvePoint
{
  double m_dX = 0.0;
  double m_dY = 0.0;
};

// A curve given by points, read piecewise-linearly and held level beyond its ends.
class CLinearInterpolatedCurve
{
public:
  // Points are kept sorted by x; a second point at the same x replaces the first.
  void addPoint(double x, double y);
  // The same for a builder: RESULT_BAD_INPUT for a non-finite point.
  RESULT addPoint(const SInterpolatedCurvePoint& point);
  // After the last point: RESULT_BAD_INPUT for a curve without points.
  RESULT init() const { return m_X.empty() ? RESULT_BAD_INPUT : RESULT_OK; }
  void clear() { m_X.clear(), m_Y.clear(); }
  int getPointsCount() const { return int(m_X.size()); }
  double getValue(double x) const;

private:
  std::vector<double> m_X;
  std::vector<double> m_Y;
};
} // namespace TVK
