#pragma once
// Out-queue of a thread: records posted by the owner, taken all at once by the reader.
#include <cstdint>
#include <list>
#include <mutex>

struct SStructMessage
{
  std::int32_t m_iSize = 0;
  // Allocated with new[] by the sender (or nullptr); the receiver frees it with freeData().
  std::uint8_t* m_pData = nullptr;
  std::int32_t m_iType = 0;
  std::int32_t m_iParam1 = 0;
  std::int32_t m_iParam2 = 0;

  void freeData()
  {
    delete[] m_pData;
    m_pData = nullptr;
  }
};

using SStructMessageList = std::list<SStructMessage>;

class CThreadBuffer;

class CAsyncMessageQueue
{
public:
  CAsyncMessageQueue() = default;
  ~CAsyncMessageQueue();

  CAsyncMessageQueue(const CAsyncMessageQueue&) = delete;
  CAsyncMessageQueue& operator=(const CAsyncMessageQueue&) = delete;

  // Takes ownership of message.m_pData.
  void PostOutMessage(const SStructMessage& message);
  // Posts a copy of size bytes at data.
  void PostOutMessage(std::int32_t type, const void* data, std::int32_t size, std::int32_t param1 = 0,
                      std::int32_t param2 = 0);
  // Moves every waiting record into out (appended); false when none waited.
  bool PeekOutMessages(SStructMessageList& out);
  std::size_t size() const;
  // The inbox of the thread that reads this queue: each post ends its wait for work. It must
  // outlive the queue's last post.
  void setReader(CThreadBuffer* reader);

  // Frees the payloads of the records and clears the list.
  static void freeMessages(SStructMessageList& messages);

private:
  mutable std::mutex m_Lock;
  SStructMessageList m_Messages;
  CThreadBuffer* m_pReader = nullptr;
};
