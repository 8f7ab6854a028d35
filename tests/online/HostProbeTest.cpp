/*
 * Checks the host probes: turning host texts into addresses, laying out ICMP echo requests, and
 * timing echoes and TCP connects. Everything is aimed at the loopback address, so no outside
 * network is needed. The echo test depends on the right to open raw sockets and skips itself
 * without it, while the port test makes its own open and closed port.
 */
#include "online/HostProbe.h"
#include "online/WebServiceClient.h"
#include "platform/WinTime.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

using namespace InetService;

namespace
{

std::uint32_t dotted(const char* text)
{
  return ::inet_addr(text);
}

bool canOpenRawSocket()
{
  int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (fd < 0)
    return false;
  ::close(fd);
  return true;
}

// A listening loopback socket on a free port, and a port nobody listens on.
struct SLoopbackPorts
{
  int m_iListener = -1;
  int m_iOpenPort = 0;
  int m_iClosedPort = 0;

  // The listener still holds its port while the probe socket is bound, so the two ports differ.
  SLoopbackPorts()
  {
    m_iListener = ::socket(AF_INET, SOCK_STREAM, 0);
    m_iOpenPort = bindLoopback(m_iListener);
    ::listen(m_iListener, 4);
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    m_iClosedPort = bindLoopback(probe);
    ::close(probe); // bound, never listened to, then released
  }
  ~SLoopbackPorts() { ::close(m_iListener); }

  // The port is left at zero, which lets the kernel pick a free one; getsockname then reads back
  // which one it was.
  static int bindLoopback(int fd)
  {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }
};

} // namespace

TEST(HostProbeTest, ResolvesHostTexts)
{
  EXPECT_EQ(resolveHostAddress("10.0.0.1"), dotted("10.0.0.1"));
  EXPECT_EQ(resolveHostAddress("localhost"), dotted("127.0.0.1"));
  // inet_addr returns this same value for an error, so the broadcast address needs telling apart
  // from malformed text, which must give 0.
  EXPECT_EQ(resolveHostAddress("255.255.255.255"), dotted("255.255.255.255"));
  for (const char* malformed : {"10.0.0.256", "1.2.3.x", "", "10.0.0.1 junk"})
    EXPECT_EQ(resolveHostAddress(malformed), 0u) << malformed;
}

TEST(HostProbeTest, EchoRequestLayout)
{
  auto packet = buildEchoRequest(1, 0x11223344);
  EXPECT_EQ(packet[0], 8);
  EXPECT_EQ(packet[1], 0);
  // Identifier, sequence and tick are stored low byte first.
  const std::uint8_t idAndSequence[] = {0x01, 0x00, 0x01, 0x00};
  EXPECT_EQ(std::memcmp(&packet[4], idAndSequence, 4), 0);
  const std::uint8_t tick[] = {0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(std::memcmp(&packet[8], tick, 4), 0);
  for (std::size_t i = 12; i < ECHO_REQUEST_SIZE; ++i)
    EXPECT_EQ(packet[i], 32 + i - 12) << i;
  // Summing a packet that already holds its checksum gives 0. The next check makes sure that the
  // checksum field was filled at all.
  EXPECT_EQ(internetChecksum(packet.data(), packet.size()), 0);
  EXPECT_NE(packet[2] | packet[3], 0);
  // RFC 1071's example words.
  const std::uint8_t sample[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  // The words 0001, f203, f4f5 and f6f7 add up to 2ddf0; folding the carry in gives ddf2.
  EXPECT_EQ(internetChecksum(sample, sizeof(sample)), std::uint16_t(~0xddf2));
}

TEST(HostProbeTest, EchoesOnLoopback)
{
  // Address 0 gets no echoes, and the average over no replies is 0. These checks need no raw
  // socket, so they come before the skip.
  CHostPinger none(0);
  EXPECT_EQ(none.echoRaw(), 0);
  EXPECT_EQ(none.averageTime(), 0u);
  if (!canOpenRawSocket())
    GTEST_SKIP() << "raw ICMP sockets need CAP_NET_RAW";
  CHostPinger raw(dotted("127.0.0.1"));
  raw.setTimeout(1, 0);
  EXPECT_EQ(raw.echoRaw(), 3);
  EXPECT_EQ(raw.replies(), 3);
  EXPECT_LT(raw.averageTime(), 1000u);

  CHostPinger icmp(dotted("127.0.0.1"));
  icmp.setCount(2);
  icmp.setTimeout(0, 310000);
  EXPECT_EQ(icmp.echoIcmp(), 2);
}

TEST(HostProbeTest, MeasuresWebPort)
{
  SLoopbackPorts ports;
  // One capture spans both calls, so the expected text also shows that the open port prints
  // nothing.
  testing::internal::CaptureStdout();
  int open = CWebServiceClient::measureWebPort(dotted("127.0.0.1"), ports.m_iOpenPort);
  int closed = CWebServiceClient::measureWebPort(dotted("127.0.0.1"), ports.m_iClosedPort);
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_GE(open, 0);
  EXPECT_EQ(closed, -1);
  EXPECT_EQ(output, "ERROR: checkWebPort() failed to connect to remote host port " +
                      std::to_string(ports.m_iClosedPort) + ".\n");
}
