#pragma once
// A thread's inbox: any thread posts typed records, only the owner reads them.
#include <OpenThreads/Mutex>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

struct SThreadBufferMessage
{
  std::int32_t m_iType = 0;
  const std::uint8_t* m_pBegin = nullptr;
  const std::uint8_t* m_pEnd = nullptr;

  std::size_t size() const { return std::size_t(m_pEnd - m_pBegin); }
  // The value at offset, copied bytewise; false (value untouched) when the payload ends before it.
  template <class T>
  bool read(std::size_t offset, T& value) const
  {
    if (size() < offset || size() - offset < sizeof(T))
      return false;
    std::memcpy(&value, m_pBegin + offset, sizeof(T));
    return true;
  }
  // The text from offset on, ended by its NUL, after limit characters or by the payload's end.
  std::string text(std::size_t offset, std::size_t limit = std::string::npos) const
  {
    if (size() <= offset)
      return std::string();
    const char* begin = reinterpret_cast<const char*>(m_pBegin + offset);
    return std::string(begin, strnlen(begin, std::min(limit, size() - offset)));
  }
};

class CThreadBuffer
{
public:
  explicit CThreadBuffer(std::uint16_t capacity);
  virtual ~CThreadBuffer() = default;

  CThreadBuffer(const CThreadBuffer&) = delete;
  CThreadBuffer& operator=(const CThreadBuffer&) = delete;

  // Record: u16 size (payload + 6), i32 type, payload; little-endian, back to back.
  bool postMessage(std::int32_t type, std::uint32_t length, const void* payload);
  // The next record, or nullptr after swapping in what was posted meanwhile.
  const SThreadBufferMessage* getMessage();
  // A hint for polling loops; taken without the lock.
  bool isEmpty() const;
  // The owner's wait for work: until a record is posted or wake() is called, at most seconds;
  // at once when either happened since the last wait.
  void waitForPost(double seconds);
  // Ends the owner's wait for news that is no record (a command word, a stop request).
  void wake();
  std::string getLastError() const;
  std::uint16_t capacity() const { return m_uCapacity; }

  static constexpr std::uint32_t HEADER_SIZE = 6;

protected:
  // Called after each post; an owner that waits elsewhere (on its sockets) overrides it.
  virtual void onPosted() { wake(); }

private:
  bool storeMessage(std::int32_t type, std::uint32_t length, const void* payload);

  std::uint16_t m_uCapacity;
  std::unique_ptr<std::uint8_t[]> m_pWrite;
  std::unique_ptr<std::uint8_t[]> m_pRead;
  std::string m_sLastError;
  SThreadBufferMessage m_Current;
  mutable OpenThreads::Mutex m_Lock;
  std::uint16_t m_uWriteOffset = 0;
  std::uint16_t m_uReadOffset = 0;
  std::atomic<std::uint16_t> m_uWriteCount{0};
  std::atomic<std::uint16_t> m_uReadRemaining{0};
  std::mutex m_WakeLock;
  std::condition_variable m_Wake;
  bool m_bWoken = false;
};
