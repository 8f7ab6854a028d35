#pragma once
// A client speaking the bare protocol, for tests that need exact control of the wire.
#include "interfaces/net/NetAuth.h"
#include "interfaces/net/NetProtocol.h"
#include "interfaces/net/NetSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

class CRawPeer
{
public:
  ~CRawPeer() { NetSocket::closeSocket(m_iFd); }

  // Joins the hub; local: proves it runs in the hub's process (index 0). Returns the index or -1.
  int join(int port, bool local)
  {
    sockaddr_in hub{};
    NetSocket::resolve("127.0.0.1", port, hub);
    m_iFd = NetSocket::connectTcp(hub, 3000);
    std::vector<std::uint8_t> body;
    SNetChallenge challenge;
    if (m_iFd < 0 || !readFrame(body, 3000) || body[0] != NETMSG_CHALLENGE)
      return -1;
    CNetReader challengeIn(body.data() + 1, body.size() - 1);
    if (!decodeChallenge(challengeIn, challenge))
      return -1;
    SNetJoin join;
    if (local && NetAuth::makeProof(NetAuth::processSecret(), challenge.m_Nonce, NET_NONCE_SIZE, "local",
                                    join.m_LocalProof))
      join.m_uFlags |= NETJOIN_LOCAL;
    std::vector<std::uint8_t> out;
    encodeJoin(out, join);
    if (!send(out) || !readFrame(body, 3000) || body[0] != NETMSG_WELCOME)
      return -1;
    CNetReader welcomeIn(body.data() + 1, body.size() - 1);
    return decodeWelcome(welcomeIn, m_Welcome) ? m_Welcome.m_uIndex : -1;
  }

  // Index, token and datagram port the hub gave at the join.
  const SNetWelcome& welcome() const { return m_Welcome; }

  bool send(const std::vector<std::uint8_t>& bytes)
  {
    return NetSocket::sendAll(m_iFd, bytes.data(), bytes.size(), 3000);
  }

  // Next frame body; false when the hub closed the connection or timeoutMs passed.
  bool readFrame(std::vector<std::uint8_t>& body, int timeoutMs)
  {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
      const std::uint8_t* data = nullptr;
      std::size_t size = 0;
      if (m_In.next(data, size))
      {
        body.assign(data, data + size);
        return true;
      }
      if (m_In.failed() || std::chrono::steady_clock::now() >= deadline)
        return false;
      if (!NetSocket::waitReadable(m_iFd, 50))
        continue;
      std::uint8_t buffer[65536];
      ssize_t got = ::recv(m_iFd, buffer, sizeof(buffer), 0);
      if (got <= 0)
        return false;
      m_In.push(buffer, std::size_t(got));
    }
  }

private:
  int m_iFd = -1;
  CNetFrameBuffer m_In;
  SNetWelcome m_Welcome;
};

// Binds a datagram socket connected to the hub's port to the client of welcome: the bind, the
// cookie the hub answers echoed, then its acknowledgement.
inline bool bindDatagrams(int udp, const SNetWelcome& welcome)
{
  std::vector<std::uint8_t> bind;
  encodeUdpHeader(bind, {NETUDP_BIND, welcome.m_uIndex, welcome.m_uToken});
  for (int tries = 0; tries < 100; ++tries)
  {
    ::send(udp, bind.data(), bind.size(), 0);
    std::uint8_t reply[64];
    ssize_t got = NetSocket::waitReadable(udp, 20) ? ::recv(udp, reply, sizeof(reply), 0) : 0;
    if (got == ssize_t(NET_UDP_HEADER) && reply[0] == NETUDP_BIND_ACK)
      return true;
    if (got == ssize_t(NET_UDP_HEADER + 8) && reply[0] == NETUDP_BIND_COOKIE)
    {
      bind.clear();
      encodeUdpHeader(bind, {NETUDP_BIND_ECHO, welcome.m_uIndex, welcome.m_uToken});
      bind.insert(bind.end(), reply + NET_UDP_HEADER, reply + got);
    }
  }
  return false;
}

// A hub by hand: accepts one client, sends the challenge, the welcome with index and then the
// frames of after, and takes in the client's join. Returns the connection.
inline int acceptAsHandMadeHub(int listener, std::uint16_t index, const std::vector<std::uint8_t>& after = {})
{
  NetSocket::waitReadable(listener, 3000);
  int fd = accept(listener, nullptr, nullptr);
  std::vector<std::uint8_t> out;
  encodeChallenge(out, SNetChallenge());
  SNetWelcome welcome;
  welcome.m_uIndex = index;
  encodeWelcome(out, welcome);
  out.insert(out.end(), after.begin(), after.end());
  NetSocket::sendAll(fd, out.data(), out.size(), 1000);
  NetSocket::waitReadable(fd, 3000); // the join
  std::uint8_t buffer[512];
  (void)!read(fd, buffer, sizeof(buffer));
  return fd;
}
