#include "objects/Deviator.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/registry/CommonRecord.h"
#include "platform/CrtRandom.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float TWO_PI = 6.28f;
// A draw of 0..32767 to a phase of 0..6.28.
constexpr float PHASE_PER_DRAW = 0.00019165625f;
constexpr float SMOOTHING = 0.1f;
constexpr float JITTER_SMOOTHING = 0.2f;
// New jitter targets every this many steps.
constexpr std::int32_t JITTER_PERIOD = 16;

// 1 .. 1.2: the second period of a pair runs a little slower than the first.
float stretch()
{
  return 1.0f + float(crtRand()) * 0.2f / float(CRT_RAND_MAX);
}
} // namespace

void SDeviator::init(const CFGREADER* config)
{
  *this = SDeviator{};
  if (config)
  {
    m_fMaxDeviation = config->GetVarFloat("MaxDeviation", 0.0f);
    m_fHiFreqAmp = config->GetVarFloat("HiFreqAmp", 0.5f);
    if (const CFGVARIABLE* periods = config->GetVar("Periods", 2))
    {
      m_Periods[0] = periods->getFloat(0);
      m_Periods[1] = periods->getFloat(0) * stretch();
      m_Periods[2] = periods->getFloat(1);
      m_Periods[3] = periods->getFloat(1) * stretch();
    }
  }
  // Without "Periods" the division would poison the phase: such a term stands still.
  for (int i = 0; i < TERMS; ++i)
    m_Rates[i] = m_Periods[i] != 0.0f ? TWO_PI / m_Periods[i] : 0.0f;
  for (int i = TERMS - 1; i >= 0; --i)
    m_Phases[i] = float(crtRand()) * PHASE_PER_DRAW;
}

void SDeviator::update(float step)
{
  ++m_iCounter;
  m_fAmplitude += (m_fAmplitudeTarget - m_fAmplitude) * SMOOTHING;
  m_fFrequency += (m_fFrequencyTarget - m_fFrequency) * SMOOTHING;

  const float a = m_fMaxDeviation * m_fAmplitude;
  const float h = m_fHiFreqAmp;
  // Five values, each taken once: sin and cos of one phase come from one call.
  const float s0 = std::sin(m_Phases[0]), c0 = std::cos(m_Phases[0]);
  const float s3 = std::sin(m_Phases[3]);
  m_Offset.x = (s0 + h * std::cos(m_Phases[2])) * a;
  m_Offset.y = (std::cos(m_Phases[1]) + h * s3) * a;
  m_Offset.z = (c0 + h * s3) * a;

  const bool newTargets = m_iCounter % JITTER_PERIOD == 0;
  for (int i = 0; i < TERMS; ++i)
  {
    m_Phases[i] += step * m_Rates[i] * (m_Jitters[i] + 1.0f) * m_fFrequency;
    m_Jitters[i] += (m_JitterTargets[i] - m_Jitters[i]) * JITTER_SMOOTHING;
    if (newTargets)
      m_JitterTargets[i] = float(crtRand()) / 65534.0f;
  }
}

namespace
{
// NaN counts as 0.
float clampToUnit(float value)
{
  return value > 1.0f ? 1.0f : value > 0.0f ? value : 0.0f;
}
} // namespace

void SMoveDeviator::init(CCommonRecord<int>* shakeSetting, const CFGREADER* config)
{
  SDeviator::init(config);
  m_pShakeSetting = shakeSetting;
}

Math::Vector<3, float> SMoveDeviator::getOffset() const
{
  if (m_pShakeSetting && m_pShakeSetting->get() == 0)
    return {};
  return m_Offset;
}

void SMoveDeviator::setAmplitude(float amplitude)
{
  m_fAmplitudeTarget = clampToUnit(amplitude);
}

void SMoveDeviator::setFrequency(float frequency)
{
  m_fFrequencyTarget = clampToUnit(frequency);
}
} // namespace SimulationSystem
