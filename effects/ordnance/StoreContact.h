#pragma once
// What a full-object store learns of a contact that ends or changes its flight.
#include "objects/WorldState.h"

#include <vector>

namespace SimulationSystem
{
class CPhysicsBody;

// The world's grid of bodies, as a store asks it for those around a point.
class IBodyGrid
{
public:
  // Appends the bodies of the grid cells around the world point (x, z).
  virtual void collectBodiesNear(double x, double z, std::vector<CPhysicsBody*>& out) const = 0;

protected:
  ~IBodyGrid() = default;
};

struct SStoreContact
{
  Vec3d m_Point{};
  // Out of the surface hit.
  Vec3f m_Normal{0.0f, 1.0f, 0.0f};
  // The body hit; null for the ground, the water or the store's own end of flight.
  CPhysicsBody* m_pBody = nullptr;
  // The world's grid when the world reports the contact; null from the store's own step.
  const IBodyGrid* m_pGrid = nullptr;
};
} // namespace SimulationSystem
