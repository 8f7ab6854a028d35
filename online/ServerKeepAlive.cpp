#include "online/ServerKeepAlive.h"

#include "base/ThreadBuffer.h"
#include "platform/WinTime.h"

#include <chrono>

namespace InetService
{

CServerKeepAlive::CServerKeepAlive(CThreadBuffer* inetService)
  : CThread("KeepAlive"), m_pInetService(inetService)
{
}

CServerKeepAlive::~CServerKeepAlive()
{
  stopRun();
}

bool CServerKeepAlive::onBeginRun()
{
  m_uLastPost = GetTickCount();
  return true;
}

bool CServerKeepAlive::update()
{
  if (keepAliveDue(GetTickCount(), m_uLastPost))
  {
    m_uLastPost = GetTickCount();
    if (m_pInetService)
      m_pInetService->postMessage(KEEP_ALIVE_INBOX_TYPE, 0, nullptr); // a refused post waits for the next
  }
  const std::uint32_t waited = GetTickCount() - m_uLastPost;
  const std::uint32_t left = waited < KEEP_ALIVE_INTERVAL_MS ? KEEP_ALIVE_INTERVAL_MS - waited : 0;
  std::unique_lock lock(m_WaitLock);
  m_StopWake.wait_for(lock, std::chrono::milliseconds(left), [this] { return isStopRequested(); });
  return true;
}

void CServerKeepAlive::onStopRequested()
{
  // Taken so that the stop cannot fall between the loop's look at it and its wait.
  std::lock_guard lock(m_WaitLock);
  m_StopWake.notify_all();
}

} // namespace InetService
