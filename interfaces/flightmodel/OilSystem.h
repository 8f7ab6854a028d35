#pragma once
// An engine's oil: quantity (kg), leak, temperature (kelvin) and the oil radiator's shutter.
#include "interfaces/flightmodel/EngineFluidSystem.h"

namespace TVK
{
class COilSystem : public CEngineFluidSystem
{
public:
  static constexpr double NOMINAL_TEMPERATURE = 343.15;
  static constexpr double MAX_TEMPERATURE = 378.15;
  static constexpr double NOMINAL_RISE = 55.0;
  static constexpr double TIME_CONSTANT = 60.0;

  explicit COilSystem(double capacity)
    : CEngineFluidSystem({capacity, NOMINAL_TEMPERATURE, MAX_TEMPERATURE, NOMINAL_RISE, TIME_CONSTANT})
  {
  }

  double getOil() const { return getQuantity(); }
  double getOilLeak() const { return getLeak(); }
  // What leaks out past the engine (kg/s): the leak while oil is left.
  double getOilLeakFromEngine() const { return getQuantity() > 0.0 ? getLeak() : 0.0; }
  double getOilTemperature() const { return getTemperature(); }
  // The flag is accepted for the callers' sake (they pass false) and changes nothing.
  void hitHole(double leak, bool) { CEngineFluidSystem::hitHole(leak); }
};
} // namespace TVK
