#include "effects/batch/ProjectileKeys.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/BulletParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr std::size_t PATH_MAX_CHARS = 127;
constexpr const char* EFFECT_KEYS[9] = {"HitDummy", "HitWater", "HitGround", "HitForest", "HitBuilding",
                                        "HitArmor", "HitMetal", "HitMisc",   "Targeting"};
} // namespace

void readDragKeys(TVK::BulletParameters& record, const CFGREADER& config)
{
  record.m_fMkr = config.GetVarFloat("Mkr", 0.73f);
  record.m_fMmax = config.GetVarFloat("Mmax", 1.7f);
  record.m_fCx0 = config.GetVarFloat("Cx_0", 0.194f);
  record.m_fCxMax = config.GetVarFloat("Cx_max", 0.375f);
  record.m_fCx1 = config.GetVarFloat("Cx_1", 0.313f);
  const float radius = config.GetVarFloat("R", 0.00395f);
  record.m_fArea = float(M_PI) * radius * radius;
}

void readPhaseKeys(TVK::BulletParameters& record, const CFGREADER& config)
{
  if (record.m_bNoDirection)
    return;
  record.m_fKPhi = config.GetVarFloat("KPhi", 0.0f);
  record.m_fKPhiAcc = config.GetVarFloat("KPhiAcc", 0.0f);
  const float inertia = config.GetVarFloat("KJ", 1.0f);
  record.m_fInverseKJ = 1.0f / (inertia > 0.0f ? inertia : 1.0f);
}

void readEffectPaths(TVK::BulletParameters& record, const CFGREADER& config)
{
  for (int i = 0; i < 9; ++i)
  {
    const char* text = config.GetVarString(EFFECT_KEYS[i], "");
    const std::size_t count = std::min(std::strlen(text), PATH_MAX_CHARS);
    std::memcpy(record.m_sEffects[i], text, count);
    record.m_sEffects[i][count] = '\0';
  }
}
} // namespace SimulationSystem
