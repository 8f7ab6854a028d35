/*
 * Finds out whether an IPv4 host answers ICMP echo requests and how fast on average. A host text
 * is first resolved to an address, then CHostPinger sends numbered requests one at a time and lets
 * awaitReply sift the socket's traffic until the matching reply or the deadline. echoIcmp can do
 * with a datagram socket and keeps the send time itself, while echoRaw insists on a raw socket and
 * reads the send time back from the reply. Runs that reach their end pass through finish, which
 * closes the socket and stores average and count.
 */
#include "online/HostProbe.h"

#include "platform/WinTime.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace InetService
{
namespace
{

constexpr std::uint8_t ICMP_ECHO_REPLY = 0;
constexpr std::uint8_t ICMP_ECHO_REQUEST = 8;
constexpr std::uint16_t ECHO_IDENTIFIER = 1;
constexpr char ICMP_DATA[] = "Data Buffer";
constexpr std::size_t RECEIVE_SIZE = 320;

// An error ends the whole run of attempts, while a timeout costs only the current one.
enum EReplyWait
{
  RW_ERROR = -1,
  RW_TIMEOUT = 0,
  RW_REPLY = 1,
};

// Identifier and sequence are written and read back low byte first; the host returns them
// unchanged, so only the agreement between these two helpers matters.
void putLittle16(std::uint8_t* at, std::uint16_t value)
{
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
}

std::uint16_t getLittle16(const std::uint8_t* at)
{
  return std::uint16_t(at[0] | at[1] << 8);
}

void finishEcho(std::uint8_t* packet, std::size_t size)
{
  // The checksum field has to be zero while the sum is formed. It is stored high byte first, the
  // order in which internetChecksum reads its pairs.
  packet[2] = packet[3] = 0;
  std::uint16_t sum = internetChecksum(packet, size);
  packet[2] = std::uint8_t(sum >> 8);
  packet[3] = std::uint8_t(sum);
}

bool sendEcho(int fd, std::uint32_t address, const std::uint8_t* packet, std::size_t size)
{
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = address;
  return ::sendto(fd, packet, size, 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)) ==
         ssize_t(size);
}

// Waits for the echo reply of `sequence` from `address`. A raw socket also sees its own request
// and every other ICMP packet of the host, so anything else is skipped.
EReplyWait awaitReply(int fd, bool ipHeader, std::uint32_t address, std::uint16_t sequence, long timeoutMs,
                      std::uint32_t& echoedTick)
{
  // One deadline for the whole wait: a fresh timeout per packet would let unrelated ICMP traffic
  // prolong it without end.
  std::uint64_t deadline = GetTickCount64() + std::uint64_t(timeoutMs);
  std::uint8_t buffer[RECEIVE_SIZE];
  while (true)
  {
    std::uint64_t now = GetTickCount64();
    if (now >= deadline)
      return RW_TIMEOUT;
    pollfd wait{fd, POLLIN, 0};
    int ready = ::poll(&wait, 1, int(deadline - now));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return RW_ERROR;
    if (ready == 0)
      return RW_TIMEOUT;
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    ssize_t got = ::recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0)
    {
      std::printf("recvEcho(): recvfrom() failed\n");
      return RW_TIMEOUT;
    }
    // The low four bits of the first IP byte give the header length in 32-bit words: 0x45 means 5
    // * 4 = 20 bytes to skip.
    std::size_t offset = ipHeader ? std::size_t(buffer[0] & 0x0F) * 4 : 0;
    // Twelve bytes are the 8 of the ICMP header plus the 4 of payload copied out below.
    if (std::size_t(got) < offset + 12 || from.sin_addr.s_addr != address)
      continue;
    const std::uint8_t* icmp = buffer + offset;
    // The kernel owns the identifier of a datagram socket, so only a raw reply is checked for it.
    if (icmp[0] != ICMP_ECHO_REPLY || getLittle16(icmp + 6) != sequence ||
        (ipHeader && getLittle16(icmp + 4) != ECHO_IDENTIFIER))
      continue;
    // The value is a tick only for packets from buildEchoRequest; echoIcmp sends fixed text and
    // ignores it.
    std::memcpy(&echoedTick, icmp + 8, sizeof(echoedTick));
    return RW_REPLY;
  }
}

} // namespace

std::uint32_t resolveHostAddress(const std::string& host)
{
  // A text that starts with a letter is looked up as a name; anything else must be a dotted
  // address or the result is 0.
  if (!host.empty() && std::isalpha(static_cast<unsigned char>(host[0])))
  {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
      return 0;
    // The hints allow only AF_INET results, which makes this cast valid. The address is copied out
    // before the list is freed.
    std::uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return address;
  }
  in_addr parsed{};
  return ::inet_pton(AF_INET, host.c_str(), &parsed) == 1 ? parsed.s_addr : 0;
}

// The ones' complement sum of big-endian 16-bit words: bytes 08 00 00 01 add up to 0x0801 and give
// 0xF7FE. An odd last byte counts as the high half of a word.
std::uint16_t internetChecksum(const std::uint8_t* bytes, std::size_t count)
{
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < count; i += 2)
    sum += std::uint32_t(bytes[i]) << 8 | bytes[i + 1];
  if (count % 2)
    sum += std::uint32_t(bytes[count - 1]) << 8;
  // Folding can itself carry, hence a loop: 0x1FFFF becomes 0x10000 and only then 1.
  while (sum >> 16)
    sum = (sum & 0xFFFF) + (sum >> 16);
  return std::uint16_t(~sum);
}

std::array<std::uint8_t, ECHO_REQUEST_SIZE> buildEchoRequest(std::uint16_t sequence, std::uint32_t tick)
{
  std::array<std::uint8_t, ECHO_REQUEST_SIZE> packet{};
  packet[0] = ICMP_ECHO_REQUEST;
  putLittle16(&packet[4], ECHO_IDENTIFIER);
  putLittle16(&packet[6], sequence);
  // Host byte order is enough here, since the same machine reads the tick back.
  std::memcpy(&packet[8], &tick, sizeof(tick));
  for (std::size_t i = 12; i < ECHO_REQUEST_SIZE; ++i)
    packet[i] = std::uint8_t(32 + i - 12);
  finishEcho(packet.data(), packet.size());
  return packet;
}

CHostPinger::CHostPinger(std::uint32_t address)
  : m_uAddress(address)
{
}

void CHostPinger::setTimeout(long seconds, long microseconds)
{
  m_lTimeoutSeconds = seconds;
  m_lTimeoutMicroseconds = microseconds;
}

int CHostPinger::echoIcmp()
{
  // Passing no socket still clears the average and reply count of an earlier run.
  if (m_uAddress == 0)
    return finish(-1, 0, 0); // the system would take 0.0.0.0 for this host
  bool raw = false;
  // Where the system allows it, an ICMP datagram socket works without the privilege that the raw
  // fallback needs.
  int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (fd < 0)
  {
    fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    raw = true;
  }
  if (fd < 0)
    return 0;
  // Whole milliseconds only: 1 s and 500000 microseconds give 1500, and a remainder under 1000
  // microseconds is dropped.
  long timeoutMs = m_lTimeoutSeconds * 1000 + m_lTimeoutMicroseconds / 1000;
  std::uint32_t sum = 0;
  int replies = 0;
  for (int attempt = 0; attempt < m_iCount; ++attempt)
  {
    std::uint16_t sequence = std::uint16_t(attempt + 1);
    std::uint8_t packet[8 + sizeof(ICMP_DATA)] = {ICMP_ECHO_REQUEST};
    putLittle16(&packet[4], ECHO_IDENTIFIER);
    putLittle16(&packet[6], sequence);
    std::memcpy(&packet[8], ICMP_DATA, sizeof(ICMP_DATA));
    finishEcho(packet, sizeof(packet));
    DWORD sent = GetTickCount();
    std::uint32_t echoed = 0;
    if (!sendEcho(fd, m_uAddress, packet, sizeof(packet)))
      continue;
    EReplyWait wait = awaitReply(fd, raw, m_uAddress, sequence, timeoutMs, echoed);
    if (wait == RW_ERROR)
      break;
    if (wait == RW_REPLY)
    {
      // Unsigned subtraction stays right when the 32-bit tick count wraps between sending and
      // reply.
      sum += GetTickCount() - sent;
      ++replies;
    }
  }
  return finish(fd, sum, replies);
}

int CHostPinger::echoRaw()
{
  if (m_uAddress == 0)
    return 0;
  int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (fd < 0)
    return 0;
  long timeoutMs = m_lTimeoutSeconds * 1000 + m_lTimeoutMicroseconds / 1000;
  std::uint32_t sum = 0;
  int replies = 0;
  for (int attempt = 0; attempt < m_iCount; ++attempt)
  {
    std::uint16_t sequence = std::uint16_t(attempt + 1);
    auto packet = buildEchoRequest(sequence, GetTickCount());
    if (!sendEcho(fd, m_uAddress, packet.data(), packet.size()))
      std::printf("sendEcho(): sendto() failed\n");
    std::uint32_t echoed = 0;
    EReplyWait wait = awaitReply(fd, true, m_uAddress, sequence, timeoutMs, echoed);
    // Unlike echoIcmp, which reports the replies it has, an error here gives up the whole run and
    // leaves the stored results untouched.
    if (wait == RW_ERROR)
    {
      ::close(fd);
      return 0;
    }
    if (wait == RW_REPLY)
    {
      sum += GetTickCount() - echoed;
      ++replies;
      // The pause spaces out requests after a quick answer; a timed-out attempt has already
      // waited.
      Sleep(100);
    }
  }
  return finish(fd, sum, replies);
}

int CHostPinger::finish(int socket, std::uint32_t sum, int replies)
{
  if (socket >= 0)
    ::close(socket);
  // Lost requests do not enter the average: replies after 30 and 41 ms give 71 / 2 = 35. Without
  // replies it is 0, which also avoids dividing by zero.
  m_uAverage = replies ? sum / std::uint32_t(replies) : 0;
  m_iReplies = replies;
  return replies;
}

} // namespace InetService
