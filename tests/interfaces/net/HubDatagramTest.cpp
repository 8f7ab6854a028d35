// Positions through the hub's datagrams: many records bound for one client leave in datagrams
// of at most NET_UDP_MAX bytes, with and without segmentation offload, and within one gathering
// the newest position of an object and channel replaces the older ones.
#include "RawPeer.h"
#include "interfaces/net/ServerThread.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace
{
// A raw client with its datagram endpoint bound and its object traffic started.
class CDatagramPeer : public CRawPeer
{
public:
  ~CDatagramPeer() { NetSocket::closeSocket(m_iUdp); }

  bool start(int tcpPort)
  {
    if (join(tcpPort, false) < 0)
      return false;
    sockaddr_in hub{};
    NetSocket::resolve("127.0.0.1", welcome().m_uUdpPort, hub);
    int bound = 0;
    m_iUdp = NetSocket::bindUdp("127.0.0.1", 0, bound);
    if (m_iUdp < 0 || ::connect(m_iUdp, reinterpret_cast<sockaddr*>(&hub), sizeof(hub)) != 0)
      return false;
    std::vector<std::uint8_t> out;
    encodeSmall(out, NETMSG_ACTIVATE);
    return bindDatagrams(m_iUdp, welcome()) && send(out);
  }

  // One datagram of positions: (object sequence, serial, first payload byte) each.
  void sendPositions(const std::vector<std::array<int, 3>>& positions)
  {
    std::vector<std::uint8_t> datagram;
    encodeUdpHeader(datagram, {NETUDP_DATA, welcome().m_uIndex, welcome().m_uToken, ++m_uSequence});
    for (const auto& [sequence, serial, value] : positions)
    {
      // Sizes differ, so the hub's datagrams differ and offloaded ones are filled to one size.
      std::uint8_t payload[40] = {std::uint8_t(value)};
      std::size_t size = 24 + std::size_t(sequence % 17);
      std::uint32_t gid = (std::uint32_t(sequence) << 10) | welcome().m_uIndex;
      SNetPacketFrame frame{NET_TARGET_ALL, SNetPacketHeader::make(gid, 77, 0, NETMODE_POSITION), payload, size};
      frame.m_Header.setSerial(std::uint16_t(serial));
      CNetWriter(datagram).u16(std::uint16_t(2 + SNetPacketHeader::SIZE + size));
      encodePacketBody(datagram, frame, true);
    }
    ASSERT_LE(datagram.size(), NET_UDP_MAX);
    ASSERT_EQ(ssize_t(datagram.size()), ::send(m_iUdp, datagram.data(), datagram.size(), 0));
  }

  // Reads datagrams until done says so or timeoutMs pass; every record goes to seen (GID and
  // first payload byte), fill records are skipped. False when a datagram breaks the format.
  template <typename Done>
  bool receive(std::vector<std::pair<std::uint32_t, int>>& seen, Done done, int timeoutMs)
  {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < deadline)
    {
      if (!NetSocket::waitReadable(m_iUdp, 20))
        continue;
      std::uint8_t buffer[65536];
      ssize_t got = ::recv(m_iUdp, buffer, sizeof(buffer), 0);
      CNetReader in(buffer, std::size_t(got));
      SNetUdpHeader header;
      if (got > ssize_t(NET_UDP_MAX) || !decodeUdpHeader(in, header) || header.m_uKind != NETUDP_DATA ||
          header.m_uIndex != welcome().m_uIndex || header.m_uToken != welcome().m_uToken)
        return false;
      while (in.remaining() >= 2)
      {
        std::size_t size = in.u16();
        const std::uint8_t* record = in.skip(size);
        if (!record)
          return false;
        CNetReader recordIn(record, size);
        SNetPacketFrame frame;
        if (size && decodePacketBody(recordIn, frame, false))
          seen.emplace_back(frame.m_Header.getGid(), frame.m_pPayload[0]);
        else if (size)
          return false;
      }
    }
    return done();
  }

private:
  int m_iUdp = -1;
  std::uint32_t m_uSequence = 0;
};

class NetHubDatagrams : public ::testing::TestWithParam<bool>
{
protected:
  void SetUp() override
  {
    m_Hub.setLocalIP("127.0.0.1");
    m_Hub.setUdpSegmentOffload(GetParam());
    ASSERT_TRUE(m_Hub.start(0, 4));
    ASSERT_TRUE(m_Sender.start(m_Hub.getTcpPort()));
    ASSERT_TRUE(m_Receiver.start(m_Hub.getTcpPort()));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (m_Hub.getNumActivClients() < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(2, m_Hub.getNumActivClients());
  }

  void TearDown() override { m_Hub.stop(); }

  CServerThread m_Hub{SNetInfo("localhost", "127.0.0.1", 0), nullptr};
  CDatagramPeer m_Sender;
  CDatagramPeer m_Receiver;
};
} // namespace

TEST_P(NetHubDatagrams, ManyPositionsArriveWholeInDatagramsOfTheLimit)
{
  // Several full datagrams at once: more than one datagram's worth waits for the receiver.
  constexpr int DATAGRAMS = 6, PER_DATAGRAM = 20;
  for (int d = 0; d < DATAGRAMS; ++d)
  {
    std::vector<std::array<int, 3>> positions;
    for (int i = 0; i < PER_DATAGRAM; ++i)
      positions.push_back({1 + d * PER_DATAGRAM + i, 1, i});
    m_Sender.sendPositions(positions);
  }
  std::vector<std::pair<std::uint32_t, int>> seen;
  ASSERT_TRUE(m_Receiver.receive(seen, [&] { return seen.size() >= DATAGRAMS * PER_DATAGRAM; }, 3000));
  std::set<std::uint32_t> gids;
  for (const auto& [gid, value] : seen)
    gids.insert(gid);
  EXPECT_EQ(std::size_t(DATAGRAMS * PER_DATAGRAM), gids.size());
  EXPECT_EQ(std::size_t(DATAGRAMS * PER_DATAGRAM), seen.size());
  // Counted once the send returns, which may be after the receiver has them.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (m_Hub.getStats().m_uDatagramsOut.load() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(m_Hub.getStats().m_uDatagramsOut.load(), 4u); // 120 records of 40 to 56 bytes need four
  EXPECT_EQ(0u, m_Hub.getStats().m_uDatagramsLost.load());
}

TEST_P(NetHubDatagrams, NewestPositionOfAnObjectWinsWithinOneGathering)
{
  // One datagram is routed in one round: object 1 three times (serials 5, 6, then the older 4),
  // object 2 once as the marker that all arrived.
  m_Sender.sendPositions({{1, 5, 'a'}, {1, 6, 'b'}, {1, 4, 'c'}, {2, 1, 'm'}});
  std::vector<std::pair<std::uint32_t, int>> seen;
  std::uint32_t index = m_Sender.welcome().m_uIndex;
  auto marker = [&] {
    for (const auto& [gid, value] : seen)
      if (gid == ((2u << 10) | index))
        return true;
    return false;
  };
  ASSERT_TRUE(m_Receiver.receive(seen, marker, 3000));
  m_Receiver.receive(seen, [] { return false; }, 100); // nothing else follows
  std::vector<std::pair<std::uint32_t, int>> expected = {{(1u << 10) | index, 'b'}, {(2u << 10) | index, 'm'}};
  EXPECT_EQ(expected, seen);
  EXPECT_EQ(2u, m_Hub.getStats().m_uPositionsReplaced.load());
}

INSTANTIATE_TEST_SUITE_P(SegmentOffload, NetHubDatagrams, ::testing::Bool());
