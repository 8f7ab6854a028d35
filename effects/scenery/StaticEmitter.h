#pragma once
// LEAST (waits for the explosion world object, batch debris and static emitter issue): a placed
// effect that holds its position and scale and leaves after its lifetime.
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
class CStaticEmitter : public CPhysicsBody
{
public:
  static constexpr float DEFAULT_LIFETIME = 5.0f;

  CStaticEmitter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;

  void setScale(float scale) { m_fScale = scale; }
  float getScale() const { return m_fScale; }

private:
  float m_fScale = 1.0f;
  float m_fLifeTime = DEFAULT_LIFETIME;
  float m_fAge = 0.0f;
};
} // namespace SimulationSystem
