#pragma once
// Little-endian fields of track payloads: appended to a memory stream, and read back from bytes
// that came from a file and so are checked against what is left before each field.
#include "interfaces/common/MemStream.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace SimulationSystem
{
static_assert(std::endian::native == std::endian::little, "track fields are stored as the host lays them out");

template <class T>
void putField(CMemStream& stream, T value)
{
  static_assert(std::is_trivially_copyable_v<T>);
  stream.Write(&value, std::int32_t(sizeof(T)));
}

// A text as a uint8 length n, then n bytes and, with terminated, its zero.
void putText(CMemStream& stream, const char* text, std::size_t length, bool terminated);

class CTrackReader
{
public:
  CTrackReader() = default;
  CTrackReader(const void* data, std::int32_t size)
    : m_pData(static_cast<const std::uint8_t*>(data)), m_iSize(size < 0 ? 0 : size)
  {
  }

  std::int32_t left() const { return m_bFailed ? 0 : m_iSize - m_iPos; }
  bool failed() const { return m_bFailed; }
  bool atEnd() const { return left() == 0; }
  const std::uint8_t* here() const { return m_pData + m_iPos; }

  // False (and failed from then on) when fewer than n bytes are left.
  bool bytes(void* out, std::int32_t n)
  {
    if (!take(n))
      return false;
    if (n > 0)
      std::memcpy(out, m_pData + m_iPos - n, std::size_t(n));
    return true;
  }
  bool skip(std::int32_t n) { return take(n); }
  template <class T>
  bool get(T& value)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return bytes(&value, std::int32_t(sizeof(T)));
  }
  // A text of putText into a field of size bytes; fails when it does not fit with its zero or
  // a stored terminator is not zero.
  bool text(char* field, std::size_t size, bool terminated);
  // Marks the data as broken: a value outside its field.
  bool fail()
  {
    m_bFailed = true;
    return false;
  }

private:
  bool take(std::int32_t n)
  {
    if (m_bFailed || n < 0 || n > m_iSize - m_iPos)
      return fail();
    m_iPos += n;
    return true;
  }

  const std::uint8_t* m_pData = nullptr;
  std::int32_t m_iSize = 0;
  std::int32_t m_iPos = 0;
  bool m_bFailed = false;
};
} // namespace SimulationSystem
