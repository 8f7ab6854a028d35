#pragma once
// Plain values written to and read from a packet or record buffer as their bytes lie in memory,
// the cursor moved past each one. The caller has checked that the buffer holds them.
#include <cstdint>
#include <cstring>

namespace SimulationSystem::RawBytes
{
template <class T>
void put(std::uint8_t*& at, T value)
{
  std::memcpy(at, &value, sizeof(T));
  at += sizeof(T);
}

template <class T>
T get(const std::uint8_t*& at)
{
  T value;
  std::memcpy(&value, at, sizeof(T));
  at += sizeof(T);
  return value;
}
} // namespace SimulationSystem::RawBytes
