#pragma once
// The 15-bit generator every spread of the projectile parameters and the ricochet draws from.
#include "platform/CrtRandom.h"

namespace SimulationSystem
{
constexpr float ORDNANCE_RAND_MAX = float(CRT_RAND_MAX);

// 0 .. 32767.
inline int drawOrdnanceRandom()
{
  return crtRand();
}
} // namespace SimulationSystem
