#include "interfaces/common/Coder.h"

bool CCoder::open(const void* data, std::int32_t size)
{
  close();
  if (!data)
  {
    m_bWriting = true;
    return true;
  }
  if (size < 0)
    return false;
  m_pRead = static_cast<const std::uint8_t*>(data);
  m_iReadBits = std::int64_t(size) * 8;
  return true;
}

void CCoder::close()
{
  m_Buffer.clear();
  m_pRead = nullptr;
  m_iReadBits = 0;
  m_iBitPos = 0;
  m_bWriting = false;
  m_bOverrun = false;
}

bool CCoder::writeBit(bool bit)
{
  if (!m_bWriting)
    return false;
  if ((m_iBitPos & 7) == 0)
    m_Buffer.push_back(0);
  if (bit)
    m_Buffer.back() |= std::uint8_t(1u << (m_iBitPos & 7));
  ++m_iBitPos;
  return true;
}

bool CCoder::readBit()
{
  if (m_bWriting || m_iBitPos >= m_iReadBits)
  {
    m_bOverrun = true;
    return false;
  }
  bool bit = (m_pRead[m_iBitPos >> 3] >> (m_iBitPos & 7)) & 1;
  ++m_iBitPos;
  return bit;
}

bool CCoder::writeValue(std::uint32_t value, int width)
{
  if (width < 0 || width > 32)
    return false;
  for (int i = 0; i < width; ++i)
    if (!writeBit((value >> i) & 1))
      return false;
  return true;
}

std::uint32_t CCoder::readValue(int width)
{
  if (width < 0 || width > 32 || m_bWriting || m_iBitPos + width > m_iReadBits)
  {
    m_bOverrun = true;
    return 0;
  }
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i)
    value |= std::uint32_t(readBit()) << i;
  return value;
}

bool CCoder::write(std::uint32_t value, int k)
{
  if (k < 0 || k > 31 || !m_bWriting)
    return false;
  std::uint32_t quotient = value >> k;
  if (quotient >= std::uint32_t(ESCAPE_ONES))
  {
    for (int i = 0; i < ESCAPE_ONES; ++i)
      writeBit(true);
    return writeValue(value, 32);
  }
  for (std::uint32_t i = 0; i < quotient; ++i)
    writeBit(true);
  writeBit(false);
  return writeValue(value, k);
}

bool CCoder::read(std::uint32_t& value, int k)
{
  value = 0;
  if (k < 0 || k > 31)
    return false;
  std::uint32_t quotient = 0;
  while (quotient < std::uint32_t(ESCAPE_ONES) && readBit())
    ++quotient;
  if (m_bOverrun)
    return false;
  value = quotient == std::uint32_t(ESCAPE_ONES) ? readValue(32) : (quotient << k) | readValue(k);
  return !m_bOverrun;
}

bool CCoder::writeSigned(std::int32_t value, int k)
{
  std::uint32_t bits = std::uint32_t(value);
  return write((bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u), k);
}

bool CCoder::readSigned(std::int32_t& value, int k)
{
  std::uint32_t bits = 0;
  bool ok = read(bits, k);
  value = std::int32_t((bits >> 1) ^ (0u - (bits & 1)));
  return ok;
}
