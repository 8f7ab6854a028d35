#pragma once
// What the mission's radar needs of a far-distance stand-in of a craft: the craft whose radar
// track it follows. The scenery library's distant object answers it; the radar sits above it
// and reaches it only through this interface.
#include <cstdint>

namespace SimulationSystem
{
class IDistantLOD
{
public:
  virtual void linkCraft(std::int32_t craftId) = 0;

protected:
  ~IDistantLOD() = default;
};
} // namespace SimulationSystem
