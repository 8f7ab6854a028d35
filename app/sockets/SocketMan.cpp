/*
 * Owns the sockets and services them on its own thread, while a second thread accepts connections.
 * Each pass polls the non-listening sockets, moves their bytes and reports connects, timeouts and
 * drops; dropped ones are then unlinked from their listeners. m_SetLock guards the set and is
 * taken before the socket lock. The derived managers supply the Windows socket, clock and sleep,
 * and a limit on how often one address may connect.
 */
#include "app/sockets/SocketMan.h"

#include "app/sockets/ServersThread.h"
#include "app/sockets/WinSocket.h"
#include "platform/WinTime.h"

#include <algorithm>

namespace NetConsoleSpace
{
CSocketMan::CSocketMan()
  : CThread("RconSockets")
{
}

CSocketMan::~CSocketMan()
{
  // Derived managers stop first: the pass calls their now() and sleep().
  deleteAllSockets();
}

void CSocketMan::addListener(CBaseSocket* socket)
{
  if (m_pAcceptThread)
    m_pAcceptThread->addListener(socket);
}

CBaseSocket* CSocketMan::createSocket()
{
  CBaseSocket* socket = newSocket();
  std::lock_guard lock(m_SetLock);
  m_Sockets.emplace(socket, SSocketFlags{});
  return socket;
}

// The caller must hold both the set lock and the socket lock, because this walks the set and the
// child lists.
CBaseSocket* CSocketMan::findParent(CBaseSocket* child) const
{
  for (const auto& entry : m_Sockets)
  {
    const auto& children = entry.first->m_Children;
    if (std::find(children.begin(), children.end(), child) != children.end())
      return entry.first;
  }
  return nullptr;
}

void CSocketMan::detach(CBaseSocket* socket, std::vector<CBaseSocket*>& doomed)
{
  // Erasing first makes a socket already handled, or unknown, end here, so no pointer enters
  // doomed twice. A listener with two connections yields three entries.
  if (m_Sockets.erase(socket) == 0)
    return;
  doomed.push_back(socket);
  for (CBaseSocket* child : socket->m_Children)
    detach(child, doomed);
  socket->m_Children.clear();
}

void CSocketMan::destroySocket(CBaseSocket* socket)
{
  if (!socket)
    return;
  // Done before the set lock is taken: the accept thread creates sockets while holding its own
  // lock, so the opposite order could deadlock.
  if (m_pAcceptThread)
    m_pAcceptThread->removeListener(socket);
  std::vector<CBaseSocket*> doomed;
  {
    std::lock_guard setLock(m_SetLock);
    std::lock_guard socketLock(m_SocketLock);
    // Looks up the pointer value without following it, so a socket that is already gone is simply
    // ignored.
    if (m_Sockets.find(socket) == m_Sockets.end())
      return;
    // A connection leaves its listener's list, so no later pass can hand it out again.
    if (CBaseSocket* parent = findParent(socket))
    {
      auto& siblings = parent->m_Children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), socket), siblings.end());
    }
    detach(socket, doomed);
  }
  // Deletion waits until both locks are released; by now no set or child list refers to these
  // sockets.
  for (CBaseSocket* gone : doomed)
    delete gone;
}

bool CSocketMan::start()
{
  if (isLoopRunning())
    return true;
  if (!startRun())
    return false;
  m_pAcceptThread = std::make_unique<CServersThread>(this);
  // Without an accept thread the manager is of no use, so the service thread already started is
  // stopped again and start leaves nothing running.
  if (!m_pAcceptThread->startRun())
  {
    m_pAcceptThread.reset();
    stopRun();
    return false;
  }
  return true;
}

void CSocketMan::stop()
{
  if (m_pAcceptThread)
  {
    // Stopped while still reachable: its end destroys the spare socket through us.
    m_pAcceptThread->stopRun();
    m_pAcceptThread.reset();
  }
  stopRun();
}

void CSocketMan::closeAllSockets()
{
  std::lock_guard lock(m_SetLock);
  for (auto& entry : m_Sockets)
    entry.first->close();
}

std::size_t CSocketMan::socketCount() const
{
  std::lock_guard lock(m_SetLock);
  return m_Sockets.size();
}

bool CSocketMan::ownsSocket(const CBaseSocket* socket) const
{
  std::lock_guard lock(m_SetLock);
  return m_Sockets.count(const_cast<CBaseSocket*>(socket)) != 0;
}

// Sockets are closed but stay in the set; their memory is freed by destroySocket or by the
// destructor.
bool CSocketMan::onEndRun()
{
  closeAllSockets();
  return true;
}

void CSocketMan::deleteAllSockets()
{
  std::map<CBaseSocket*, SSocketFlags> sockets;
  {
    std::lock_guard lock(m_SetLock);
    sockets.swap(m_Sockets);
  }
  for (auto& entry : sockets)
    delete entry.first;
}

void CSocketMan::serviceSocket(CBaseSocket* socket, SSocketFlags& flags)
{
  socket->pollConnect();
  int state = socket->getState();
  if (state == SS_CONNECTED)
  {
    // The flag makes onConnected fire once, ahead of the first transfer, so its event precedes any
    // data event.
    if (!flags.m_bConnectionReported)
    {
      socket->onConnected();
      flags.m_bConnectionReported = true;
    }
    socket->transfer();
    return;
  }
  if (state == SS_DROPPED)
  {
    // A peer that only stopped sending still gets the replies it is owed.
    socket->flushOutput();
    // Only a connection that was announced gets a disconnect, and clearing the flag keeps later
    // passes from repeating it.
    if (flags.m_bConnectionReported)
    {
      socket->onDisconnected();
      m_Closed.push_back(socket);
      flags.m_bConnectionReported = false;
    }
    return;
  }
  // A deadline of 0 means none was set. The signed difference survives the tick counter's wrap:
  // for a deadline of 0x100, a tick of 0xFFFFFFF0 gives -272 and is still early, while 0x101 gives
  // 1 and has expired.
  if (!flags.m_bTimeoutReported && socket->m_uConnectDeadline != 0 &&
      std::int32_t(now() - socket->m_uConnectDeadline) > 0)
  {
    socket->onConnectTimeout();
    flags.m_bTimeoutReported = true;
  }
}

void CSocketMan::reportClosed()
{
  for (CBaseSocket* socket : m_Closed)
  {
    std::lock_guard lock(m_SocketLock);
    CBaseSocket* parent = findParent(socket);
    // A socket that no listener holds as a child, such as an outgoing connection, has nobody to
    // notify.
    if (!parent)
      continue;
    auto& siblings = parent->m_Children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), socket), siblings.end());
    // The child has left the list but is still in the set, so the pointer in the event stays valid
    // until destroySocket or the manager's end.
    parent->onClientClosed(socket);
  }
}

bool CSocketMan::update()
{
  {
    std::lock_guard lock(m_SetLock);
    for (auto& entry : m_Sockets)
    {
      if (entry.first->isListening())
        continue;
      // Taken per socket, so other threads asking for an address or port wait for one socket's
      // service, not for the whole pass.
      std::lock_guard socketLock(m_SocketLock);
      serviceSocket(entry.first, entry.second);
    }
    reportClosed();
    // Emptied before the set lock is released, so destroySocket cannot delete a socket that this
    // list still names.
    m_Closed.clear();
  }
  sleep(1);
  return true;
}

CWinSocketMan::CWinSocketMan(TTickClock clock)
  : m_Clock(std::move(clock))
{
}

CWinSocketMan::~CWinSocketMan()
{
  stop();
}

CBaseSocket* CWinSocketMan::newSocket()
{
  return new CWinSocket(this);
}

void CWinSocketMan::sleep(std::uint32_t milliseconds)
{
  Sleep(milliseconds);
}

std::uint32_t CWinSocketMan::now()
{
  return m_Clock ? m_Clock() : GetTickCount();
}

CFWWinSocketMan::CFWWinSocketMan(TTickClock clock)
  : CWinSocketMan(std::move(clock))
{
}

CFWWinSocketMan::~CFWWinSocketMan()
{
  stop();
}

// Lets an address in once per window. The first attempt is accepted, the second is refused with
// report true, and further ones are refused silently until the entry expires. A null address is
// refused without a report.
bool CFWWinSocketMan::acceptAddress(const char* address, bool& report)
{
  report = false;
  if (!address)
    return false;
  std::uint32_t tick = now();
  std::lock_guard lock(m_RecentLock);
  for (auto it = m_Recent.begin(); it != m_Recent.end();)
  {
    // Unsigned subtraction gives the right age across a tick wrap. Purging on each call also keeps
    // the map down to recently accepted addresses.
    if (std::uint32_t(tick - it->second.m_uTick) >= RATE_WINDOW_MS)
      it = m_Recent.erase(it);
    else
      ++it;
  }
  // An existing entry is left unchanged by emplace, so the window still counts from the accepted
  // attempt.
  auto [entry, added] = m_Recent.emplace(address, SRecent{tick, false});
  if (added)
    return true;
  // A refused attempt does not renew the entry.
  report = !entry->second.m_bRefusalReported;
  entry->second.m_bRefusalReported = true;
  return false;
}
} // namespace NetConsoleSpace
