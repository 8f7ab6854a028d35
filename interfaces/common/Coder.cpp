/*
 * Packs integers into a bit stream and unpacks them, with one bit position serving whichever
 * direction open chose. Writing methods build their bits as one word for appendBits, while read
 * takes the unary part through readBit and the rest through readValue. Reading in writing mode
 * marks the overrun, which stays set until close or the next open. Both sides must use the same k
 * and widths in the same order, since the stream stores neither.
 */
#include "interfaces/common/Coder.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the coder ORs bits into little-endian words");

namespace
{
std::uint64_t lowMask(int width)
{
  return (std::uint64_t(1) << width) - 1;
}
} // namespace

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

// The low width bits of bits (width at most 56, higher bits zero) ORed in as one word at the
// bit position; the buffer keeps at least 8 zero bytes past it for that word.
void CCoder::appendBits(std::uint64_t bits, int width)
{
  const std::size_t first = std::size_t(m_iBitPos >> 3);
  // Doubling is enough because one call advances at most 7 bytes, and resize fills the new bytes
  // with the zeros that the OR below relies on.
  if (first + sizeof(bits) > m_Buffer.size())
    m_Buffer.resize(std::max<std::size_t>(2 * m_Buffer.size(), MIN_BUFFER));
  std::uint64_t word;
  std::memcpy(&word, m_Buffer.data() + first, sizeof(word));
  word |= bits << (m_iBitPos & 7);
  std::memcpy(m_Buffer.data() + first, &word, sizeof(word));
  m_iBitPos += width;
}

bool CCoder::writeBit(bool bit)
{
  if (!m_bWriting)
    return false;
  appendBits(bit, 1);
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
  if (width < 0 || width > 32 || !m_bWriting)
    return false;
  appendBits(value & lowMask(width), width);
  return true;
}

std::uint32_t CCoder::readValue(int width)
{
  // The whole width is checked first, so a failed read leaves the position where it was.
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
  // With k = 2, value 13 has quotient 3 and low bits 01, giving the 6-bit word 010111, which is
  // read from its lowest bit up.
  std::uint32_t quotient = value >> k;
  // The ones, the ending zero and the low bits as one run (at most 24 + 32 bits).
  if (quotient >= std::uint32_t(ESCAPE_ONES))
    appendBits(lowMask(ESCAPE_ONES) | (std::uint64_t(value) << ESCAPE_ONES), ESCAPE_ONES + 32);
  else
    appendBits(lowMask(int(quotient)) | ((value & lowMask(k)) << (quotient + 1)), int(quotient) + 1 + k);
  return true;
}

bool CCoder::read(std::uint32_t& value, int k)
{
  value = 0;
  if (k < 0 || k > 31)
    return false;
  std::uint32_t quotient = 0;
  // An escape has no ending zero, so the count must stop the loop. A false from readBit can also
  // mean overrun, hence the check that follows.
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
  // Maps -3 to 5 and 3 to 6, so small magnitudes of either sign get small quotients.
  return write((bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u), k);
}

bool CCoder::readSigned(std::int32_t& value, int k)
{
  std::uint32_t bits = 0;
  bool ok = read(bits, k);
  value = std::int32_t((bits >> 1) ^ (0u - (bits & 1)));
  return ok;
}
