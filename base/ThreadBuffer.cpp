/*
 * Passes messages between threads through two equal byte buffers. Posting threads append records
 * to the write buffer under m_Lock, while the reading thread walks the read buffer without it and
 * swaps the two once its own is used up. A separate flag and condition variable let a thread sleep
 * until wake() is called.
 */
#include "base/ThreadBuffer.h"

#include <OpenThreads/ScopedLock>

#include <chrono>
#include <cstring>
#include <new>

namespace
{
// Lowest byte first: 0x0102 in 2 bytes is stored as 02 01, whatever the machine's byte order.
void writeLe(std::uint8_t* at, std::uint32_t value, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    at[i] = std::uint8_t(value >> (8 * i));
}

std::uint32_t readLe(const std::uint8_t* at, int bytes)
{
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= std::uint32_t(at[i]) << (8 * i);
  return value;
}
} // namespace

CThreadBuffer::CThreadBuffer(std::uint16_t capacity)
  : m_uCapacity(capacity)
{
  m_pWrite.reset(new (std::nothrow) std::uint8_t[capacity]);
  m_pRead.reset(new (std::nothrow) std::uint8_t[capacity]);
  if (!m_pWrite || !m_pRead)
  {
    m_pWrite.reset();
    m_pRead.reset();
    m_uCapacity = 0; // every post is refused: nothing fits
    m_sLastError = "Can`t create buffer!";
  }
}

bool CThreadBuffer::postMessage(std::int32_t type, std::uint32_t length, const void* payload)
{
  if (!storeMessage(type, length, payload))
    return false;
  // Runs after storeMessage() has released m_Lock, so the hook does not hold up other posters.
  onPosted();
  return true;
}

bool CThreadBuffer::storeMessage(std::int32_t type, std::uint32_t length, const void* payload)
{
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_Lock);
  // Summed in 64 bits, since a length near the 32-bit limit would wrap and seem to fit. Passing
  // this check also keeps the record size within its 2-byte field.
  if (std::uint64_t(length) + HEADER_SIZE > std::uint64_t(m_uCapacity - m_uWriteOffset))
  {
    m_sLastError = "Can`t insert message [" + std::to_string(type) + "], exceeded buffer deptht [" +
                   std::to_string(length) + "]!";
    return false;
  }
  std::uint8_t* record = m_pWrite.get() + m_uWriteOffset;
  writeLe(record, length + HEADER_SIZE, 2);
  writeLe(record + 2, std::uint32_t(type), 4);
  if (length)
    std::memcpy(record + HEADER_SIZE, payload, length);
  m_uWriteOffset = std::uint16_t(m_uWriteOffset + length + HEADER_SIZE);
  m_uWriteCount.store(std::uint16_t(m_uWriteCount.load(std::memory_order_relaxed) + 1),
                      std::memory_order_release);
  return true;
}

// Meant for one reading thread, as the read position is not locked. Null ends a batch and does not
// mean nothing is waiting: after two posts to a new buffer the first call swaps and returns null,
// and the next two return the messages in order. The result is overwritten by the next call, and
// its payload lies in a buffer that goes back to the posters at the swap.
const SThreadBufferMessage* CThreadBuffer::getMessage()
{
  std::uint16_t remaining = m_uReadRemaining.load(std::memory_order_relaxed);
  if (remaining > 0)
  {
    m_uReadRemaining.store(std::uint16_t(remaining - 1), std::memory_order_relaxed);
    const std::uint8_t* record = m_pRead.get() + m_uReadOffset;
    std::uint16_t size = std::uint16_t(readLe(record, 2));
    m_Current.m_iType = std::int32_t(readLe(record + 2, 4));
    m_Current.m_pBegin = record + HEADER_SIZE;
    m_Current.m_pEnd = record + size;
    m_uReadOffset = std::uint16_t(m_uReadOffset + size);
    return &m_Current;
  }
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_Lock);
  std::swap(m_pWrite, m_pRead);
  m_uReadRemaining.store(m_uWriteCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
  m_uReadOffset = 0;
  m_uWriteCount.store(0, std::memory_order_relaxed);
  m_uWriteOffset = 0;
  return nullptr;
}

bool CThreadBuffer::isEmpty() const
{
  // Read without the lock, so a post may land right after the answer.
  return m_uWriteCount.load(std::memory_order_acquire) == 0 &&
         m_uReadRemaining.load(std::memory_order_relaxed) == 0;
}

void CThreadBuffer::waitForPost(double seconds)
{
  std::unique_lock lock(m_WakeLock);
  // The flag remembers a wake() that came before the wait, and several such calls count as one.
  // With seconds at 0 or below it is only cleared.
  if (!m_bWoken && seconds > 0)
    m_Wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_bWoken; });
  m_bWoken = false;
}

void CThreadBuffer::wake()
{
  {
    // Setting the flag under the lock keeps a wake from slipping between the waiter's test and its
    // sleep.
    std::lock_guard lock(m_WakeLock);
    m_bWoken = true;
  }
  m_Wake.notify_one();
}

std::string CThreadBuffer::getLastError() const
{
  // storeMessage() may be rewriting the string, so it is copied under the same lock.
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_Lock);
  return m_sLastError;
}
