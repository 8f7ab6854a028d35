/*
 * Packs an object packet's identity into its header and reads the type id back, byte by byte, so
 * the layout is little-endian on any machine.
 */
#include "interfaces/net/NetTypes.h"

namespace
{
std::uint64_t readBits(const std::uint8_t* bytes)
{
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i)
    value |= std::uint64_t(bytes[i]) << (8 * i);
  return value;
}

void writeBits(std::uint8_t* bytes, std::uint64_t value, int bytesCount)
{
  for (int i = 0; i < bytesCount; ++i)
    bytes[i] = std::uint8_t(value >> (8 * i));
}
} // namespace

SNetPacketHeader SNetPacketHeader::make(std::uint32_t gid, std::uint32_t typeId, int slot, int mode)
{
  SNetPacketHeader header;
  std::uint64_t bits = std::uint64_t(gid & NET_INDEX_MASK);
  bits |= std::uint64_t(mode & 7) << 10;
  // Gid 5123 splits into sequence 5 and index 3, as 5 * 1024 + 3.
  bits |= std::uint64_t((gid >> 10) & 0x3FFFFF) << 16;
  bits |= std::uint64_t(slot & 0x3FF) << 38;
  writeBits(header.m_Bytes, bits, 6);
  writeBits(header.m_Bytes + 6, typeId, 4);
  return header;
}

std::uint32_t SNetPacketHeader::getTypeId() const
{
  // This read ends at byte 13, the header's last; the mask drops length and serial.
  return std::uint32_t(readBits(m_Bytes + 6) & 0xFFFFFFFFu);
}

