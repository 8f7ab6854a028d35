#pragma once
// The AI's control channel: a PID regulator whose integral runs over the last 50 samples only.
#include <cstdint>

namespace AI
{
struct SPIDRegulator
{
  static constexpr int WINDOW = 50;
  // Recorded outputs are limited to this; getOutput is not.
  static constexpr float OUTPUT_RING_LIMIT = 180.0f;

  SPIDRegulator() { reset(); }

  // Forgets the samples; gains, the smoothing switch and the output ring stay.
  void reset();
  void setGains(float proportional, float integral, float derivative);
  void update(float error, float dt);
  // I + P + D, unclamped. A newest step of 0.001 s or less weighs D by 999999.
  float getOutput() const;
  float getLastError() const { return m_iCount > 0 ? m_Errors[m_iHead] : 0.0f; }

  float m_fP = 0.0f;
  float m_fI = 0.0f;
  float m_fD = 0.0f;
  float m_Errors[WINDOW];
  float m_Steps[WINDOW];
  float m_Outputs[WINDOW] = {};
  std::int32_t m_iHead = -1;
  std::int32_t m_iPrevious = -1;
  std::int32_t m_iCount = 0;
  float m_fIntegral = 0.0f;
  bool m_bSmoothing = false;
  float m_fSmoothedInput = 0.0f;
};
} // namespace AI
