/*
 * Supplies repeatable draws and a value that wanders between limits, whose targets come from the
 * same shared sequence.
 */
#include "interfaces/flightmodel/Randomizer.h"

#include "interfaces/flightmodel/Filters.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
float CRandomizer::getRandom()
{
  m_uState = m_uState * 1664525u + 1013904223u;
  return float(m_uState >> 8) / 16777216.0f;
}

bool CRandomizer::isEvent(float p)
{
  const float draw = getRandom();
  if (p <= 0.0f)
    return false;
  if (p >= 1.0f)
    return true;
  return draw < p;
}

void CSimulatedRandomizer::init(double period, double minimum, double maximum)
{
  m_dPeriod = std::max(period, 1e-3);
  m_dMinimum = std::clamp(std::min(minimum, maximum), 0.0, 1.0);
  m_dMaximum = std::clamp(std::max(minimum, maximum), 0.0, 1.0);
  m_dTime = 0.0;
  // The first draw gives the starting value; the second sets the first target and a rate measured
  // from that value.
  drawTarget();
  m_dValue = m_dTarget;
  drawTarget();
}

void CSimulatedRandomizer::drawTarget()
{
  m_dTarget = m_dMinimum + (m_dMaximum - m_dMinimum) * double(CRandomizer::instance()->getRandom());
  m_dRate = std::abs(m_dTarget - m_dValue) / m_dPeriod;
}

void CSimulatedRandomizer::simulate(double dt)
{
  if (dt <= 0.0)
    return;
  CLinearFilter::linearIncrement(m_dValue, m_dTarget, m_dRate, dt, false);
  m_dTime += dt;
  // A step longer than the period draws one target for each period passed, and the remainder
  // carries over.
  while (m_dTime >= m_dPeriod)
  {
    m_dTime -= m_dPeriod;
    drawTarget();
  }
  m_dValue = std::clamp(m_dValue, 0.0, 1.0);
}
} // namespace TVK
