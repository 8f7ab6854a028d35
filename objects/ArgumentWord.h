#pragma once
// The 32-bit word of one animation argument on the wire: id, 14-bit value, smoothing bits; and a
// command word of four bytes, each a value 0..1 as 0..255.
#include "objects/AnimationVal.h"

#include <algorithm>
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

// The command word of cockpit group id (0..1999) with its slot replaced by the value, limited to
// 0..1: four 8-bit slots below group 1000, two 16-bit slots from it.
inline std::uint32_t withCockpitSlot(std::uint32_t word, std::int32_t id, int part, float value)
{
  value = std::clamp(value, 0.0f, 1.0f);
  if (id >= 1000)
  {
    const int shift = 16 * part;
    return (word & ~(0xFFFFu << shift)) | (std::uint32_t(value * 65535.0f + 0.5f) << shift);
  }
  const int shift = 8 * part;
  return (word & ~(0xFFu << shift)) | (std::uint32_t(value * 255.0f + 0.5f) << shift);
}

// The command word with byte 0..3 replaced by the value, limited to 0..1 and rounded to 0..255.
inline std::uint32_t withCommandByte(std::uint32_t word, int byte, float value)
{
  const int shift = 8 * byte;
  return (word & ~(0xFFu << shift)) | (std::uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f) << shift);
}
} // namespace SimulationSystem
