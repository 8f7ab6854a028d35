#pragma once
// Value filters the systems step every frame: first-order (aperiodic), linear (rate-limited),
// second-order (critically damped) and the plain step toward a target. Each holds for any step
// length: a long step never overshoots the target.
namespace TVK
{
// The share 1 − e^(−dt/T) a first-order stage moves by, kept from the last step: the systems step
// with one length and one time constant, and the exponential is most of a filter's step.
class CStepShare
{
public:
  double of(double dt, double timeConstant);

private:
  double m_dDt = 0.0;
  double m_dTimeConstant = 0.0;
  double m_dShare = 0.0;
};

class CAperiodicFilter
{
public:
  // The time constant, seconds, of the filters the systems run "at the standard rate".
  static constexpr float s_fAperiodicFilterStandardTimeConstantRate = 0.05f;

  // value moves toward target by the share 1 − e^(−dt/T) of the gap; T ≤ 0 jumps to the target.
  // Answers the new value.
  template <class T>
  static T aperiodicIncrement(T& value, T target, T timeConstant, T dt);

  explicit CAperiodicFilter(double timeConstant = 1.0) : m_dTimeConstant(timeConstant) {}
  void setTimeConstant(double timeConstant) { m_dTimeConstant = timeConstant; }
  double getTimeConstant() const { return m_dTimeConstant; }
  // Output and input both take value.
  void reset(double value = 0.0) { m_dIn = m_dOut = value; }
  void setIn(double value) { m_dIn = value; }
  void simulate(double dt);
  double getOut() const { return m_dOut; }

private:
  double m_dTimeConstant;
  double m_dIn = 0.0;
  double m_dOut = 0.0;
  CStepShare m_Share;
};

class CLinearFilter
{
public:
  // value moves toward target by at most rate × dt and stops on it. The flag is accepted for the
  // callers' sake (they pass false) and changes nothing. Answers the new value.
  template <class T>
  static T linearIncrement(T& value, T target, T rate, T dt, bool flag);
};

class CSimulatedObject
{
public:
  // The same step as CLinearFilter::linearIncrement; true once value stands on target.
  template <class T>
  static bool simulateValue(T& value, T target, T rate, T dt, bool flag);
};

// Two first-order stages of one time constant in a row: a critically damped second-order lag.
class CSecondOrderFilter
{
public:
  static constexpr float s_fSecondOrderStandardTimeConstantRate = 0.05f;

  explicit CSecondOrderFilter(double timeConstant = 1.0) : m_dTimeConstant(timeConstant) {}
  void setTimeConstant(double timeConstant) { m_dTimeConstant = timeConstant; }
  void reSet(double value = 0.0) { m_dIn = m_dMiddle = m_dOut = value; }
  void setIn(double value) { m_dIn = value; }
  void simulate(double dt);
  double getOut() const { return m_dOut; }

private:
  double m_dTimeConstant;
  double m_dIn = 0.0;
  double m_dMiddle = 0.0;
  double m_dOut = 0.0;
  CStepShare m_Share;
};
} // namespace TVK

#include "interfaces/flightmodel/Filters.inl"
