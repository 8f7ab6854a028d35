// A client's new objects against the hub's budget: what is refused reaches nobody, neither the
// host nor the other clients nor a late joiner, and a client that keeps naming them is dropped.
#include "RawPeer.h"
#include "interfaces/net/ServerThread.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

using TestSupport::waitUntil;

Bytes objectState(int index, std::uint32_t sequence)
{
  static const std::uint8_t payload[16] = {};
  SNetPacketFrame frame;
  frame.m_Header = SNetPacketHeader::make((sequence << 10) | std::uint32_t(index), 77, 0, NETMODE_STATE);
  frame.m_pPayload = payload;
  frame.m_uSize = sizeof(payload);
  Bytes out;
  encodePacket(out, frame, true);
  return out;
}

Bytes activate()
{
  Bytes out;
  encodeSmall(out, NETMSG_ACTIVATE);
  return out;
}

// The sequences of the objects whose packets reach reader until it has been quiet for quietMs.
std::vector<std::uint32_t> objectsSeen(CRawPeer& reader, int quietMs)
{
  std::vector<std::uint32_t> seen;
  Bytes body;
  while (reader.readFrame(body, quietMs))
  {
    SNetPacketFrame frame;
    CNetReader in(body.data() + 1, body.size() - 1);
    if (body[0] == NETMSG_PACKET && decodePacketBody(in, frame, false))
      seen.push_back(frame.m_Header.getGid() >> 10);
  }
  return seen;
}

class NetHubObjectBudget : public ::testing::Test
{
protected:
  void start(const SNetObjectLimits& limits)
  {
    m_pHub = std::make_unique<CServerThread>(SNetInfo("localhost", "127.0.0.1", 0), nullptr);
    m_pHub->setLocalIP("127.0.0.1");
    m_pHub->setObjectLimits(limits);
    ASSERT_TRUE(m_pHub->start(0, 16));
  }
  void TearDown() override
  {
    if (m_pHub)
      m_pHub->stop();
  }
  // A client joined and active; its index.
  int join(CRawPeer& peer)
  {
    const int index = peer.join(m_pHub->getTcpPort(), false);
    return index > 0 && peer.send(activate()) ? index : -1;
  }
  std::vector<std::string> notices()
  {
    std::vector<std::string> lines;
    for (std::string line; m_pHub->takeNotice(line);)
      lines.push_back(line);
    return lines;
  }

  std::unique_ptr<CServerThread> m_pHub;
};
} // namespace

TEST_F(NetHubObjectBudget, AFloodOfNewObjectsPassesItsBurstAloneAndEndsTheSender)
{
  // Burst of 4, 1 a second after it, dropped at the 16th refusal.
  start({8, 1, 4.0, 16});
  CRawPeer observer, flooder;
  ASSERT_EQ(join(observer), 1);
  ASSERT_EQ(join(flooder), 2);
  Bytes burst;
  for (std::uint32_t i = 1; i <= 1100; ++i)
  {
    Bytes one = objectState(2, i);
    burst.insert(burst.end(), one.begin(), one.end());
  }
  flooder.send(burst); // may fail once the hub closes the connection
  ASSERT_TRUE(waitUntil([&] { return m_pHub->getStats().m_uObjectsRefused.load() >= 16; }));
  EXPECT_EQ(m_pHub->getStats().m_uObjectsRefused.load(), 16u);
  EXPECT_EQ(objectsSeen(observer, 500), std::vector<std::uint32_t>({1, 2, 3, 4}));
  Bytes body;
  bool toldWhy = false;
  while (flooder.readFrame(body, 1000))
    toldWhy |= body == Bytes({NETMSG_KICKED, NETKICK_OBJECTS});
  EXPECT_TRUE(toldWhy);
  EXPECT_EQ(notices(), std::vector<std::string>(
                           {"Client 2 holds 4 objects and names new ones beyond its budget: refused",
                            "Client 2 kicked: 16 packets of new objects beyond its budget refused"}));

  // Nothing of the flooder's is replayed to a late joiner.
  CRawPeer late;
  ASSERT_GT(join(late), 0);
  EXPECT_TRUE(objectsSeen(late, 500).empty());
}

TEST_F(NetHubObjectBudget, ADeletedObjectMakesRoomAndItsLatePacketsMakeNothing)
{
  start({3, 1000, 1.0, 100});
  CRawPeer observer, player;
  ASSERT_EQ(join(observer), 1);
  ASSERT_EQ(join(player), 2);
  for (std::uint32_t sequence : {1u, 2u, 3u, 4u, 2u})
    ASSERT_TRUE(player.send(objectState(2, sequence)));
  Bytes deletion;
  encodeU32(deletion, NETMSG_DELETE, (1u << 10) | 2u);
  ASSERT_TRUE(player.send(deletion));
  // The freed place takes a new object; a late packet of the deleted one makes nothing.
  for (std::uint32_t sequence : {1u, 5u, 6u, 3u})
    ASSERT_TRUE(player.send(objectState(2, sequence)));
  std::vector<std::uint32_t> seen;
  Bytes body;
  while (observer.readFrame(body, 500))
  {
    SNetPacketFrame frame;
    CNetReader in(body.data() + 1, body.size() - 1);
    if (body[0] == NETMSG_PACKET && decodePacketBody(in, frame, false))
      seen.push_back(frame.m_Header.getGid() >> 10);
    else if (body[0] == NETMSG_DELETE)
      seen.push_back(0);
  }
  EXPECT_EQ(seen, std::vector<std::uint32_t>({1, 2, 3, 2, 0, 5, 3}));
  EXPECT_EQ(m_pHub->getStats().m_uObjectsRefused.load(), 2u); // 4, then 6
  EXPECT_EQ(notices(), std::vector<std::string>(
                           {"Client 2 holds 3 objects and names new ones beyond its budget: refused"}));
}
