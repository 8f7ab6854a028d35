#pragma once
// One object packet: written by its owner channel (open, add/insert, close, then
// CNetObject::send), read by a channel handler (take, or data/size for the whole payload).
#include "interfaces/net/NetTypes.h"

#include <cstdint>
#include <vector>

class CNetPacket
{
public:
  CNetPacket() = default;
  // A channel's outgoing packet.
  explicit CNetPacket(const SNetPacketHeader& header) : m_Header(header) {}
  // A received packet; reads the payload in place, which must outlive the packet.
  CNetPacket(const SNetPacketHeader& header, const std::uint8_t* payload, std::size_t size);

  CNetPacket(const CNetPacket&) = delete;
  CNetPacket& operator=(const CNetPacket&) = delete;

  // Starts a new content; the name is accepted for callers and not used.
  void open(const char* name = nullptr);
  // Appends size bytes; false (nothing added) past NET_MAX_PACKET or while not open.
  bool add(int size, const void* bytes);
  // Appends a whole payload in one call, as add.
  bool insert(int size, const void* bytes) { return add(size, bytes); }
  // Ends writing; the content stays until the next open.
  void close();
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
  SNetPacketHeader m_Header;
  std::vector<std::uint8_t> m_Buffer;
  const std::uint8_t* m_pData = nullptr;
  std::size_t m_uSize = 0;
  std::size_t m_uRead = 0;
  bool m_bOpen = false;
};
