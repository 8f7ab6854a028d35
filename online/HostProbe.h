#pragma once
// Name resolution and ICMP echo probes of the web-service hosts.
#include <array>
#include <cstdint>
#include <string>

namespace InetService
{

// IPv4 address in network byte order: a name (first character a letter) through the resolver,
// anything else as a dotted address; 0 when neither gives one.
std::uint32_t resolveHostAddress(const std::string& host);

constexpr std::size_t ECHO_REQUEST_SIZE = 44;
// Echo request of the raw probe: identifier 1, the sequence, the tick, then the bytes 32..63.
std::array<std::uint8_t, ECHO_REQUEST_SIZE> buildEchoRequest(std::uint16_t sequence, std::uint32_t tick);
// RFC 1071 checksum as stored in the packet's checksum field.
std::uint16_t internetChecksum(const std::uint8_t* bytes, std::size_t count);

class CHostPinger
{
public:
  explicit CHostPinger(std::uint32_t address);

  void setCount(int count) { m_iCount = count; }
  void setTimeout(long seconds, long microseconds);
  // Echo over an ICMP datagram socket where the system allows one, else a raw socket.
  int echoIcmp();
  // Echo over a raw socket (needs the right to open one).
  int echoRaw();
  int replies() const { return m_iReplies; }
  std::uint32_t averageTime() const { return m_uAverage; }

private:
  int finish(int socket, std::uint32_t sum, int replies);

  std::uint32_t m_uAddress;
  int m_iCount = 3;
  int m_iReplies = 0;
  long m_lTimeoutSeconds = 3;
  long m_lTimeoutMicroseconds = 0;
  std::uint32_t m_uAverage = 0;
};

} // namespace InetService
