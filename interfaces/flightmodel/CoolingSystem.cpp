#include "interfaces/flightmodel/CoolingSystem.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
constexpr double SEA_LEVEL_BOILING = 373.15;
constexpr double SEA_LEVEL_PRESSURE = 101325.0;
// Water's gas constant over its heat of vaporisation, 1/K (Clausius-Clapeyron).
constexpr double R_OVER_L = 8.314 / 40650.0;
// The steam is full this far above the boiling point.
constexpr double STEAM_SPAN = 10.0;
} // namespace

CCoolingSystem::CCoolingSystem(double capacity)
  : CEngineFluidSystem({capacity, NOMINAL_TEMPERATURE, calcBoilingPoint(SEA_LEVEL_PRESSURE), NOMINAL_RISE, TIME_CONSTANT})
{
}

double CCoolingSystem::calcBoilingPoint(double airPressure)
{
  const double p = std::max(airPressure, 0.0) + SYSTEM_OVERPRESSURE;
  return 1.0 / (1.0 / SEA_LEVEL_BOILING - R_OVER_L * std::log(p / SEA_LEVEL_PRESSURE));
}

double CCoolingSystem::getBoilingTemperatureCorrectionCoefficient() const
{
  return m_Spec.m_dMaxTemperature / calcBoilingPoint(SEA_LEVEL_PRESSURE);
}

void CCoolingSystem::simulateFluid(const SEngineAir& air, double dt)
{
  m_Spec.m_dMaxTemperature = calcBoilingPoint(air.m_dPressure);
  m_dSteam = m_dQuantity > 0.0 ? std::clamp((m_dTemperature - m_Spec.m_dMaxTemperature) / STEAM_SPAN, 0.0, 1.0) : 0.0;
  drain(m_dSteam * BOIL_OFF_RATE * dt);
}
} // namespace TVK
