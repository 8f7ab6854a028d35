#pragma once
// A pooled light object of the world's batch handlers as hit effects place it, and the placing
// functions. The handlers themselves live with the effects; the damage component, below them,
// reaches this record only.
#include <cstdint>

namespace SimulationSystem
{
class CPhysicsBody;

// One pooled light object of a batch handler, as the effect code places it.
struct SBatchObject
{
  static constexpr std::uint8_t FLAG_EFFECT = 0x02;

  double m_Position[3] = {};
  float m_Velocity[3] = {};
  std::uint8_t m_Flags = 0;
  std::uint8_t m_Launch = 0;
  // Class name of the handler ("CBatchExplosion", "CBatchTrash", "CBatchTrashAnimated", ...).
  const char* m_pHandlerClass = "";
  float m_Direction[3] = {};
  float m_fScale = 1.0f;
  // The body credited with what the object destroys, −1 for none.
  std::int32_t m_iOwner = -1;

  void setMotion(const double position[3], const float velocity[3]);
};

// Places an explosion at the position, facing the direction.
void setupExplosionObject(SBatchObject* object, const float direction[3], const double position[3], float scale,
                          void* reserved);
// The body's velocity at the world point.
void inheritBodyVelocity(const CPhysicsBody* body, const double point[3], SBatchObject* object);
// Direction = the vector plus uniform noise of ±spread per component (the C run-time generator).
void scatterDirection(SBatchObject* object, const float vector[3], float spread);
// Orients the object along the direction.
void spawnOrientedBatchObject(SBatchObject* object, const float direction[3], std::int32_t mode);
} // namespace SimulationSystem
