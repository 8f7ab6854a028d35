#pragma once
// A pulse jet: its valves beat at a frequency that follows the throttle; its thrust is the rated
// thrust times the density ratio and the throttle, reached as the beat settles.
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/JetEngineParameters.h"

namespace TVK
{
class CPulseJetEngine : public CEngine
{
public:
  // The beat at full throttle, per minute (47 Hz), and its share at idle.
  static constexpr double FULL_BEAT_RPM = 2820.0;
  static constexpr double IDLE_BEAT_SHARE = 0.6;
  static constexpr double SPECIFIC_THRUST = 400.0;
  static constexpr double EXHAUST_TEMPERATURE = 900.0;

  explicit CPulseJetEngine(const SEngineData& data);

  const CPulseJetEngineParameters& getParameters() const { return m_Parameters; }
  double getEngineTemperature() const override { return m_bRunning ? EXHAUST_TEMPERATURE : m_dAirTemperature; }

  void place(bool running, bool warm, const SEngineAir& air) override;
  double calcThrust(double airspeed, double density) const override;
  double calcSteadyThrust(double throttle, double airspeed, double density) const override;

private:
  void simulateEngine(const SEngineAir& air, double dt) override;
  double getPowerShare() const override { return m_bRunning ? std::max(m_dThrottle, 0.25) : 0.0; }
  double calcTargetRPM(double throttle) const { return FULL_BEAT_RPM * (IDLE_BEAT_SHARE + (1.0 - IDLE_BEAT_SHARE) * throttle); }

  CPulseJetEngineParameters m_Parameters;
  double m_dAirTemperature = 288.15;
};
} // namespace TVK
