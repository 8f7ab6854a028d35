#pragma once
// What an aircraft fragment still lets die away, as one number for the tests that watch it fade.
#include "effects/batch/FragmentExterior.h"

namespace TestSupport
{
// The summed intensity of every effect channel of the record.
inline double summedIntensity(const SimulationSystem::SFragmentEffects& effects)
{
  double sum = 0.0;
  for (const auto& engine : effects.m_Engines)
    sum += engine.m_Smoke.m_dIntensity + engine.m_Effect.m_dIntensity;
  for (const auto& row : effects.m_ItemEffects)
    for (const auto& effect : row)
      sum += effect.m_Channel.m_dIntensity;
  for (const auto& fx : effects.m_FX)
    sum += fx.m_First.m_dIntensity + fx.m_Second.m_dIntensity;
  for (const auto& [argument, extra] : effects.m_Extra)
    sum += extra.m_Channel.m_dIntensity;
  return sum;
}
} // namespace TestSupport
