/*
 * Fills a ground unit's settings from one config block, giving each absent key a default and
 * cutting script names to a fixed length.
 */
#include "vehicles/LandObjectConfig.h"

#include "interfaces/common/CfgReader.h"

namespace SimulationSystem
{
namespace
{
// Longer texts are cut silently to 119 characters, and a missing key gives an empty text, which
// createDropObject treats as nothing to create.
std::string boundedText(const CFGREADER& block, const char* key)
{
  return std::string(block.GetVarString(key, "")).substr(0, SLandObjectConfig::MAX_TEXT);
}
} // namespace

// The defaults repeat the member initialisers in the header, because a unit without a config skips
// this call; change both together.
void SLandObjectConfig::read(const CFGREADER& block)
{
  // Landing force is proportional to this value, so a unit without the key reports a huge impact.
  m_fMass = block.GetVarFloat("Mass", 1e15f);
  m_fMinFiringHealth = block.GetVarFloat("MinFiringHealth", 0.0f);
  m_fDivingSpeed = block.GetVarFloat("DivingSpeed", 0.3f);
  m_fCriticalWaterLevel = block.GetVarFloat("CriticalWaterLevel", 1.0f);
  m_fCriticalHeigthLevel = block.GetVarFloat("CriticalHeigthLevel", 4.0f);
  m_sOnDropLandScript = boundedText(block, "OnDropLandScript");
  m_sOnDropWaterScript = boundedText(block, "OnDropWaterScript");
  m_iDestructArg = block.GetVarInt("DestructArg", 281);
  m_iSmokeArgBase = block.GetVarInt("SmokeArgBase", 60000);
  m_iSmokeArgTotalNum = block.GetVarInt("SmokeArgTotalNum", 1);
  m_fSmokeStartHealth = block.GetVarFloat("SmokeStartHealth", 0.6f);
  m_iFiringArg = block.GetVarInt("FiringArg", 60100);
  m_IsExplosive = block.GetVarBoolean("IsExplosive", true) ? 1 : 0;
  m_IsFiring = block.GetVarBoolean("IsFiring", true) ? 1 : 0;
  m_FreezeOnDestroy = block.GetVarBoolean("FreezeOnDestroy", false) ? 1 : 0;
  m_UseDistortions = block.GetVarBoolean("UseDistortions", true) ? 1 : 0;
  m_fFireEffectTime = block.GetVarFloat("FireEffectTime", 100.0f);
  m_sExplosionScript = boundedText(block, "ExplosionScript");
}
} // namespace SimulationSystem
