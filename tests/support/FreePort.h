#pragma once
// A loopback port free at the moment of asking, for tests that start servers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace TestSupport
{
// The loopback port a socket of the type could bind now, 0 when none; port 0 asks the kernel.
inline int bindProbe(int type, int port)
{
  int fd = socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(std::uint16_t(port));
  socklen_t size = sizeof(address);
  int bound = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    bound = ntohs(address.sin_port);
  close(fd);
  return bound;
}

// The lowest port the kernel hands to outgoing sockets.
inline int ephemeralLow()
{
  int low = 32768, high = 60999;
  if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r"))
  {
    if (std::fscanf(range, "%d %d", &low, &high) != 2)
      low = 32768;
    std::fclose(range);
  }
  return low;
}

// type: SOCK_STREAM or SOCK_DGRAM; 0 when no port could be had. The port comes from below the
// ephemeral range: a port the kernel picked from that range can be handed to another test's
// outgoing connection before this test's server binds it.
inline int freePort(int type)
{
  static std::minstd_rand draw(std::uint32_t(getpid()) ^
                               std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  const int high = ephemeralLow();
  const int low = high > 12000 ? 10000 : 1024;
  if (high > low + 1)
    for (int attempt = 0; attempt < 64; ++attempt)
      if (const int port = low + int(draw() % std::uint32_t(high - low)); bindProbe(type, port) == port)
        return port;
  return bindProbe(type, 0);
}

inline int freeTcpPort()
{
  return freePort(SOCK_STREAM);
}
} // namespace TestSupport
