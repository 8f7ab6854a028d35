#pragma once
// A blocking loopback client of the remote console for tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

namespace ConsoleTest
{
class CClient
{
public:
  CClient() = default;
  ~CClient() { closeNow(); }
  CClient(const CClient&) = delete;
  CClient& operator=(const CClient&) = delete;

  bool connectTo(int port)
  {
    m_iFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
    return ::connect(m_iFd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) == 0;
  }

  bool sendRaw(const std::string& bytes)
  {
    std::size_t done = 0;
    while (done < bytes.size())
    {
      ssize_t n = ::send(m_iFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      done += std::size_t(n);
    }
    return true;
  }

  static std::string frame(const std::string& payload)
  {
    std::string out;
    out += char(payload.size() & 0xFF);
    out += char((payload.size() >> 8) & 0xFF);
    return out + payload;
  }

  // One command line and its zero, framed.
  bool sendCommand(const std::string& line) { return sendRaw(frame(line + std::string(1, '\0'))); }

  // Exactly n bytes, or nothing on end of stream / time-out.
  std::optional<std::string> readExactly(std::size_t n, int timeoutMs = 3000)
  {
    std::string out;
    while (out.size() < n)
    {
      pollfd watch{m_iFd, POLLIN, 0};
      if (::poll(&watch, 1, timeoutMs) <= 0)
        return std::nullopt;
      char buffer[4096];
      ssize_t got = ::recv(m_iFd, buffer, std::min(sizeof(buffer), n - out.size()), 0);
      if (got <= 0)
        return std::nullopt;
      out.append(buffer, std::size_t(got));
    }
    return out;
  }

  // The reply text without its zero; nothing when no whole zero-terminated frame came.
  std::optional<std::string> readReply(int timeoutMs = 3000)
  {
    auto head = readExactly(2, timeoutMs);
    if (!head)
      return std::nullopt;
    std::size_t n = std::uint8_t((*head)[0]) | (std::size_t(std::uint8_t((*head)[1])) << 8);
    auto body = readExactly(n, timeoutMs);
    if (!body || body->empty() || body->back() != '\0')
      return std::nullopt;
    body->pop_back();
    return body;
  }

  std::optional<std::string> command(const std::string& line)
  {
    if (!sendCommand(line))
      return std::nullopt;
    return readReply();
  }

  // True when the server ends the connection (end of stream or reset) within the time.
  bool waitClosed(int timeoutMs = 3000)
  {
    for (;;)
    {
      pollfd watch{m_iFd, POLLIN, 0};
      if (::poll(&watch, 1, timeoutMs) <= 0)
        return false;
      char buffer[4096];
      ssize_t got = ::recv(m_iFd, buffer, sizeof(buffer), 0);
      if (got == 0 || (got < 0 && errno == ECONNRESET))
        return true;
      if (got < 0)
        return false;
    }
  }

  void shutdownSending() { ::shutdown(m_iFd, SHUT_WR); }

  // Closes with a reset instead of an orderly end.
  void reset()
  {
    linger hard{1, 0};
    ::setsockopt(m_iFd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    closeNow();
  }

  void closeNow()
  {
    if (m_iFd >= 0)
      ::close(m_iFd);
    m_iFd = -1;
  }

  int fd() const { return m_iFd; }

private:
  int m_iFd = -1;
};
} // namespace ConsoleTest
