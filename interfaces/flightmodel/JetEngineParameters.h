#pragma once
// What a jet engine's air does: the mass it swallows and the speed of its exhaust along the axis.
namespace TVK
{
class CJetEngineParameters
{
public:
  // kg a second.
  double getAirConsumption() const { return m_dAirConsumption; }
  // m/s along the engine's axis, behind it.
  double getAirFlowSpeed() const { return m_dAirFlowSpeed; }
  void set(double airConsumption, double airFlowSpeed)
  {
    m_dAirConsumption = airConsumption;
    m_dAirFlowSpeed = airFlowSpeed;
  }

private:
  double m_dAirConsumption = 0.0;
  double m_dAirFlowSpeed = 0.0;
};

using CTurboJetEngineParameters = CJetEngineParameters;
using CPulseJetEngineParameters = CJetEngineParameters;
} // namespace TVK
