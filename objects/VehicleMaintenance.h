#pragma once
// A maintenance provider: a vehicle (or an airfield) that publishes its packed service levels and
// its service radius as two commands of its body, and the search that gives any body the best
// levels offered by friendly providers around it.
#include "base/QuickVector.h"

#include <cstdint>

class CFGREADER;

namespace SimulationSystem
{
class CPhysicsBody;
class IObjectWorld;

class CVehicleMaintenance
{
public:
  static constexpr std::int32_t CMD_RANGE = 20014;
  static constexpr std::int32_t CMD_LEVELS = 20015;
  // Repair, reheal, rearm, refuel and the aircraft's repair.
  static constexpr std::int32_t SERVICE_COUNT = 5;

  virtual ~CVehicleMaintenance() = default;

  void bind(CFGREADER* config, CPhysicsBody* owner);
  // Each value in 1..100 becomes a level 1..15 (values at or below 0 none); the radius is
  // rounded to metres. Published on the owner when bound.
  void setServices(const float* values, std::int32_t count, float radius);
  std::uint32_t getLevels() const { return m_uLevels; }
  std::int32_t getRange() const { return m_iRange; }

private:
  CPhysicsBody* m_pOwner = nullptr;
  std::uint32_t m_uLevels = 0;
  std::int32_t m_iRange = 10;
};

// The level-wise best of the living providers of the body's coalition whose range reaches it,
// among the bodies of the world's grid cells around it; 0 for a null body.
std::uint32_t collectMaintenanceLevels(CPhysicsBody* body);

// The grid belongs to the world above this library: it installs its neighbourhood search.
using BodiesNearSearch = void (*)(IObjectWorld* world, double x, double z, CQuickVector<CPhysicsBody*>& out);
void setBodiesNearSearch(BodiesNearSearch search);
} // namespace SimulationSystem
