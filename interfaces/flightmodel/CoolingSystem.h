#pragma once
// A liquid-cooled engine's water: quantity (kg), leak, temperature (kelvin), the radiator's
// shutter, and steam once the water boils (the boiling point falls with the air's pressure).
#include "interfaces/flightmodel/EngineFluidSystem.h"

namespace TVK
{
class CCoolingSystem : public CEngineFluidSystem
{
public:
  static constexpr double NOMINAL_TEMPERATURE = 363.15;
  static constexpr double NOMINAL_RISE = 75.0;
  static constexpr double TIME_CONSTANT = 30.0;
  // The header tank keeps the water this much above the air's pressure.
  static constexpr double SYSTEM_OVERPRESSURE = 30000.0;
  // Boiling water leaves through the vent at up to this much a second.
  static constexpr double BOIL_OFF_RATE = 0.1;

  explicit CCoolingSystem(double capacity);

  double getWater() const { return getQuantity(); }
  double getWaterLeak() const { return getLeak(); }
  double getWaterTemperature() const { return getTemperature(); }
  // 0 .. 1: how hard the water boils.
  double getSteam() const { return m_dSteam; }
  // Kelvin, at the air's pressure.
  static double calcBoilingPoint(double airPressure);
  // The boiling point at the present air over the one at sea level (kelvin over kelvin).
  double getBoilingTemperatureCorrectionCoefficient() const;

private:
  void simulateFluid(const SEngineAir& air, double dt) override;

  double m_dSteam = 0.0;
};
} // namespace TVK
