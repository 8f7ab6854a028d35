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
  bits |= std::uint64_t((gid >> 10) & 0x3FFFFF) << 16;
  bits |= std::uint64_t(slot & 0x3FF) << 38;
  writeBits(header.m_Bytes, bits, 6);
  writeBits(header.m_Bytes + 6, typeId, 4);
  return header;
}

std::uint32_t SNetPacketHeader::getIndex() const
{
  return std::uint32_t(readBits(m_Bytes) & NET_INDEX_MASK);
}

std::uint32_t SNetPacketHeader::getSequence() const
{
  return std::uint32_t((readBits(m_Bytes) >> 16) & 0x3FFFFF);
}

std::uint32_t SNetPacketHeader::getTypeId() const
{
  return std::uint32_t(readBits(m_Bytes + 6) & 0xFFFFFFFFu);
}

int SNetPacketHeader::getSlot() const
{
  return int((readBits(m_Bytes) >> 38) & 0x3FF);
}

int SNetPacketHeader::getMode() const
{
  return int((readBits(m_Bytes) >> 10) & 7);
}

std::uint16_t SNetPacketHeader::getLength() const
{
  return std::uint16_t(m_Bytes[10] | (m_Bytes[11] << 8));
}

std::uint16_t SNetPacketHeader::getSerial() const
{
  return std::uint16_t(m_Bytes[12] | (m_Bytes[13] << 8));
}

void SNetPacketHeader::setLength(std::uint16_t length)
{
  writeBits(m_Bytes + 10, length, 2);
}

void SNetPacketHeader::setSerial(std::uint16_t serial)
{
  writeBits(m_Bytes + 12, serial, 2);
}
