#include "app/downloader/FileServerSocket.h"

#include "platform/WinTime.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

std::uint32_t nr_Socket::readLe32(const std::uint8_t* at)
{
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
         std::uint32_t(at[3]) << 24;
}

void nr_Socket::writeLe32(std::uint8_t* at, std::uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    at[i] = std::uint8_t(value >> (8 * i));
}

nr_Socket::nr_Socket(int handle, bool open)
  : m_bOpen(open), m_iHandle(handle), m_uLastActive(GetTickCount())
{
}

void nr_Socket::touch()
{
  m_uLastActive.store(GetTickCount(), std::memory_order_relaxed);
}

nr_Socket::~nr_Socket()
{
  if (m_iHandle != -1)
    ::close(m_iHandle);
}

bool nr_Socket::sendAll(const void* bytes, std::uint32_t n)
{
  const char* at = static_cast<const char*>(bytes);
  while (n > 0 && isOpen())
  {
    ssize_t sent = ::send(m_iHandle, at, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent <= 0)
    {
      close();
      return false;
    }
    touch();
    at += sent;
    n -= std::uint32_t(sent);
  }
  return isOpen();
}

int nr_Socket::sendSome(const void* bytes, std::size_t n)
{
  if (!isOpen())
    return -1;
  ssize_t sent;
  do
    sent = ::send(m_iHandle, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  while (sent < 0 && errno == EINTR);
  if (sent > 0)
    touch();
  if (sent >= 0)
    return int(sent);
  if (errno == EAGAIN || errno == EWOULDBLOCK)
    return 0;
  close();
  return -1;
}

bool nr_Socket::receiveAll(void* buffer, std::uint32_t n, bool closeAtEnd)
{
  char* at = static_cast<char*>(buffer);
  while (n > 0 && isOpen())
  {
    ssize_t got = ::recv(m_iHandle, at, n, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 || (got == 0 && closeAtEnd))
    {
      close();
      return false;
    }
    if (got == 0)
      return false;
    touch();
    at += got;
    n -= std::uint32_t(got);
  }
  return isOpen();
}

bool nr_Socket::isOpen() const
{
  return m_bOpen.load(std::memory_order_acquire);
}

void nr_Socket::close()
{
  m_bOpen.store(false, std::memory_order_release);
  if (m_iHandle != -1)
    ::close(m_iHandle);
  m_iHandle = -1;
}

bool nr_Socket::readHeader(std::uint8_t (&header)[HEADER_SIZE])
{
  return receiveAll(header, HEADER_SIZE, true);
}

bool nr_Socket::readText(std::uint32_t n, std::string& text)
{
  text.clear();
  while (n > 0)
  {
    std::uint32_t piece = std::min(n, PIECE_SIZE);
    std::size_t at = text.size();
    text.resize(at + piece);
    if (!receiveAll(text.data() + at, piece, true))
      return false;
    n -= piece;
  }
  return true;
}

bool nr_Socket::discard(std::uint32_t n)
{
  std::string dropped;
  while (n > 0)
  {
    std::uint32_t piece = std::min(n, PIECE_SIZE);
    if (!readText(piece, dropped))
      return false;
    n -= piece;
  }
  return true;
}

bool nr_Socket::sendHeader(std::int32_t type, std::int32_t size, std::uint32_t id, std::int32_t status)
{
  std::uint8_t header[HEADER_SIZE];
  writeLe32(header, std::uint32_t(type));
  writeLe32(header + 4, std::uint32_t(size));
  writeLe32(header + 8, id);
  writeLe32(header + 12, std::uint32_t(status));
  return sendAll(header, HEADER_SIZE);
}

nr_ServerSocket::nr_ServerSocket()
  : nr_Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP), false)
{
}

bool nr_ServerSocket::listenOn(int port, int backlog)
{
  if (m_iHandle == -1)
    m_iHandle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (m_iHandle == -1)
    return false;
  // A restart must not wait for the old connections' TIME_WAIT to pass.
  int reuse = 1;
  ::setsockopt(m_iHandle, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(std::uint16_t(port));
  if (::bind(m_iHandle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(m_iHandle, backlog) != 0)
    return false;
  m_bOpen.store(true, std::memory_order_release);
  return true;
}

int nr_ServerSocket::acceptConnection(std::uint32_t& peer)
{
  int handle;
  sockaddr_in address{};
  do
  {
    socklen_t length = sizeof(address);
    handle = ::accept4(m_iHandle, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  } while (handle == -1 && errno == EINTR && isOpen());
  peer = address.sin_addr.s_addr;
  return handle;
}

bool nr_ServerSocket::waitPending(int milliseconds) const
{
  pollfd pending{m_iHandle, POLLIN, 0};
  return ::poll(&pending, 1, milliseconds) > 0;
}

void nr_ServerSocket::interrupt()
{
  m_bOpen.store(false, std::memory_order_release);
  if (m_iHandle != -1)
    ::shutdown(m_iHandle, SHUT_RDWR);
}

int nr_ServerSocket::port() const
{
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  if (!isOpen() || ::getsockname(m_iHandle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 0;
  return ntohs(address.sin_port);
}

nr_ClientSocket::nr_ClientSocket(int handle, std::uint32_t peer)
  : nr_Socket(handle, true), m_uPeer(peer)
{
  timeval timeout{TIMEOUT_MS / 1000, (TIMEOUT_MS % 1000) * 1000};
  ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  ::setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  // Pieces are far below the loopback segment size: Nagle would hold each one for an ack.
  int noDelay = 1;
  ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
}

std::string nr_ClientSocket::peerText() const
{
  char text[INET_ADDRSTRLEN] = {};
  in_addr address{m_uPeer};
  ::inet_ntop(AF_INET, &address, text, sizeof(text));
  return text;
}

void nr_ClientSocket::setPartial(bool partial, std::uint32_t now)
{
  if (partial && !m_bPartial)
    m_uPartialSince = now;
  m_bPartial = partial;
}

void nr_ClientSocket::startDiscard(std::uint32_t n, std::uint32_t now)
{
  m_uDiscardLeft = n;
  m_uPartialSince = now;
}

std::uint32_t nr_ClientSocket::available() const
{
  int bytes = 0;
  if (m_iHandle == -1 || ::ioctl(m_iHandle, FIONREAD, &bytes) != 0 || bytes < 0)
    return 0;
  return std::uint32_t(bytes);
}

bool nr_ClientSocket::peekHeader(std::uint8_t (&header)[HEADER_SIZE]) const
{
  if (m_iHandle == -1)
    return false;
  ssize_t got = ::recv(m_iHandle, header, HEADER_SIZE, MSG_PEEK | MSG_DONTWAIT);
  return got == HEADER_SIZE;
}
