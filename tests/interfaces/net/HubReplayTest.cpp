// A late joiner gets the whole replay of the state the hub keeps, however large it is.
#include "interfaces/net/NetAuth.h"
#include "interfaces/net/NetProtocol.h"
#include "interfaces/net/NetSocket.h"
#include "interfaces/net/ServerThread.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
// A client speaking the bare protocol over one TCP socket.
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
    SNetWelcome welcome;
    CNetReader welcomeIn(body.data() + 1, body.size() - 1);
    return decodeWelcome(welcomeIn, welcome) ? welcome.m_uIndex : -1;
  }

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
};
} // namespace

TEST(NetHubReplay, LateJoinerGetsStateLargerThanTheQueueLimit)
{
  CServerThread hub(SNetInfo("localhost", "127.0.0.1", 0), nullptr);
  hub.setLocalIP("127.0.0.1");
  ASSERT_TRUE(hub.start(0, 4));

  // The host keeps more state in the world than one client queue may hold.
  CRawPeer host;
  ASSERT_EQ(0, host.join(hub.getTcpPort(), true));
  constexpr int OBJECTS = 160;
  std::vector<std::uint8_t> payload(60000, 0x5A);
  for (int i = 0; i < OBJECTS; ++i)
  {
    SNetPacketFrame frame;
    frame.m_Header = SNetPacketHeader::make(std::uint32_t(i + 1) << 10, 77, 0, NETMODE_STATE);
    frame.m_pPayload = payload.data();
    frame.m_uSize = payload.size();
    std::vector<std::uint8_t> out;
    encodePacket(out, frame, true);
    ASSERT_TRUE(host.send(out));
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (hub.getStats().m_uPacketsIn.load() < OBJECTS && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(std::uint64_t(OBJECTS), hub.getStats().m_uPacketsIn.load());

  CRawPeer late;
  ASSERT_EQ(1, late.join(hub.getTcpPort(), false));
  std::vector<std::uint8_t> out;
  encodeSmall(out, NETMSG_ACTIVATE);
  ASSERT_TRUE(late.send(out));
  int received = 0;
  std::vector<std::uint8_t> body;
  while (received < OBJECTS && late.readFrame(body, 10000))
  {
    ASSERT_NE(NETMSG_KICKED, body[0]);
    received += body[0] == NETMSG_PACKET;
  }
  EXPECT_EQ(OBJECTS, received);
  EXPECT_EQ(0u, hub.getStats().m_uPeersDropped.load());
  hub.stop();
}
