#pragma once
// The distinct bullets of a unit's turrets, as the ground AI weighs its targets by them.
#include <string>
#include <vector>

namespace SimulationSystem
{
struct SWeaponKind
{
  float m_fFireInterval = 0.0f;
  float m_fPriorityArmorMin = 0.0f;
  float m_fPriorityArmorMax = 100.0f;
  std::string m_sBulletScript;
  std::string m_sExplosionScript;
};

class CTurretParamProteries
{
public:
  virtual ~CTurretParamProteries() = default;
  // The caller's list becomes a copy of the unit's kinds.
  virtual void getWeaponKinds(std::vector<SWeaponKind>& kinds) = 0;
};
} // namespace SimulationSystem
