#pragma once
// The controller base of a physics-platform vehicle's crew member, common to the player's input
// controller and the platform AI: 349 control slots, which the platform reads by control id.
#include "objects/Controller.h"

namespace SimulationSystem
{
class CPlatformController : public CController
{
public:
  CPlatformController(std::int32_t gid, IObjectWorld* world) : CController(gid, world) {}
  // Succeeds whatever the configuration read gave.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // The platform AI registers nothing.
  void registerControls() override {}
};
} // namespace SimulationSystem
