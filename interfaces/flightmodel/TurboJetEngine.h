#pragma once
// A turbojet: its thrust is the rated thrust times the density ratio and the rpm's share of the
// span from idle (thrust grows with the square of the rpm), the rpm following the throttle through
// the type's time constant. Opening the throttle fast at low rpm stalls the compressor for a
// while: the thrust halves and the stall bangs at its period.
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/JetEngineParameters.h"

namespace TVK
{
class CTurboJetEngine : public CEngine
{
public:
  // The compressor stalls when the throttle opens faster than this (per second) below the rpm share.
  static constexpr double STALL_THROTTLE_RATE = 1.0;
  static constexpr double STALL_RPM_SHARE = 0.6;
  static constexpr double STALL_TIME = 2.0;
  // The bangs of a stall come at this period, seconds.
  static constexpr double STALL_PERIOD = 0.5;
  // Thrust per kg/s of air, N s/kg.
  static constexpr double SPECIFIC_THRUST = 600.0;
  static constexpr double EXHAUST_TEMPERATURE_IDLE = 600.0;
  static constexpr double EXHAUST_TEMPERATURE_RISE = 400.0;

  explicit CTurboJetEngine(const SEngineData& data);

  const CTurboJetEngineParameters& getParameters() const { return m_Parameters; }
  // Seconds between the stall's bangs, 0 without a stall.
  double getTurboJetEngineStallPeriod() const { return m_dStallTime > 0.0 ? STALL_PERIOD : 0.0; }
  bool isTurboJetEngineStallSound() const { return m_dStallTime > 0.0; }
  double getEngineTemperature() const override { return m_dExhaustTemperature; }

  void place(bool running, bool warm, const SEngineAir& air) override;
  double calcThrust(double airspeed, double density) const override;
  double calcSteadyThrust(double throttle, double airspeed, double density) const override;

private:
  void simulateEngine(const SEngineAir& air, double dt) override;
  double getPowerShare() const override;
  double calcTargetRPM(double throttle) const;
  // 0..1 of the rated thrust at the rpm.
  double calcThrustShare(double rpm) const;

  CTurboJetEngineParameters m_Parameters;
  double m_dLastThrottle = 0.0;
  double m_dStallTime = 0.0;
  double m_dExhaustTemperature = 288.15;
  double m_dDensity = 1.225;
};
} // namespace TVK
