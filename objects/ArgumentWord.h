#pragma once
// The 32-bit word of one animation argument on the wire: id, 14-bit value, smoothing bits.
#include "objects/AnimationVal.h"

#include <cstdint>

namespace SimulationSystem
{
// value already limited to 0..1.
inline std::uint32_t packArgumentWord(std::int32_t id, float value, std::uint16_t flags)
{
  std::uint32_t word = (std::uint32_t(id) << 16) | (std::uint32_t(value * 16383.0f) & 0x3FFF);
  if (flags & ANIM_SMOOTH_LINEAR)
    word |= 0x8000;
  else if (flags & ANIM_SMOOTH_CYCLIC)
    word |= 0x4000;
  return word;
}
} // namespace SimulationSystem
