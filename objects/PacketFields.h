#pragma once
// Fixed-size little-endian fields of object packets, written and read in place.
#include "interfaces/net/NetPacket.h"

#include <bit>
#include <cstddef>
#include <cstdint>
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

// Fields added to an open packet one by one, each a copy of a size known when compiling: a
// staging buffer of small fields read back in wider chunks stalls on every chunk.
class CPacketFieldWriter
{
public:
  explicit CPacketFieldWriter(CNetPacket* packet) : m_pPacket(packet) {}
  template <class T>
  void put(const T& value)
  {
    addField(m_pPacket, value);
  }
  void putBytes(const void* bytes, std::size_t size) { m_pPacket->add(int(size), bytes); }

private:
  CNetPacket* m_pPacket;
};

// Fields written straight into a buffer through a cursor held in a register: no check and no
// stored size per field.
class CFieldCursor
{
public:
  explicit CFieldCursor(std::uint8_t* at) : m_pStart(at), m_pAt(at) {}
  template <class T>
  void put(const T& value)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(m_pAt, &value, sizeof(T));
    m_pAt += sizeof(T);
  }
  int size() const { return int(m_pAt - m_pStart); }

private:
  std::uint8_t* m_pStart;
  std::uint8_t* m_pAt;
};

} // namespace SimulationSystem
