#pragma once
// The seed whose first value of the C run-time generator is value: the step run backwards from
// the state value << 16.
#include "platform/CrtRandom.h"

#include <cstdint>

namespace PlatformTest
{
constexpr std::uint32_t inverseOfMultiplier()
{
  std::uint32_t inverse = 214013u;
  for (int i = 0; i < 5; ++i)
    inverse *= 2u - 214013u * inverse;
  return inverse;
}

constexpr std::uint32_t seedGiving(int value)
{
  return ((std::uint32_t(value) << 16) - 2531011u) * inverseOfMultiplier();
}
} // namespace PlatformTest
