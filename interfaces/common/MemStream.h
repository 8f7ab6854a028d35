#pragma once
// Growable memory stream (stand-in of common.dll's CMemStream).
#include <cstdint>
#include <cstdio>
#include <vector>

class CMemStream
{
public:
  CMemStream() = default;

  // Appends (or overwrites from the position) count bytes, growing the stream; bytes written.
  std::int32_t Write(const void* data, std::int32_t count);
  // Reads up to count bytes from the position; bytes read.
  std::int32_t Read(void* data, std::int32_t count);
  // Moves the position (origin SEEK_SET, SEEK_CUR or SEEK_END). With grow true a position past
  // the end sizes the stream to it (new bytes zero); otherwise it is clamped to the size.
  std::int32_t Seek(std::int32_t offset, bool grow = false, int origin = SEEK_SET);
  std::int32_t GetPosition() const { return m_iPos; }
  std::int32_t GetSize() const { return std::int32_t(m_Data.size()); }
  // The bytes (valid until the next change of size); null when empty.
  std::uint8_t* GetDataPointer() { return m_Data.empty() ? nullptr : m_Data.data(); }
  const std::uint8_t* GetDataPointer() const { return m_Data.empty() ? nullptr : m_Data.data(); }
  // Replaces the content with a copy of count bytes; position 0.
  void SetData(const void* data, std::int32_t count);
  // Empties the stream and sets the position to 0; freeMemory also releases the buffer.
  void Close(bool freeMemory = false);
  bool IsEOF() const { return m_iPos >= GetSize(); }

private:
  std::vector<std::uint8_t> m_Data;
  std::int32_t m_iPos = 0;
};
