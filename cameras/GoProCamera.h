#pragma once
// A camera mount on a controllable vehicle: a bare body that holds the mount's field-of-view
// limits and opens no network channels.
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
class CGoProCamera : public CPhysicsBody
{
public:
  CGoProCamera(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void initNetChannels() override {}

  // Radians.
  float getMinimumFov() const { return m_fMinimumFov; }
  float getMaximumFov() const { return m_fMaximumFov; }

private:
  float m_fMinimumFov = 0.0f;
  float m_fMaximumFov = 0.0f;
};
} // namespace SimulationSystem
