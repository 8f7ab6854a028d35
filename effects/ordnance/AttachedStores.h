#pragma once
// Every store class an aircraft hangs on its holders.
#include "effects/ordnance/AttachedObject.h"
#include "effects/ordnance/DropFuelTank.h"
#include "effects/ordnance/Ballistics.h"
#include "effects/ordnance/ClusterBallistics.h"
#include "effects/ordnance/Rocket.h"

#include <cstdint>

namespace SimulationSystem
{
// LEAST (waits for the parachuted container): these stores fall as point masses under gravity once
// launched, with no canopy or contact of their own.
class CPointMassStore : public CAttachedObject
{
public:
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  Vec3d getWorldPosition() const override;
  Vec3f getVelocity() const override;
  std::int32_t launch(const Vec3d& position, const Vec3d& velocity, const Vec3d& direction, float roll) override;
  std::int32_t setFlightState(const Vec3d& position, const Vec3d& velocity, const Vec3d* direction) override;

protected:
  CPointMassStore(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind);

private:
  bool m_bFlying = false;
  Vec3d m_FreePosition{};
  Vec3f m_FreeVelocity{};
};

class CParachutedContainer : public CPointMassStore
{
public:
  CParachutedContainer(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
};

} // namespace SimulationSystem
