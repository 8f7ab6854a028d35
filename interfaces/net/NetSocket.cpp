/*
 * Opens, connects and drives IPv4 sockets, handing out plain descriptors that the caller owns and
 * must close, or -1 on failure. Listening and UDP sockets share one bind path, which reports the
 * port really bound; an outgoing connection takes a resolved address and a time limit. Descriptors
 * opened here are non-blocking and close-on-exec. No state is kept between calls.
 */
#include "interfaces/net/NetSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace NetSocket
{
bool parseAddress(const std::string& text, int defaultPort, std::string& host, int& port)
{
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos)
  {
    host = text;
    port = defaultPort;
    return true;
  }
  host = text.substr(0, colon);
  std::string digits = text.substr(colon + 1);
  // At most five digits keep atoi within int; the range test then turns away 0 and values such as
  // 70000.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::atoi(digits.c_str());
  return port > 0 && port < 65536;
}

bool resolve(const std::string& host, int port, sockaddr_in& out)
{
  std::memset(&out, 0, sizeof(out));
  out.sin_family = AF_INET;
  out.sin_port = htons(std::uint16_t(port));
  if (host.empty() || host == "localhost")
  {
    out.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return true;
  }
  // A dotted address is taken directly; other names go to getaddrinfo, which may block during the
  // lookup.
  if (inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1)
    return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return false;
  // The AF_INET hint makes this cast valid; the address is copied out before the list is freed.
  out.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

namespace
{
int openBound(int type, const std::string& ip, int port, int& boundPort)
{
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(std::uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  // A number past 16 bits would open another port than the one asked for.
  if (port < 0 || port > 65535 || (!ip.empty() && inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1))
  {
    errno = EINVAL;
    return -1;
  }
  int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  int one = 1;
  // Lets a restarted hub listen again while old connections linger in TIME_WAIT; it has to be set
  // before bind.
  if (type == SOCK_STREAM)
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || !setNonBlocking(fd))
  {
    // The caller reports why.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  socklen_t length = sizeof(address);
  // With port 0 the kernel chose the port, so it is read back from the socket.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  boundPort = ntohs(address.sin_port);
  return fd;
}
} // namespace

int listenTcp(const std::string& ip, int port, int& boundPort)
{
  int fd = openBound(SOCK_STREAM, ip, port, boundPort);
  if (fd >= 0 && listen(fd, 128) != 0)
  {
    const int error = errno;
    closeSocket(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int bindUdp(const std::string& ip, int port, int& boundPort)
{
  int fd = openBound(SOCK_DGRAM, ip, port, boundPort);
  if (fd >= 0)
  {
    // Asks for 4 MiB each way to absorb bursts; the kernel may grant less, which is not treated as
    // a failure.
    int size = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  }
  return fd;
}

int connectTcp(const sockaddr_in& to, int timeoutMs, const std::string& bindIp)
{
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Non-blocking before connect, since a blocking connect would not return within timeoutMs.
  if (fd < 0 || !setNonBlocking(fd))
  {
    closeSocket(fd);
    return -1;
  }
  if (!bindIp.empty())
  {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, bindIp.c_str(), &local.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
    {
      closeSocket(fd);
      return -1;
    }
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0)
  {
    if (errno != EINPROGRESS)
    {
      closeSocket(fd);
      return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof(error);
    // A failed connect also wakes the poll, so SO_ERROR decides whether the connection stands.
    if (poll(&p, 1, timeoutMs) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
    {
      closeSocket(fd);
      return -1;
    }
  }
  setNoDelay(fd);
  setKeepAlive(fd);
  return fd;
}

bool setNonBlocking(int fd)
{
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void setNoDelay(int fd)
{
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

void setKeepAlive(int fd)
{
  // Probing starts after 30 idle seconds, then six unanswered probes 5 seconds apart end the
  // connection: 30 + 6 * 5 = 60 seconds.
  int on = 1, idle = 30, interval = 5, count = 6;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle));
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval));
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof(count));
}

bool waitReadable(int fd, int timeoutMs)
{
  pollfd p{fd, POLLIN, 0};
  int result;
  do
    result = poll(&p, 1, timeoutMs);
  while (result < 0 && errno == EINTR);
  return result == 1;
}

// False can come after part of the data has left, so the stream may then stop in the middle of a
// message. The timeout applies to each wait for buffer space.
bool sendAll(int fd, const void* data, std::size_t size, int timeoutMs)
{
  auto* p = static_cast<const char*>(data);
  while (size)
  {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process.
    ssize_t sent = send(fd, p, size, MSG_NOSIGNAL);
    if (sent > 0)
    {
      p += sent;
      size -= std::size_t(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    {
      pollfd w{fd, POLLOUT, 0};
      if (poll(&w, 1, timeoutMs) != 1)
        return false;
      continue;
    }
    return false;
  }
  return true;
}

void closeSocket(int& fd)
{
  if (fd >= 0)
    close(fd);
  // A second call then does nothing, rather than closing a number the system has since reused.
  fd = -1;
}

std::string primaryAddress()
{
  std::string found = "127.0.0.1";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return found;
  for (ifaddrs* it = list; it; it = it->ifa_next)
  {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || (it->ifa_flags & IFF_LOOPBACK))
      continue;
    found = toText(*reinterpret_cast<sockaddr_in*>(it->ifa_addr));
    break;
  }
  freeifaddrs(list);
  return found;
}

std::string toText(const sockaddr_in& address)
{
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
  return text;
}
} // namespace NetSocket
