/*
 * Hands message records from posting threads to one reader under a single lock, passing the duty
 * to free each payload along with the record.
 */
#include "interfaces/common/AsyncMessageQueue.h"

#include "base/ThreadBuffer.h"

#include <cstring>

CAsyncMessageQueue::~CAsyncMessageQueue()
{
  freeMessages(m_Messages);
}

void CAsyncMessageQueue::PostOutMessage(const SStructMessage& message)
{
  std::lock_guard lock(m_Lock);
  m_Messages.push_back(message);
  // Woken under the lock, so setReader cannot swap the reader between the check and the call.
  if (m_pReader)
    m_pReader->wake();
}

void CAsyncMessageQueue::PostOutMessage(std::int32_t type, const void* data, std::int32_t size,
                                        std::int32_t param1, std::int32_t param2)
{
  SStructMessage message;
  message.m_iType = type;
  message.m_iParam1 = param1;
  message.m_iParam2 = param2;
  // Null data or a size of zero or less still posts a record, with no payload and size 0.
  if (data && size > 0)
  {
    message.m_iSize = size;
    message.m_pData = new std::uint8_t[std::size_t(size)];
    std::memcpy(message.m_pData, data, std::size_t(size));
  }
  PostOutMessage(message);
}

bool CAsyncMessageQueue::PeekOutMessages(SStructMessageList& out)
{
  std::lock_guard lock(m_Lock);
  if (m_Messages.empty())
    return false;
  // Relinks the nodes without copying, so each payload pointer stays in one list only.
  out.splice(out.end(), m_Messages);
  return true;
}

void CAsyncMessageQueue::setReader(CThreadBuffer* reader)
{
  std::lock_guard lock(m_Lock);
  m_pReader = reader;
}

std::size_t CAsyncMessageQueue::size() const
{
  std::lock_guard lock(m_Lock);
  return m_Messages.size();
}

void CAsyncMessageQueue::freeMessages(SStructMessageList& messages)
{
  for (SStructMessage& message : messages)
    message.freeData();
  messages.clear();
}
