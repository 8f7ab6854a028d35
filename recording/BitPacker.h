#pragma once
// Bits appended lowest first into a caller's buffer, a 32-bit word at a time: the layout of the
// bit coder's writes, its Rice codes and their escape included, without a call per field.
#include "interfaces/common/Coder.h"

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the packer stores its words as the coder lays out bytes");

class CBitPacker
{
public:
  // The buffer takes the packed bytes and SLACK more.
  static constexpr std::size_t SLACK = 8;

  explicit CBitPacker(std::uint8_t* out) : m_pOut(out), m_pStart(out) {}

  // The low width bits of bits (width at most 32, the bits above it zero).
  void put(std::uint64_t bits, int width)
  {
    m_uPending |= bits << m_iPending;
    m_iPending += width;
    if (m_iPending >= 32)
    {
      const auto word = std::uint32_t(m_uPending);
      std::memcpy(m_pOut, &word, sizeof(word));
      m_pOut += sizeof(word);
      m_uPending >>= 32;
      m_iPending -= 32;
    }
  }
  void putBit(bool bit) { put(bit, 1); }
  // The bit coder's write of value with parameter k (k at most 31).
  void putRice(std::uint32_t value, int k)
  {
    const std::uint32_t quotient = value >> k;
    if (quotient >= std::uint32_t(CCoder::ESCAPE_ONES))
    {
      put(ones(CCoder::ESCAPE_ONES), CCoder::ESCAPE_ONES);
      put(value, 32);
      return;
    }
    // The ones, their ending zero and the low bits in one word where they fit.
    const int unary = int(quotient) + 1;
    if (unary + k <= 32)
      put(ones(int(quotient)) | (std::uint64_t(value & ones(k)) << unary), unary + k);
    else
    {
      put(ones(int(quotient)), unary);
      put(value & ones(k), k);
    }
  }
  // Stores the last partial word (its unused bits zero); the bits packed in all.
  std::int64_t finish()
  {
    std::memcpy(m_pOut, &m_uPending, sizeof(m_uPending));
    return std::int64_t(m_pOut - m_pStart) * 8 + m_iPending;
  }

  // The low n bits set (n at most 63).
  static std::uint64_t ones(int n) { return (std::uint64_t(1) << n) - 1; }

private:

  std::uint8_t* m_pOut;
  const std::uint8_t* m_pStart;
  std::uint64_t m_uPending = 0;
  int m_iPending = 0;
};
