#pragma once
// What the reflection context needs of the simulation that owns its object: the four functions
// that every scripted object offers reach the world through it. The simulation thread
// implements it; a context without a host (device prototypes, tools) answers alone.
#include <cstdint>

namespace SimulationSystem
{
class IExpHost
{
public:
  // "IsKalvex": the dedicated server, or a simulation without a local player.
  virtual bool isKalvexHost() const = 0;
  virtual void postControlValue(std::int32_t controlId, float value, float secondValue) = 0;
  virtual void setControlValue(std::int32_t controlId, float value) = 0;
  // Texts of "AppendText"; the server discards them.
  virtual void outputText(const char* text) {}

protected:
  ~IExpHost() = default;
};
} // namespace SimulationSystem
