/*
 * Implements a non-blocking IPv4 socket for TCP and UDP on top of CBaseSocket. A server calls
 * open, which also binds when it gets an address, and then listen; a client calls open and
 * connect, after which pollConnect finds out whether the connection came up. receive and send move
 * only what the system can take or give at once and turn a lost peer into SS_DROPPED or discarded
 * output. The manager's socket lock must be recursive because open calls bind while holding it.
 */
#include "app/sockets/WinSocket.h"

#include "app/sockets/SocketMan.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace NetConsoleSpace
{
namespace
{
// These errors mean "try again later" and must not count as a lost connection; EINPROGRESS is the
// normal answer to a connect that does not block.
bool isTransient(int error)
{
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == EINPROGRESS;
}

// Empty when address and port make an IPv4 socket address, else why not.
std::string makeAddress(const char* address, int port, sockaddr_in& out)
{
  std::memset(&out, 0, sizeof(out));
  out.sin_family = AF_INET;
  // A port that does not fit 16 bits would silently become another one.
  if (port < 0 || port > 65535)
    return "port " + std::to_string(port) + " is outside 0..65535";
  out.sin_port = htons(std::uint16_t(port));
  if (!address || inet_pton(AF_INET, address, &out.sin_addr) != 1)
    return std::string("'") + (address ? address : "") + "' is not an IPv4 address";
  return {};
}

// Must be called straight after the failed call, since a later one may overwrite errno.
std::string callError(const char* call)
{
  return std::string(call) + ": " + std::strerror(errno);
}
} // namespace

CWinSocket::CWinSocket(CSocketMan* manager)
  : CBaseSocket(manager)
{
}

CWinSocket::~CWinSocket()
{
  if (m_iHandle >= 0)
    ::close(m_iHandle);
}

// True means that the socket exists, not that it is bound: a failed bind is kept in m_bBindFailed
// and m_sError and makes listen return false. A handle from an earlier open is closed first.
bool CWinSocket::open(int port, int type, const char* address)
{
  std::lock_guard lock(m_pManager->socketLock());
  closeHandle();
  m_bBindFailed = false;
  bool stream = type == SOCKET_TYPE_STREAM;
  m_iHandle = ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC,
                       stream ? IPPROTO_TCP : 0);
  if (m_iHandle < 0)
  {
    m_sError = callError("socket");
    return false;
  }
  m_sError.clear();
  CBaseSocket::open(port, type, address);
  // A failed bind shows when the socket is made to listen.
  if (address)
    bind(port, address);
  return true;
}

void CWinSocket::closeHandle()
{
  if (m_iHandle < 0)
    return;
  if (m_iType == SOCKET_TYPE_STREAM && !isListening())
  {
    ::shutdown(m_iHandle, SHUT_WR);
    // Unread input would turn the close into a reset that can destroy the last reply in flight.
    std::uint8_t sink[RECEIVE_CHUNK];
    // Reads at most 64 chunks, so a peer that keeps sending cannot hold up the close while the
    // socket lock is held.
    for (int i = 0; i < 64 && ::recv(m_iHandle, sink, sizeof(sink), MSG_DONTWAIT) > 0; ++i)
    {
    }
  }
  ::close(m_iHandle);
  m_iHandle = -1;
}

void CWinSocket::close()
{
  std::lock_guard lock(m_pManager->socketLock());
  CBaseSocket::close();
  closeHandle();
}

bool CWinSocket::bind(int port, const char* address)
{
  std::lock_guard lock(m_pManager->socketLock());
  CBaseSocket::bind(port, address);
  // Assumed failed until the system call succeeds, so that each early return below leaves listen
  // blocked.
  m_bBindFailed = true;
  sockaddr_in where{};
  if (m_iHandle < 0)
    return false;
  m_sError = makeAddress(address, port, where);
  if (!m_sError.empty())
    return false;
  if (m_iType == SOCKET_TYPE_STREAM)
  {
    // Lets a restarted server take its port again while old TCP connections on it are still in
    // TIME_WAIT.
    int on = 1;
    ::setsockopt(m_iHandle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  }
  if (::bind(m_iHandle, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0)
  {
    m_sError = callError("bind");
    return false;
  }
  m_bBindFailed = false;
  // Port 0 asks the system for a free one; keep the one it chose.
  socklen_t length = sizeof(where);
  if (::getsockname(m_iHandle, reinterpret_cast<sockaddr*>(&where), &length) == 0)
    m_iPort = ntohs(where.sin_port);
  return true;
}

bool CWinSocket::listen(int backlog)
{
  {
    std::lock_guard lock(m_pManager->socketLock());
    // Listening unbound would pick any port on every address.
    if (m_iHandle < 0 || m_bBindFailed)
      return false;
    // A bind that failed earlier has already returned above, and its text stays in m_sError; only
    // a failure of this call replaces it.
    if (::listen(m_iHandle, backlog) != 0)
    {
      m_sError = callError("listen");
      return false;
    }
  }
  // Registered outside the socket lock: the accept thread takes its own lock first.
  return CBaseSocket::listen(backlog);
}

// True means that the attempt has started: a non-blocking connect usually answers EINPROGRESS, and
// pollConnect sees the end of it. The port and address are stored only once the attempt is under
// way.
bool CWinSocket::connect(const char* address, int port, std::uint32_t timeoutMs)
{
  std::lock_guard lock(m_pManager->socketLock());
  sockaddr_in where{};
  if (m_iHandle < 0 || !makeAddress(address, port, where).empty())
    return false;
  if (::connect(m_iHandle, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0 &&
      !isTransient(errno))
    return false;
  m_sAddress = address;
  m_iPort = port;
  return CBaseSocket::connect(address, port, timeoutMs);
}

void CWinSocket::pollConnect()
{
  if (getState() != SS_OPEN || !hasConnectPending() || m_iHandle < 0)
    return;
  pollfd watch{m_iHandle, POLLOUT, 0};
  if (::poll(&watch, 1, 1) <= 0 || !(watch.revents & POLLOUT))
    return;
  // Writable only says that the attempt is over; SO_ERROR holds its result, 0 for a connection.
  // The pending flag is cleared either way, so the outcome is read once.
  int error = 0;
  socklen_t length = sizeof(error);
  bool failed = ::getsockopt(m_iHandle, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0;
  m_bConnectPending = false;
  // A refused attempt stays open: its deadline reports it.
  if (!failed)
    setState(SS_CONNECTED);
}

// Takes one waiting connection and puts its handle into prepared, which must be a CWinSocket. The
// caller's address is filled in before the manager decides, so a refused peer is named too; its
// handle is closed and the result is false.
bool CWinSocket::accept(CBaseSocket& prepared, char* address, std::size_t size, int& port)
{
  if (m_iHandle < 0 || !address || size == 0)
    return false;
  sockaddr_in peer{};
  socklen_t length = sizeof(peer);
  int handle = ::accept4(m_iHandle, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (handle < 0)
    return false;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
  std::strncpy(address, text, size - 1);
  // strncpy leaves no terminator when the text fills the buffer.
  address[size - 1] = '\0';
  port = ntohs(peer.sin_port);
  auto* target = dynamic_cast<CWinSocket*>(&prepared);
  bool report = false;
  if (!target || !m_pManager->acceptAddress(address, report))
  {
    ::close(handle);
    if (report)
      PostOutMessage(SE_CLIENT_REFUSED, address, std::int32_t(std::strlen(address) + 1));
    return false;
  }
  if (target->m_iHandle >= 0)
    ::close(target->m_iHandle);
  target->m_iHandle = handle;
  // Marks the connection as TCP, so that closeHandle later shuts it down and drains it.
  target->m_iType = SOCKET_TYPE_STREAM;
  return true;
}

// Returns 0 both for "nothing yet" and for a lost peer; the state tells them apart. An orderly end
// keeps the queued output, while a real error discards it.
int CWinSocket::receive(void* buffer, int size)
{
  if (m_iHandle < 0 || size <= 0)
    return 0;
  ssize_t got = ::recv(m_iHandle, buffer, std::size_t(size), MSG_DONTWAIT);
  if (got > 0)
    return int(got);
  if (got == 0)
  {
    // The peer stopped sending; it may still read what is owed to it.
    setState(SS_DROPPED);
    return 0;
  }
  if (isTransient(errno))
    return 0;
  discardOutput();
  setState(SS_DROPPED);
  return 0;
}

// Returns how many bytes the system took, which may be fewer than n: if it takes 600 of 1000, the
// other 400 are still the caller's to send. 0 means nothing went out. MSG_NOSIGNAL keeps a closed
// peer from ending the process with SIGPIPE.
int CWinSocket::send(const void* bytes, int n)
{
  if (m_iHandle < 0 || n <= 0)
    return 0;
  ssize_t sent = ::send(m_iHandle, bytes, std::size_t(n), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent > 0)
    return int(sent);
  if (sent < 0 && !isTransient(errno) && errno != ENOBUFS)
    discardOutput(); // the peer is gone: nothing queued can reach it any more
  return 0;
}

std::string CWinSocket::getHostName()
{
  // One byte is held back and stays zero, because a cut name need not be terminated.
  char name[1024] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0)
    return {};
  return name;
}

std::vector<SHostAddress> CWinSocket::resolveHost(const char* name)
{
  std::vector<SHostAddress> found;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = m_iType == SOCKET_TYPE_STREAM ? SOCK_STREAM : SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  if (!name || ::getaddrinfo(name, "80", &hints, &list) != 0)
    return found;
  // The records copy what they need, so the list can be freed after the loop.
  for (addrinfo* at = list; at; at = at->ai_next)
  {
    if (at->ai_family != AF_INET)
      continue;
    SHostAddress record;
    record.m_iFamily = at->ai_family;
    record.m_iSocketType = at->ai_socktype == SOCK_STREAM ? 1 : at->ai_socktype == SOCK_DGRAM ? 2 : 0;
    record.m_iProtocol = at->ai_protocol;
    const auto* where = reinterpret_cast<const sockaddr_in*>(at->ai_addr);
    inet_ntop(AF_INET, &where->sin_addr, record.m_szAddress, sizeof(record.m_szAddress) - 1);
    record.m_uPort = where->sin_port;
    found.push_back(record);
  }
  ::freeaddrinfo(list);
  return found;
}
} // namespace NetConsoleSpace
