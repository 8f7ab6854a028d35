#pragma once
// A drivable platform moved by its rigid state, with its hatch and its gun-gas compartment.
// LEAST (waits for the physics platform's device base, device graph, client lists and
// indicators): no devices; its step runs the rigid body, the hatch and the gas, and a sound
// trigger only records its index.
#include "vehicles/PlatformHatch.h"
#include "vehicles/PlatformPoisoningProvider.h"
#include "vehicles/SolidControlled.h"

#include <vector>

namespace SimulationSystem
{
class CPhysPlatform : public CSolidControlled, public CPlatformHatch, public CPlatformPoisoningProvider
{
public:
  CPhysPlatform(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;
  virtual void playSound(int index);

  const std::vector<int>& getPlayedSounds() const { return m_PlayedSounds; }

private:
  std::vector<int> m_PlayedSounds;
};
} // namespace SimulationSystem
