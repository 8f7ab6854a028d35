#pragma once
// One object packet: written by its owner channel (open, add/insert, close, then
// CNetObject::send), read by a channel handler (take, or data/size for the whole payload).
#include "interfaces/net/NetTypes.h"

#include <cstdint>
#include <cstring>
#include <vector>

class CNetPacket
{
public:
  // Bytes an outgoing packet holds in place; a longer content moves to the heap. Most object
  // packets fit, so writing one touches no memory beyond the packet.
  static constexpr std::size_t INLINE_BYTES = 128;

  CNetPacket() = default;
  // A channel's outgoing packet.
  explicit CNetPacket(const SNetPacketHeader& header) : m_Header(header) {}
  // A received packet; reads the payload in place, which must outlive the packet.
  CNetPacket(const SNetPacketHeader& header, const std::uint8_t* payload, std::size_t size);

  CNetPacket(const CNetPacket&) = delete;
  CNetPacket& operator=(const CNetPacket&) = delete;

  // Starts a new content; the name is accepted for callers and not used.
  void open(const char* = nullptr)
  {
    m_pData = m_Inline;
    m_uSize = 0;
    m_uRead = 0;
    m_bOpen = true;
  }
  // Appends size bytes; false (nothing added) past NET_MAX_PACKET or while not open.
  bool add(int size, const void* bytes)
  {
    if (!m_bOpen || size < 0 || (size && !bytes))
      return false;
    if (m_pData != m_Inline || m_uSize + std::size_t(size) > INLINE_BYTES)
      return addToHeap(std::size_t(size), bytes);
    if (size)
      std::memcpy(m_Inline + m_uSize, bytes, std::size_t(size));
    m_uSize += std::uint32_t(size);
    return true;
  }
  // Appends a whole payload in one call, as add.
  bool insert(int size, const void* bytes) { return add(size, bytes); }
  // Room for size more bytes in place, for a writer that fills them through a cursor and then
  // keeps what it wrote with grow; null when they would not fit in place or the packet is not
  // open (add then takes the bytes).
  std::uint8_t* room(int size)
  {
    if (!m_bOpen || size < 0 || m_pData != m_Inline || m_uSize + std::size_t(size) > INLINE_BYTES)
      return nullptr;
    return m_Inline + m_uSize;
  }
  // Keeps size bytes written at room; size is at most what room was asked for.
  void grow(int size) { m_uSize += std::uint32_t(size); }
  // Ends writing; the content stays until the next open.
  void close()
  {
    m_bOpen = false;
    m_Header.setLength(std::uint16_t(m_uSize));
  }
  bool isOpen() const { return m_bOpen; }

  // Reads the next size bytes; false and nothing read when fewer remain.
  bool take(int size, void* out);
  int remaining() const { return int(m_uSize - m_uRead); }
  void rewind() { m_uRead = 0; }

  // The net index of the peer that sent a received packet: as the hub stamped it on an addressed
  // message, else the owner's.
  int sender() const;

  const std::uint8_t* data() const { return m_pData; }
  int size() const { return int(m_uSize); }
  const SNetPacketHeader& header() const { return m_Header; }
  SNetPacketHeader& header() { return m_Header; }

private:
  bool addToHeap(std::size_t size, const void* bytes);

  // What open, add and send use lies in the first 32 bytes.
  SNetPacketHeader m_Header;
  bool m_bOpen = false;
  const std::uint8_t* m_pData = nullptr;
  std::uint32_t m_uSize = 0;
  std::uint32_t m_uRead = 0;
  std::uint8_t m_Inline[INLINE_BYTES];
  std::vector<std::uint8_t> m_Heap;
};
