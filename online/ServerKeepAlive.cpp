#include "online/ServerKeepAlive.h"

#include "base/ThreadBuffer.h"
#include "platform/WinTime.h"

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
  Sleep(100);
  return true;
}

} // namespace InetService
