#pragma once
// What an aircraft tells the physiology of the crew figure in it about its seat, its anti-g suit
// system and its breathing. The aircraft answers it; a body without it has none of these.
#include <cstdint>

namespace SimulationSystem
{
class ICrewComfort
{
public:
  // The breathing mode that rules out the straining breath under sustained load.
  static constexpr std::int32_t BREATHING_NO_STRAIN = 2;

  virtual bool isAntiGSuitSupported() const = 0;
  // Radians the seat back leans from upright.
  virtual float getSeatBackAngle() const = 0;
  // The anti-g suit's pressure.
  virtual double getAntiGSuitPressure() const = 0;
  virtual std::int32_t getBreathingMode() const = 0;

protected:
  ~ICrewComfort() = default;
};
} // namespace SimulationSystem
