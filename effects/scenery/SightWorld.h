#pragma once
// What searchlights and spotters need of the world above the object core: how well one body sees
// another, the mission's season, the radio and the mission's list of spotters. The simulation
// installs its services; without them a searchlight sees nothing and a spotter says nothing.
#include <array>
#include <cstdint>

namespace SimulationSystem
{
class CPhysicsBody;
class IObjectWorld;

class ISightWorld
{
public:
  // 1 within 100 m; 0 when the sky hides the target; else its night visibility (the light, or at
  // night the count of the lit beams on it).
  virtual float getTargetVisibility(IObjectWorld* world, CPhysicsBody* observer, CPhysicsBody* target) = 0;
  // Whether the sky's visibility between the two bodies is below a quarter.
  virtual bool isSkyOccluded(IObjectWorld* world, CPhysicsBody* observer, CPhysicsBody* target) = 0;
  // The mission's season factor (0 without a mission).
  virtual float getSeasonFactor(IObjectWorld* world) = 0;
  // A radio template from the speaker to the recipient with the vector, to every room, at once.
  virtual void sendRadio(IObjectWorld* world, const char* name, std::int32_t speaker, std::int32_t recipient,
                         const std::array<double, 4>& vector) = 0;
  // The mission learns a spotter and its carrier; nothing without a mission.
  virtual void registerSpotter(IObjectWorld* world, std::int32_t carrier, std::int32_t spotter) = 0;

protected:
  ~ISightWorld() = default;
};

void setSightWorld(ISightWorld* services);
// Null until the simulation installed its services.
ISightWorld* getSightWorld();
} // namespace SimulationSystem
