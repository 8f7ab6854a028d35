#pragma once
// Records and limits shared by the network library and its users.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Send target meaning "every other peer".
constexpr std::uint16_t NET_TARGET_ALL = 0xFFFF;
// Net indices are 10 bits: 0 is the hub's own in-process client, 1..1023 remote clients.
constexpr int NET_MAX_INDEX = 1024;
constexpr std::uint32_t NET_INDEX_MASK = 0x3FF;
// Largest payload of one object packet and of one user-command answer.
constexpr std::uint32_t NET_MAX_PACKET = 65000;
constexpr std::uint32_t NET_MAX_BUFFER = 65526;
// Channels an object may register (the world uses 33).
constexpr int NET_MAX_CHANNELS = 64;

// Delivery modes of a channel.
enum ENetMode
{
  NETMODE_FREQUENT = 1, // loss-tolerant, frequent (UDP)
  NETMODE_POSITION = 2, // loss-tolerant, the newest wins (UDP)
  NETMODE_STATE = 3,    // reliable, sent on change; the hub replays the latest to late joiners
  NETMODE_MESSAGE = 4,  // reliable message from any peer to one peer or all, sender stamped
  NETMODE_FREQUENT_ALIAS = 8, // accepted by CNetObject::init as NETMODE_FREQUENT
};

// Description of a hub or client: name, address text, port and opaque extra bytes.
struct SNetInfo
{
  std::string m_sName;
  std::string m_sAddress;
  int m_iPort = 0;
  std::vector<std::uint8_t> m_Data;

  SNetInfo() = default;
  SNetInfo(std::string name, std::string address, int port)
    : m_sName(std::move(name)), m_sAddress(std::move(address)), m_iPort(port)
  {
  }
};

struct SNetPosition
{
  float m_fX = 0;
  float m_fY = 0;
  float m_fZ = 0;
};

// A length-prefixed byte buffer (user-command answers).
struct SNetBuffer
{
  std::uint16_t m_uLength = 0;
  std::uint8_t m_Data[NET_MAX_BUFFER] = {};

  bool assign(const void* data, std::size_t size)
  {
    if (size > NET_MAX_BUFFER)
      return false;
    if (size)
      std::memcpy(m_Data, data, size);
    m_uLength = std::uint16_t(size);
    return true;
  }
};

// Answer of a user command: byte 0 id, byte 1 answered flag (0 = refused or unknown),
// bytes 2-3 data length, data from byte 4.
struct SNetUserCommand
{
  std::uint8_t m_uId = 0;
  std::uint8_t m_uAnswered = 0;
  std::uint16_t m_uLength = 0;
  std::uint8_t m_Data[NET_MAX_BUFFER] = {};
};
static_assert(offsetof(SNetUserCommand, m_uLength) == 2 && offsetof(SNetUserCommand, m_Data) == 4);

// Header of an object packet, 14 bytes on the wire and in memory, little-endian:
//   bytes 0-1   bits 0-9 creator net index, bits 10-12 mode
//   bytes 2-5   bits 16-37 (of the first 8 bytes) creator sequence, bits 38-47 channel slot
//   bytes 6-9   object type id
//   bytes 10-11 payload length
//   bytes 12-13 per-channel send serial (newest-wins ordering); on an addressed message (mode
//               4) the hub writes the sender's net index there
// The GID of the object is sequence << 10 | index; slot is the channel's registration order.
struct SNetPacketHeader
{
  std::uint8_t m_Bytes[14] = {};

  static constexpr std::size_t SIZE = 14;

  static SNetPacketHeader make(std::uint32_t gid, std::uint32_t typeId, int slot, int mode);

  // Inline: every send and every received packet reads them.
  std::uint32_t getIndex() const { return std::uint32_t(bits() & NET_INDEX_MASK); }
  std::uint32_t getSequence() const { return std::uint32_t((bits() >> 16) & 0x3FFFFF); }
  std::uint32_t getGid() const { return (getSequence() << 10) | getIndex(); }
  std::uint32_t getTypeId() const;
  int getSlot() const { return int((bits() >> 38) & 0x3FF); }
  int getMode() const { return int((bits() >> 10) & 7); }
  std::uint16_t getLength() const { return std::uint16_t(m_Bytes[10] | (m_Bytes[11] << 8)); }
  std::uint16_t getSerial() const { return std::uint16_t(m_Bytes[12] | (m_Bytes[13] << 8)); }
  void setLength(std::uint16_t length)
  {
    m_Bytes[10] = std::uint8_t(length);
    m_Bytes[11] = std::uint8_t(length >> 8);
  }
  void setSerial(std::uint16_t serial)
  {
    m_Bytes[12] = std::uint8_t(serial);
    m_Bytes[13] = std::uint8_t(serial >> 8);
  }
  bool operator==(const SNetPacketHeader& other) const
  {
    return std::memcmp(m_Bytes, other.m_Bytes, SIZE) == 0;
  }

private:
  // The first 8 bytes, little-endian.
  std::uint64_t bits() const
  {
    std::uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(&value, m_Bytes, sizeof(value));
    else
      for (int i = 0; i < 8; ++i)
        value |= std::uint64_t(m_Bytes[i]) << (8 * i);
    return value;
  }
};
static_assert(sizeof(SNetPacketHeader) == 14);
