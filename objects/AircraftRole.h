#pragma once
#include <cstdint>

// What a spotter asks of an aircraft: the class its description gives it (1 and 2 fighters, 3 and 4
// bombers, 5 and 6 reconnaissance, 7 attack, 8 transport, 0 none). The aircraft implements it; the
// spotter finds it by a cast of the body.

namespace SimulationSystem
{
class IAircraftRole
{
public:
  virtual std::int32_t getPriorityType() const = 0;

protected:
  ~IAircraftRole() = default;
};
} // namespace SimulationSystem
