#pragma once
// Fixed-size little-endian fields of object packets, written and read in place.
#include "interfaces/net/NetPacket.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace SimulationSystem
{
static_assert(std::endian::native == std::endian::little, "fields are copied as they lie in memory");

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
// Fields gathered on the stack and added to a packet in one call: a packet grows by one copy
// instead of one per field.
template <std::size_t CAPACITY>
class TFieldBuffer
{
public:
  template <class T>
  void put(const T& value)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    putBytes(&value, sizeof(T));
  }
  // Bytes beyond the capacity are not taken.
  void putBytes(const void* bytes, std::size_t size)
  {
    if (size > CAPACITY - m_uSize)
      return;
    std::memcpy(m_Bytes + m_uSize, bytes, size);
    m_uSize += size;
  }
  bool addTo(CNetPacket* packet) const { return packet->add(int(m_uSize), m_Bytes); }

private:
  std::uint8_t m_Bytes[CAPACITY];
  std::size_t m_uSize = 0;
};
} // namespace SimulationSystem
