#pragma once
// Controllers of a physics-platform vehicle's crew member: the player's, which registers the
// controls that the platform reads by control id itself, and the platform AI, which as yet has no
// behaviour of its own.
#include "vehicles/PlatformController.h"

namespace SimulationSystem
{
class CPlatformInputController : public CPlatformController
{
public:
  CPlatformInputController(std::int32_t gid, IObjectWorld* world) : CPlatformController(gid, world) {}

  // Unregisters every name it registered but "BC_EJECT".
  bool deinit() override;
  void registerControls() override;
};

class CPlatformAI : public CPlatformController
{
public:
  CPlatformAI(std::int32_t gid, IObjectWorld* world) : CPlatformController(gid, world) {}
};
} // namespace SimulationSystem
