// Template bodies of Filters.h (float and double values).
#include <cmath>

namespace TVK
{
template <class T>
T CAperiodicFilter::aperiodicIncrement(T& value, T target, T timeConstant, T dt)
{
  if (dt <= T(0))
    return value;
  if (timeConstant <= T(0))
    return value = target;
  value += (target - value) * (T(1) - std::exp(-dt / timeConstant));
  return value;
}

template <class T>
T CLinearFilter::linearIncrement(T& value, T target, T rate, T dt, bool)
{
  const T step = std::abs(rate) * (dt > T(0) ? dt : T(0));
  if (std::abs(target - value) <= step)
    value = target;
  else
    value += target > value ? step : -step;
  return value;
}

template <class T>
bool CSimulatedObject::simulateValue(T& value, T target, T rate, T dt, bool flag)
{
  CLinearFilter::linearIncrement(value, target, rate, dt, flag);
  return value == target;
}

inline void CSecondOrderFilter::simulate(double dt)
{
  CAperiodicFilter::aperiodicIncrement(m_dMiddle, m_dIn, m_dTimeConstant, dt);
  CAperiodicFilter::aperiodicIncrement(m_dOut, m_dMiddle, m_dTimeConstant, dt);
}
} // namespace TVK
