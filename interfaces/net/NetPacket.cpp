/*
 * Moves packet content to the heap when it outgrows the packet, reads it back in order and names
 * its sender.
 */
#include "interfaces/net/NetPacket.h"

#include <cstring>

CNetPacket::CNetPacket(const SNetPacketHeader& header, const std::uint8_t* payload, std::size_t size)
  : m_Header(header), m_pData(payload), m_uSize(std::uint32_t(size))
{
}

bool CNetPacket::addToHeap(std::size_t size, const void* bytes)
{
  if (m_uSize + size > NET_MAX_PACKET)
    return false;
  // The first spill takes the bytes held in place along.
  if (m_pData != m_Heap.data())
    m_Heap.assign(m_pData, m_pData + m_uSize);
  auto* p = static_cast<const std::uint8_t*>(bytes);
  m_Heap.insert(m_Heap.end(), p, p + size);
  // The insert may have moved the heap's storage, so the pointer is taken again.
  m_pData = m_Heap.data();
  m_uSize = std::uint32_t(m_Heap.size());
  return true;
}

bool CNetPacket::take(int size, void* out)
{
  // With 10 bytes of content and 8 read, a take of 3 fails and the read position stays at 8.
  if (size < 0 || std::size_t(size) > m_uSize - m_uRead)
    return false;
  if (size)
    std::memcpy(out, m_pData + m_uRead, std::size_t(size));
  m_uRead += std::uint32_t(size);
  return true;
}

int CNetPacket::sender() const
{
  if (m_Header.getMode() == NETMODE_MESSAGE)
    return int(m_Header.getSerial() & NET_INDEX_MASK);
  return int(m_Header.getIndex());
}
