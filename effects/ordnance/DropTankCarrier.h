#pragma once
// What a drop tank needs of the aircraft it hangs on: the aircraft's fuel system holds the tank
// while it hangs, so the tank shows that system's effects and passes its hits on to it.
#include "interfaces/flightmodel/Result.h"

#include <cstdint>

namespace TVK
{
class CAeroplane;
class IAtmosphere;
} // namespace TVK

namespace SimulationSystem
{
class IDropTankCarrier
{
public:
  // The intensity of the fuel-system effect with this id; 0 when there is none.
  virtual float getFuelEffectIntensity(std::int32_t effect) const = 0;
  virtual TVK::CAeroplane* getAeroplane() const = 0;
  virtual const TVK::IAtmosphere* getAtmosphere() const = 0;
  virtual const char* getModelName() const = 0;
  virtual double getVulnerable() const = 0;
  // An impulse on a flight-model item at a world point.
  virtual TVK::RESULT addExternalForce(int item, const double point[3], const double impulse[3]) = 0;
  // Counts a blast centre once however many parts it reaches.
  virtual void setLastBlastPoint(const double centre[3]) = 0;
  virtual std::int32_t getBlastHitCounter() const = 0;

  // The aircraft's effect curve (CPlane::FX_animation): an intensity 0..1 shown at a true airspeed
  // (m/s), faint below the switch speed, above it (or always when forced) rising with the speed to
  // its full value at FX_FULL_SPEED. Inputs out of range are reported (the reporter's result) and
  // leave out as it was; 0 otherwise.
  static TVK::RESULT FX_animation(bool forced, double fSwitchTAS, double fTAS, double fIntensity, double& out);
  static constexpr double FX_FULL_SPEED = 250.0;

protected:
  ~IDropTankCarrier() = default;
};
} // namespace SimulationSystem
