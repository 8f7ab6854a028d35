/*
 * Runs the accept loop of a socket manager. Each pass offers a spare, already created socket to
 * each listener in turn; a successful accept turns the spare into a connected child of that
 * listener, and a new spare takes its place. m_Lock guards the listener list and the spare, and is
 * taken before the manager's locks.
 */
#include "app/sockets/ServersThread.h"

#include "app/sockets/BaseSocket.h"
#include "app/sockets/SocketMan.h"

#include <algorithm>

namespace NetConsoleSpace
{
CServersThread::CServersThread(CSocketMan* manager)
  : CThread("RconAccept")
  , m_pManager(manager)
{
}

CServersThread::~CServersThread()
{
  stopRun();
}

void CServersThread::removeListener(CBaseSocket* socket)
{
  std::lock_guard lock(m_Lock);
  m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), socket), m_Listeners.end());
}

void CServersThread::addListener(CBaseSocket* socket)
{
  std::lock_guard lock(m_Lock);
  if (std::find(m_Listeners.begin(), m_Listeners.end(), socket) == m_Listeners.end())
    m_Listeners.push_back(socket);
}

bool CServersThread::update()
{
  {
    std::lock_guard lock(m_Lock);
    for (CBaseSocket* listener : m_Listeners)
    {
      if (!m_pSpare)
        m_pSpare = m_pManager->createSocket();
      bool accepted = false;
      {
        // Peer address, state and parent link change under one lock, so the manager's pass never
        // services a half-prepared connection.
        std::lock_guard socketLock(m_pManager->socketLock());
        char address[ADDRESS_SIZE] = {};
        int port = 0;
        accepted = listener->accept(*m_pSpare, address, sizeof(address), port);
        if (accepted)
        {
          m_pSpare->setPeer(address, port);
          m_pSpare->setState(SS_CONNECTED);
          listener->m_Children.push_back(m_pSpare);
          listener->onClientAccepted(m_pSpare);
        }
      }
      // The next spare is made outside the socket lock: making it takes the set lock.
      if (accepted)
        m_pSpare = m_pManager->createSocket();
    }
  }
  m_pManager->sleep(10);
  return true;
}

bool CServersThread::onBeginRun()
{
  setSchedulePriority(OpenThreads::Thread::THREAD_PRIORITY_MIN);
  std::lock_guard lock(m_Lock);
  if (!m_pSpare)
    m_pSpare = m_pManager->createSocket();
  return true;
}

bool CServersThread::onEndRun()
{
  CBaseSocket* spare = nullptr;
  {
    // The spare is only taken out under the lock: destroySocket calls removeListener, which locks
    // m_Lock again and would deadlock if it were still held.
    std::lock_guard lock(m_Lock);
    std::swap(spare, m_pSpare);
  }
  m_pManager->destroySocket(spare);
  return true;
}
} // namespace NetConsoleSpace
