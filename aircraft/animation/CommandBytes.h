#pragma once
// Four byte slots of a command word replaced at once, each rounded as withCommandByte and
// withCockpitSlot round a byte: all four are worked out side by side and a mask picks, which costs
// less than a branch per slot.
#include "objects/ArgumentWord.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SimulationSystem
{
// The bits of a word's bytes in a mask of four slots.
inline constexpr std::uint32_t BYTE_SLOT_MASKS[16] = {
  0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
  0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};

// The four slots rounded: a NaN or −0 limits to 0 either way, and the products and sums are the
// same single-precision operations.
inline std::uint32_t roundedBytes(const float (&values)[4])
{
#if defined(__SSE2__)
  const __m128 limited = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(values), _mm_setzero_ps()), _mm_set1_ps(1.0f));
  const __m128i rounded = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(limited, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
  const __m128i words = _mm_packs_epi32(rounded, rounded);
  return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
  std::uint32_t bytes = 0;
  for (int slot = 0; slot < 4; ++slot)
    bytes |= withCommandByte(0u, slot, values[slot]);
  return bytes;
#endif
}

// The word with the byte slots in the mask replaced by the values.
inline std::uint32_t withBytes(std::uint32_t word, const float (&values)[4], unsigned mask)
{
  const std::uint32_t picked = BYTE_SLOT_MASKS[mask & 0xF];
  return (word & ~picked) | (roundedBytes(values) & picked);
}
} // namespace SimulationSystem
