// One misbehaving client or address must not take the hub away from the others: silent joins,
// reliable floods, retained-state floods, and datagrams from addresses that did not prove
// themselves or that repeat old sequence numbers.
#include "RawPeer.h"
#include "interfaces/net/Client.h"
#include "interfaces/net/ServerThread.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

using TestSupport::waitUntil;

Bytes packet(int index, std::uint32_t sequence, int slot, int mode, std::size_t size, bool withTarget = true)
{
  static const Bytes payload(65536, 0x5A);
  SNetPacketFrame frame;
  frame.m_Header = SNetPacketHeader::make((sequence << 10) | std::uint32_t(index), 77, slot, mode);
  frame.m_pPayload = payload.data();
  frame.m_uSize = size;
  Bytes out;
  if (withTarget)
    encodePacket(out, frame, true);
  else
    encodePacketBody(out, frame, true);
  return out;
}

Bytes small(ENetMessage type)
{
  Bytes out;
  encodeSmall(out, type);
  return out;
}

class NetHubAbuse : public ::testing::Test
{
protected:
  void start(int recvLimit = 0)
  {
    m_pHub = std::make_unique<CServerThread>(SNetInfo("localhost", "127.0.0.1", 0), nullptr);
    m_pHub->setLocalIP("127.0.0.1");
    m_pHub->setRecvLimit(-1, recvLimit);
    ASSERT_TRUE(m_pHub->start(0, 85));
    NetSocket::resolve("127.0.0.1", m_pHub->getTcpPort(), m_Tcp);
    NetSocket::resolve("127.0.0.1", m_pHub->getUdpPort(), m_Udp);
  }
  void TearDown() override
  {
    if (m_pHub)
      m_pHub->stop();
  }
  const SNetHubStats& stats() const { return m_pHub->getStats(); }

  std::unique_ptr<CServerThread> m_pHub;
  sockaddr_in m_Tcp{};
  sockaddr_in m_Udp{};
};

// The first frame the hub sends on a connection, or none.
int firstFrame(int fd, Bytes& body)
{
  CNetFrameBuffer in;
  for (int i = 0; i < 60; ++i)
  {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (in.next(data, size))
    {
      body.assign(data, data + size);
      return body[0];
    }
    if (!NetSocket::waitReadable(fd, 50))
      continue;
    std::uint8_t buffer[4096];
    ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
    if (got <= 0)
      return -1;
    in.push(buffer, std::size_t(got));
  }
  return -1;
}
} // namespace

TEST_F(NetHubAbuse, SilentJoinsFromOneAddressLeaveTheDoorOpenForOthers)
{
  start();
  std::vector<int> silent;
  int challenged = 0;
  int busy = 0;
  for (int i = 0; i < 12; ++i)
  {
    silent.push_back(NetSocket::connectTcp(m_Tcp, 3000, "127.0.0.2"));
    Bytes body;
    int type = firstFrame(silent.back(), body);
    challenged += type == NETMSG_CHALLENGE;
    if (type == NETMSG_REFUSE && body.size() == 2 && body[1] == NETREFUSE_BUSY)
      ++busy;
  }
  EXPECT_EQ(challenged, 4);
  EXPECT_EQ(busy, 8);

  // Players from elsewhere still join, a real client included.
  CRawPeer player;
  EXPECT_EQ(player.join(m_pHub->getTcpPort(), false), 1);
  CClient client(SNetInfo("player", "127.0.0.1", 0));
  EXPECT_TRUE(client.connect("127.0.0.1", m_pHub->getTcpPort()));
  EXPECT_EQ(client.getRefusal(), 0);
  client.disconnect();

  // A refused client can tell why.
  CClient crowded(SNetInfo("crowded", "127.0.0.1", 0));
  crowded.setLocalIP("127.0.0.2");
  EXPECT_FALSE(crowded.connect("127.0.0.1", m_pHub->getTcpPort()));
  EXPECT_EQ(crowded.getRefusal(), NETREFUSE_BUSY);
  for (int fd : silent)
    NetSocket::closeSocket(fd);
}

TEST_F(NetHubAbuse, SilentJoinsFromSixteenAddressesGiveWayToAFreshClient)
{
  start();
  // 96 silent connections, 6 from each of 16 addresses: 4 of each wait for an answer, 64 in all.
  std::vector<int> silent;
  int challenged = 0;
  for (int address = 0; address < 16; ++address)
    for (int i = 0; i < 6; ++i)
    {
      silent.push_back(NetSocket::connectTcp(m_Tcp, 3000, "127.0.1." + std::to_string(address + 1)));
      Bytes body;
      challenged += firstFrame(silent.back(), body) == NETMSG_CHALLENGE;
    }
  EXPECT_EQ(challenged, 64);
  EXPECT_EQ(stats().m_uJoinsDisplaced.load(), 0u);

  // Every place is taken: the longest waiting one gives way, and the client joins.
  CClient client(SNetInfo("player", "127.0.0.1", 0));
  EXPECT_TRUE(client.connect("127.0.0.1", m_pHub->getTcpPort()));
  EXPECT_EQ(client.getRefusal(), 0);
  EXPECT_EQ(stats().m_uJoinsDisplaced.load(), 1u);
  client.disconnect();
  for (int fd : silent)
    NetSocket::closeSocket(fd);
}

TEST_F(NetHubAbuse, AReliableFloodDropsTheSenderNotTheOthers)
{
  start(50000);
  CRawPeer reader; // reads nothing: loading a mission
  ASSERT_EQ(reader.join(m_pHub->getTcpPort(), false), 1);
  ASSERT_TRUE(reader.send(small(NETMSG_ACTIVATE)));
  CRawPeer steady;
  ASSERT_EQ(steady.join(m_pHub->getTcpPort(), false), 2);
  ASSERT_TRUE(steady.send(small(NETMSG_ACTIVATE)));
  CRawPeer flooder;
  ASSERT_EQ(flooder.join(m_pHub->getTcpPort(), false), 3);
  ASSERT_TRUE(flooder.send(small(NETMSG_ACTIVATE)));

  // 40 KB reliable packets as fast as the hub takes them, beside a client sending 200-byte
  // states at 20 per second.
  for (std::uint32_t i = 1; i <= 400 && stats().m_uReliableOverBudget.load() == 0; ++i)
  {
    if (!flooder.send(packet(3, i, 0, NETMODE_MESSAGE, 40000)))
      break;
    if (i % 20 == 0)
    {
      ASSERT_TRUE(steady.send(packet(2, i, 0, NETMODE_STATE, 200)));
    }
  }
  ASSERT_TRUE(waitUntil([&] { return stats().m_uReliableOverBudget.load() == 1; }));
  EXPECT_EQ(stats().m_uPeersDropped.load(), 1u);
  Bytes body;
  while (flooder.readFrame(body, 1000)) // told why, unless the close overtook it
  {
    if (body[0] == NETMSG_KICKED)
    {
      EXPECT_EQ(body, Bytes({NETMSG_KICKED, NETKICK_FLOOD}));
    }
  }

  // The others are still there: the reader gets what was sent before the kick, then the
  // steady client's next state.
  ASSERT_TRUE(steady.send(packet(2, 9999, 0, NETMODE_STATE, 200)));
  bool sawLast = false;
  while (!sawLast && reader.readFrame(body, 3000))
  {
    ASSERT_NE(body[0], NETMSG_KICKED);
    SNetPacketFrame frame;
    CNetReader in(body.data() + 1, body.size() - 1);
    sawLast = body[0] == NETMSG_PACKET && decodePacketBody(in, frame, false) &&
              frame.m_Header.getGid() == ((9999u << 10) | 2u);
  }
  EXPECT_TRUE(sawLast);
}

TEST_F(NetHubAbuse, RetainedStateCountsEntriesNotJustBytes)
{
  start();
  CRawPeer flooder;
  ASSERT_EQ(flooder.join(m_pHub->getTcpPort(), false), 1);
  ASSERT_TRUE(flooder.send(small(NETMSG_ACTIVATE)));
  // Empty states of ever new objects: bytes alone would let the hub keep millions of entries.
  constexpr std::uint32_t SENT = 20000;
  Bytes burst;
  for (std::uint32_t i = 1; i <= SENT; ++i)
  {
    Bytes one = packet(1, i, 0, NETMODE_STATE, 0);
    burst.insert(burst.end(), one.begin(), one.end());
  }
  ASSERT_TRUE(flooder.send(burst));
  ASSERT_TRUE(waitUntil([&] { return stats().m_uPacketsIn.load() >= SENT; }));
  std::uint64_t refused = stats().m_uRetainRefused.load();
  EXPECT_GT(refused, 0u);
  EXPECT_LE(refused, SENT - 1000);

  // A late joiner gets the entries that were kept, no more.
  CRawPeer late;
  ASSERT_EQ(late.join(m_pHub->getTcpPort(), false), 2);
  ASSERT_TRUE(late.send(small(NETMSG_ACTIVATE)));
  std::uint64_t received = 0;
  Bytes body;
  while (late.readFrame(body, 500))
    received += body[0] == NETMSG_PACKET;
  EXPECT_EQ(received, SENT - refused);
}

TEST_F(NetHubAbuse, DatagramAddressesProveThemselvesAndOldSequencesAreDropped)
{
  start();
  CRawPeer peer;
  ASSERT_EQ(peer.join(m_pHub->getTcpPort(), false), 1);
  ASSERT_TRUE(peer.send(small(NETMSG_ACTIVATE)));
  const SNetWelcome& welcome = peer.welcome();
  int bound = 0;
  int own = NetSocket::bindUdp("127.0.0.1", 0, bound);
  int other = NetSocket::bindUdp("127.0.0.1", 0, bound);
  auto sendTo = [&](int fd, const Bytes& datagram) {
    ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&m_Udp), sizeof(m_Udp));
  };
  auto header = [&](std::uint8_t kind, std::uint32_t sequence = 0) {
    Bytes out;
    encodeUdpHeader(out, {kind, welcome.m_uIndex, welcome.m_uToken, sequence});
    return out;
  };
  // The answer to a datagram: its kind, and the cookie when there is one.
  auto answer = [&](int fd, std::uint64_t* cookie = nullptr) {
    if (!NetSocket::waitReadable(fd, 1000))
      return 0;
    std::uint8_t buffer[64];
    ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
    CNetReader in(buffer, got > 0 ? std::size_t(got) : 0);
    SNetUdpHeader reply;
    if (!decodeUdpHeader(in, reply))
      return 0;
    if (cookie && reply.m_uKind == NETUDP_BIND_COOKIE)
      *cookie = in.u64();
    return int(reply.m_uKind);
  };
  auto echo = [&](std::uint64_t cookie) {
    Bytes out = header(NETUDP_BIND_ECHO);
    CNetWriter(out).u64(cookie);
    return out;
  };

  // A bind is answered by a cookie; only its echo from the same address binds.
  std::uint64_t cookie = 0;
  sendTo(own, header(NETUDP_BIND));
  ASSERT_EQ(answer(own, &cookie), NETUDP_BIND_COOKIE);
  sendTo(other, echo(cookie)); // another address cannot use it
  EXPECT_EQ(answer(other), 0);
  sendTo(own, echo(cookie ^ 1));
  EXPECT_EQ(answer(own), 0);
  sendTo(own, echo(cookie));
  ASSERT_EQ(answer(own), NETUDP_BIND_ACK);

  // A second socket with the token is sent a cookie of its own and stays unbound meanwhile:
  // what it sends is not taken.
  std::uint64_t otherCookie = 0;
  sendTo(other, header(NETUDP_BIND));
  ASSERT_EQ(answer(other, &otherCookie), NETUDP_BIND_COOKIE);
  EXPECT_NE(otherCookie, cookie);
  auto data = [&](std::uint32_t sequence, std::uint32_t object) {
    Bytes out = header(NETUDP_DATA, sequence);
    Bytes record = packet(1, object, 0, NETMODE_POSITION, 40, true);
    Bytes body(record.begin() + 5, record.end());
    CNetWriter(out).u16(std::uint16_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  std::uint64_t before = stats().m_uPacketsIn.load();
  sendTo(other, data(1, 1));
  sendTo(own, data(5, 2));
  ASSERT_TRUE(waitUntil([&] { return stats().m_uPacketsIn.load() == before + 1; }));

  // Replays and stale sequence numbers are dropped; a newer one is taken.
  sendTo(own, data(5, 2));
  sendTo(own, data(4, 3));
  sendTo(own, data(6, 4));
  ASSERT_TRUE(waitUntil([&] { return stats().m_uPacketsIn.load() >= before + 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stats().m_uPacketsIn.load(), before + 2);
  NetSocket::closeSocket(own);
  NetSocket::closeSocket(other);
}

// A full server: 84 players and one that tries all of the above keep being served.
TEST_F(NetHubAbuse, AFullServerKeepsServingItsPlayersThroughOneAbuser)
{
  start(50000);
  constexpr int PLAYERS = 84;
  std::vector<std::unique_ptr<CRawPeer>> players;
  for (int i = 1; i <= PLAYERS; ++i)
  {
    players.push_back(std::make_unique<CRawPeer>());
    ASSERT_EQ(players.back()->join(m_pHub->getTcpPort(), false), i);
    ASSERT_TRUE(players.back()->send(small(NETMSG_ACTIVATE)));
  }
  CRawPeer abuser;
  ASSERT_EQ(abuser.join(m_pHub->getTcpPort(), false), PLAYERS + 1);
  ASSERT_TRUE(abuser.send(small(NETMSG_ACTIVATE)));
  std::vector<int> silent;
  for (int i = 0; i < 16; ++i)
    silent.push_back(NetSocket::connectTcp(m_Tcp, 3000, "127.0.0.2"));
  for (std::uint32_t i = 1; i <= 2000 && abuser.send(packet(PLAYERS + 1, i, 0, NETMODE_STATE, 0)); ++i)
  {
  }
  for (std::uint32_t i = 1; i <= 200 && abuser.send(packet(PLAYERS + 1, i, 1, NETMODE_MESSAGE, 40000)); ++i)
  {
  }
  ASSERT_TRUE(waitUntil([&] { return stats().m_uReliableOverBudget.load() == 1; }));

  // Every player gets the next state of the first one, and nobody else was dropped.
  ASSERT_TRUE(players[0]->send(packet(1, 4242, 0, NETMODE_STATE, 100)));
  for (int i = 1; i < PLAYERS; ++i)
  {
    bool got = false;
    Bytes body;
    while (!got && players[std::size_t(i)]->readFrame(body, 5000))
    {
      ASSERT_NE(body[0], NETMSG_KICKED) << "player " << i + 1;
      SNetPacketFrame frame;
      CNetReader in(body.data() + 1, body.size() - 1);
      got = body[0] == NETMSG_PACKET && decodePacketBody(in, frame, false) &&
            frame.m_Header.getGid() == ((4242u << 10) | 1u);
    }
    EXPECT_TRUE(got) << "player " << i + 1;
  }
  EXPECT_EQ(stats().m_uPeersDropped.load(), 1u);
  CRawPeer late; // takes the abuser's place
  EXPECT_GT(late.join(m_pHub->getTcpPort(), false), 0);
  for (int fd : silent)
    NetSocket::closeSocket(fd);
}
