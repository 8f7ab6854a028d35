#pragma once
// A periodic timer and the shakes built on it (cockpit and force-feedback vibration).
namespace TVK
{
class CTimer
{
public:
  void setPeriod(double period) { m_dPeriod = period; }
  double getPeriod() const { return m_dPeriod; }
  void simulate(double dt)
  {
    if (dt > 0.0)
      m_dTime += dt;
  }
  // Whether a whole period has elapsed; with consume, one period is taken off, so a timer stepped
  // over n periods answers true n times. A period ≤ 0 is always due.
  bool isEvent(bool consume);
  double getTime() const { return m_dTime; }
  void reset() { m_dTime = 0.0; }

private:
  double m_dPeriod = 1.0;
  double m_dTime = 0.0;
};

// A vibration: a sine of the frequency whose amplitude is drawn anew each cycle from the shared
// randomizer between half and the whole of the amplitude.
class CShake
{
public:
  void init(double amplitude, double frequency);
  void simulate(double dt);
  double getValue() const { return m_dValue; }

  // As a vibration term: terms add their amplitudes, the frequency weighted by amplitude.
  void set(double amplitude, double frequency)
  {
    m_dAmplitude = amplitude;
    m_dFrequency = frequency;
  }
  double getAmplitude() const { return m_dAmplitude; }
  double getFrequency() const { return m_dFrequency; }
  void multiplyAmplitude(double factor) { m_dAmplitude *= factor; }
  void multiplyFrequency(double factor) { m_dFrequency *= factor; }
  void reset() { init(0.0, 0.0); }
  CShake& operator+=(const CShake& other);

private:
  double m_dAmplitude = 0.0;
  double m_dFrequency = 0.0;
  double m_dCycleAmplitude = 0.0;
  double m_dPhase = 0.0;
  double m_dValue = 0.0;
};

// A shake as a force-feedback device takes it: the value is renewed only once per update period.
class CFFB_Shake
{
public:
  void init(double amplitude, double frequency, double updatePeriod);
  void simulate(double dt);
  double getValue() const { return m_dValue; }

  // A device takes a shake in steps: the amplitude rounded to amplitudeStep, the frequency to
  // frequencyStep and at least minFrequency while there is an amplitude.
  static void quantize(CShake& shake, double amplitudeStep, double frequencyStep, double minFrequency);
  // Takes the shake as the device's; amplitudes below minAmplitude are none. False for a shake
  // that is not a number (the device keeps its last one).
  bool update(const CShake& shake, double minAmplitude);
  double getAmplitude() const { return m_dAmplitude; }
  double getFrequency() const { return m_dFrequency; }

private:
  double m_dAmplitude = 0.0;
  double m_dFrequency = 0.0;
  CShake m_Shake;
  CTimer m_Update;
  double m_dValue = 0.0;
};
} // namespace TVK
