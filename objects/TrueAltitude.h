#pragma once
// What a store asks of the aircraft that carries it: its height above the ground under it. The
// aircraft implements it; the stores find it by a cast of their carrier.

namespace SimulationSystem
{
class ITrueAltitude
{
public:
  virtual float getTrueAltitude() const = 0;

protected:
  ~ITrueAltitude() = default;
};
} // namespace SimulationSystem
