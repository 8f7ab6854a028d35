/*
 * Turns a stream of errors and time steps into a control output. update stores each sample in a
 * ring and keeps the integral as a running sum; getOutput works from the newest two samples and
 * that sum.
 */
#include "ai/common/PIDRegulator.h"

#include <algorithm>

namespace AI
{
void SPIDRegulator::reset()
{
  m_iHead = m_iPrevious = -1;
  m_iCount = 0;
  m_fIntegral = 0.0f;
  m_fSmoothedInput = 0.0f;
  std::fill(std::begin(m_Errors), std::end(m_Errors), 0.0f);
  std::fill(std::begin(m_Steps), std::end(m_Steps), 0.0f);
}

void SPIDRegulator::setGains(float proportional, float integral, float derivative)
{
  m_fP = proportional;
  m_fI = integral;
  m_fD = derivative;
}

void SPIDRegulator::update(float error, float dt)
{
  if (m_bSmoothing && m_iCount != 0)
    m_fSmoothedInput = error = (error + m_fSmoothedInput) * 0.5f;
  m_iPrevious = m_iHead;
  m_iHead = (m_iHead + 1) % WINDOW;
  // Once the ring is full, the new head still holds the oldest sample; its share must leave the
  // integral before the slot is overwritten.
  if (m_iCount == WINDOW)
    m_fIntegral -= m_Errors[m_iHead] * m_Steps[m_iHead];
  m_Errors[m_iHead] = error;
  m_Steps[m_iHead] = dt;
  m_fIntegral += error * dt;
  m_iCount = std::min(m_iCount + 1, WINDOW);
  // Has to come last: getOutput reads the head, count and integral set above.
  m_Outputs[m_iHead] = std::clamp(getOutput(), -OUTPUT_RING_LIMIT, OUTPUT_RING_LIMIT);
}

float SPIDRegulator::getOutput() const
{
  const float p = m_iCount > 0 ? m_fP * m_Errors[m_iHead] : 0.0f;
  const float i = m_fI * m_fIntegral;
  float d = 0.0f;
  if (m_iCount >= 2)
  {
    const float step = m_Steps[m_iHead];
    d = step > 0.001f ? m_fD * (m_Errors[m_iHead] - m_Errors[m_iPrevious]) / step : m_fD * 999999.0f;
  }
  return i + p + d;
}
} // namespace AI
