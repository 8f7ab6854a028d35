#pragma once
// Name keys of the collision code: 64-bit FNV-1a of the name's bytes.
#include "interfaces/common/CRC.h"

#include <cstdint>
#include <string>

namespace Collision
{
constexpr std::uint64_t EMPTY_NAME_KEY = 0xcbf29ce484222325ull;
// Animation key of the empty name: the object's own animation.
constexpr std::uint32_t DEFAULT_ANIMATION_KEY = 0x84222325u;

inline std::uint64_t nameKey(const std::string& name)
{
  return CCRC::calcFNV1aHash64(name.data(), name.size());
}
} // namespace Collision
