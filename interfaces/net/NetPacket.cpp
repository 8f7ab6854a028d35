#include "interfaces/net/NetPacket.h"

#include <cstring>

CNetPacket::CNetPacket(const SNetPacketHeader& header, const std::uint8_t* payload, std::size_t size)
  : m_Header(header), m_pData(payload), m_uSize(size)
{
}

void CNetPacket::open(const char*)
{
  m_Buffer.clear();
  m_pData = nullptr;
  m_uSize = 0;
  m_uRead = 0;
  m_bOpen = true;
}

bool CNetPacket::add(int size, const void* bytes)
{
  if (!m_bOpen || size < 0 || m_Buffer.size() + std::size_t(size) > NET_MAX_PACKET || (size && !bytes))
    return false;
  auto* p = static_cast<const std::uint8_t*>(bytes);
  m_Buffer.insert(m_Buffer.end(), p, p + size);
  m_pData = m_Buffer.data();
  m_uSize = m_Buffer.size();
  return true;
}

void CNetPacket::close()
{
  m_bOpen = false;
  m_pData = m_Buffer.data();
  m_uSize = m_Buffer.size();
  m_Header.setLength(std::uint16_t(m_uSize));
}

bool CNetPacket::take(int size, void* out)
{
  if (size < 0 || std::size_t(size) > m_uSize - m_uRead)
    return false;
  if (size)
    std::memcpy(out, m_pData + m_uRead, std::size_t(size));
  m_uRead += std::size_t(size);
  return true;
}

int CNetPacket::sender() const
{
  if (m_Header.getMode() == NETMODE_MESSAGE)
    return int(m_Header.getSerial() & NET_INDEX_MASK);
  return int(m_Header.getIndex());
}
