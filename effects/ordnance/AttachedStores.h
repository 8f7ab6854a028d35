#pragma once
// Every store class an aircraft hangs on its holders.
#include "effects/ordnance/AttachedObject.h"
#include "effects/ordnance/Ballistics.h"
#include "effects/ordnance/ClusterBallistics.h"
#include "effects/ordnance/DropFuelTank.h"
#include "effects/ordnance/Rocket.h"
#include "effects/ordnance/SolidAttachedObject.h"

#include <cstdint>

namespace SimulationSystem
{
// LEAST (waits for the parachutes, bail-out, ejection places, crew ejector and parachuted containers
// issue): no canopy, hook or parachute object; released, the container falls as a plain solid store.
class CParachutedContainer : public CSolidAttachedObject
{
public:
  CParachutedContainer(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  float getAttachLocksValue() const override;
};
} // namespace SimulationSystem
