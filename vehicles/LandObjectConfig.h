#pragma once
// The configuration keys of a ground unit and the state of its burning, smoke and destruction.
#include <cstddef>
#include <cstdint>
#include <string>

class CFGREADER;

namespace SimulationSystem
{
struct SLandObjectConfig
{
  // Texts keep at most this many characters.
  static constexpr std::size_t MAX_TEXT = 119;

  float m_fCriticalWaterLevel = 1.0f;
  float m_fCriticalHeigthLevel = 4.0f;
  float m_fDivingSpeed = 0.3f;
  std::string m_sOnDropLandScript;
  std::string m_sOnDropWaterScript;
  std::string m_sExplosionScript;
  std::uint8_t m_UseDistortions = 1;
  float m_fMinFiringHealth = 0.0f;
  float m_fFireEffectTime = 100.0f;
  std::int32_t m_iDestructArg = 281;
  std::int32_t m_iFiringArg = 60100;
  std::int32_t m_iSmokeArgTotalNum = 1;
  std::int32_t m_iSmokeArgBase = 60000;
  float m_fSmokeStartHealth = 0.6f;
  float m_fMass = 1e15f;
  std::uint8_t m_IsExplosive = 1;
  std::uint8_t m_IsFiring = 1;
  std::uint8_t m_FreezeOnDestroy = 0;

  // Every key from the block; a missing one gives its default.
  void read(const CFGREADER& block);
};

struct SLandEffects
{
  float m_fFireTimer = 0.0f;
  float m_fFireLevel = 0.0f;
  float m_fSmokeLevel = 0.0f;
  float m_fDestructValue = 0.0f;
  std::int32_t m_iSmokeArg = 0;
  std::uint8_t m_ExplosionPending = 0;
  std::uint8_t m_DestroyHandled = 0;
  std::uint8_t m_Destroyed = 0;
  std::uint8_t m_Drowned = 0;
  std::uint8_t m_Frozen = 0;
  std::uint8_t m_FullStatePending = 1;
  float m_fTimeDestroyed = 0.0f;
  std::int32_t m_iInfoCounter = 0;
  float m_fSeasonValue = 0.0f;
};
} // namespace SimulationSystem
