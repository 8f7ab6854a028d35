/*
 * Keeps a growable byte array with one position shared by reading and writing. Write, Read and
 * Seek move that position, while SetData and Close put it back to the start. The position stays
 * between zero and the data size, which the copying code relies on.
 */
#include "interfaces/common/MemStream.h"

#include <algorithm>
#include <cstring>

std::int32_t CMemStream::Write(const void* data, std::int32_t count)
{
  if (!data || count <= 0)
    return 0;
  // What lies before the end is overwritten, the rest appended: a growing stream's bytes are
  // copied once, not zeroed first.
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // With 10 bytes and position 8, writing 5 overwrites 2 and appends 3. A position past the end
  // would make this unsigned subtraction wrap.
  const std::size_t over = std::min(m_Data.size() - std::size_t(m_iPos), std::size_t(count));
  if (over)
    std::memcpy(m_Data.data() + m_iPos, bytes, over);
  m_Data.insert(m_Data.end(), bytes + over, bytes + count);
  m_iPos += count;
  return count;
}

std::int32_t CMemStream::Read(void* data, std::int32_t count)
{
  if (!data || count <= 0 || m_iPos >= GetSize())
    return 0;
  std::int32_t n = std::min(count, GetSize() - m_iPos);
  std::memcpy(data, m_Data.data() + m_iPos, std::size_t(n));
  m_iPos += n;
  return n;
}

std::int32_t CMemStream::Seek(std::int32_t offset, bool grow, int origin)
{
  // The sum is formed in 64 bits so a large offset cannot overflow before clamping.
  std::int64_t base = origin == SEEK_CUR ? m_iPos : origin == SEEK_END ? GetSize() : 0;
  std::int64_t target = std::max<std::int64_t>(0, base + offset);
  if (target > GetSize())
  {
    if (grow)
      m_Data.resize(std::size_t(target), 0);
    else
      target = GetSize();
  }
  m_iPos = std::int32_t(target);
  return m_iPos;
}

void CMemStream::SetData(const void* data, std::int32_t count)
{
  m_Data.clear();
  if (data && count > 0)
    m_Data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + count);
  m_iPos = 0;
}

void CMemStream::Close(bool freeMemory)
{
  m_Data.clear();
  if (freeMemory)
    m_Data.shrink_to_fit();
  m_iPos = 0;
}
