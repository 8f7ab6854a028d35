#pragma once
// The 15-bit generator the projectile reader draws its two-value spreads from: the process's own,
// as for every object while it is built.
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
