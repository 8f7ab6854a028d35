#pragma once
// Fixed-size little-endian fields of object packets, written and read in place.
#include "interfaces/net/NetPacket.h"

#include <type_traits>

namespace SimulationSystem
{
template <class T>
bool addField(CNetPacket* packet, const T& value)
{
  static_assert(std::is_trivially_copyable_v<T>);
  return packet->add(int(sizeof(T)), &value);
}

// False (value untouched) when fewer bytes remain.
template <class T>
bool takeField(CNetPacket* packet, T& value)
{
  static_assert(std::is_trivially_copyable_v<T>);
  return packet->take(int(sizeof(T)), &value);
}
} // namespace SimulationSystem
