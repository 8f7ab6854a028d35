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

inline double CStepShare::of(double dt, double timeConstant)
{
  if (dt != m_dDt || timeConstant != m_dTimeConstant)
  {
    m_dDt = dt;
    m_dTimeConstant = timeConstant;
    m_dShare = 1.0 - std::exp(-dt / timeConstant);
  }
  return m_dShare;
}

// The steps of aperiodicIncrement with the share kept.
inline void CAperiodicFilter::simulate(double dt)
{
  if (dt <= 0.0)
    return;
  if (m_dTimeConstant <= 0.0)
  {
    m_dOut = m_dIn;
    return;
  }
  m_dOut += (m_dIn - m_dOut) * m_Share.of(dt, m_dTimeConstant);
}

inline void CSecondOrderFilter::simulate(double dt)
{
  if (dt <= 0.0)
    return;
  if (m_dTimeConstant <= 0.0)
  {
    m_dMiddle = m_dOut = m_dIn;
    return;
  }
  const double share = m_Share.of(dt, m_dTimeConstant);
  m_dMiddle += (m_dIn - m_dMiddle) * share;
  m_dOut += (m_dMiddle - m_dOut) * share;
}
} // namespace TVK
