/*
 * Runs a periodic timer, a vibration that redraws its amplitude as a cycle ends, and a
 * force-feedback shake that samples such a vibration when its timer is due. Vibration terms are
 * summed with +=, and update passes a shake's amplitude and frequency to the sampled one.
 */
#include "interfaces/flightmodel/Timer.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <cmath>

namespace TVK
{
bool CTimer::isEvent(bool consume)
{
  if (m_dPeriod <= 0.0)
    return true;
  if (m_dTime < m_dPeriod)
    return false;
  // Taking off one period keeps the remainder: with period 0.1 and time 0.25, two calls answer
  // true and 0.05 stays.
  if (consume)
    m_dTime -= m_dPeriod;
  return true;
}

void CShake::init(double amplitude, double frequency)
{
  m_dAmplitude = amplitude;
  m_dFrequency = frequency;
  m_dCycleAmplitude = amplitude;
  m_dPhase = 0.0;
  m_dValue = 0.0;
}

CShake& CShake::operator+=(const CShake& other)
{
  // A term without amplitude adds nothing, not even its frequency.
  if (other.m_dAmplitude == 0.0)
    return *this;
  // The frequency must be worked out before the amplitudes are added. Amplitude 1 at 10 joined by
  // 3 at 20 gives 4 at 17.5.
  if (m_dAmplitude == 0.0)
    m_dFrequency = other.m_dFrequency;
  else
    m_dFrequency = (m_dAmplitude * m_dFrequency + other.m_dAmplitude * other.m_dFrequency) /
                   (m_dAmplitude + other.m_dAmplitude);
  m_dAmplitude += other.m_dAmplitude;
  return *this;
}

void CShake::simulate(double dt)
{
  if (dt <= 0.0)
    return;
  m_dPhase += g_Pi2 * m_dFrequency * dt;
  if (m_dPhase >= g_Pi2)
  {
    m_dPhase = std::fmod(m_dPhase, g_Pi2);
    // An amplitude given through set shows only from here on, while a new frequency acts at the
    // next step.
    m_dCycleAmplitude = m_dAmplitude * (0.5 + 0.5 * double(CRandomizer::instance()->getRandom()));
  }
  m_dValue = m_dCycleAmplitude * std::sin(m_dPhase);
}

void CFFB_Shake::init(double amplitude, double frequency, double updatePeriod)
{
  m_Shake.init(amplitude, frequency);
  m_Update.setPeriod(updatePeriod);
  m_Update.reset();
  m_dValue = 0.0;
}

void CFFB_Shake::simulate(double dt)
{
  m_Shake.simulate(dt);
  m_Update.simulate(dt);
  if (m_Update.isEvent(true))
  {
    m_dValue = m_Shake.getValue();
    // Uses up the other periods a long step has covered, so they cause no late samples. The period
    // test ends the loop for a period ≤ 0, which is always due.
    while (m_Update.isEvent(true) && m_Update.getPeriod() > 0.0)
    {
    }
  }
}

void CFFB_Shake::quantize(CShake& shake, double amplitudeStep, double frequencyStep, double minFrequency)
{
  double amplitude = shake.getAmplitude();
  double frequency = shake.getFrequency();
  if (amplitudeStep > 0.0)
    amplitude = std::round(amplitude / amplitudeStep) * amplitudeStep;
  if (frequencyStep > 0.0)
    frequency = std::round(frequency / frequencyStep) * frequencyStep;
  // Tested after rounding, so an amplitude rounded to zero does not get the minimum frequency.
  if (amplitude > 0.0 && frequency < minFrequency)
    frequency = minFrequency;
  shake.set(amplitude, frequency);
}

bool CFFB_Shake::update(const CShake& shake, double minAmplitude)
{
  if (!std::isfinite(shake.getAmplitude()) || !std::isfinite(shake.getFrequency()))
    return false;
  const bool some = shake.getAmplitude() >= minAmplitude;
  m_dAmplitude = some ? shake.getAmplitude() : 0.0;
  m_dFrequency = some ? shake.getFrequency() : 0.0;
  m_Shake.set(m_dAmplitude, m_dFrequency);
  return true;
}
} // namespace TVK
