// A peer deleting its objects fast does not make each deletion cost the client more.
#include "RawPeer.h"
#include "interfaces/net/Client.h"
#include "interfaces/net/NetPacketDepot.h"
#include "interfaces/net/ServerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Receives the depot's deletion callback and counts the calls; the test's wait loop watches this
// number.
struct SDeleteCount
{
  int m_iCount = 0;
  bool onDeleted(unsigned)
  {
    ++m_iCount;
    return true;
  }
};
} // namespace

TEST(NetClientDeletes, ManyDeletionsInAFewSecondsStayCheap)
{
  CServerThread hub(SNetInfo("localhost", "127.0.0.1", 0), nullptr);
  hub.setLocalIP("127.0.0.1");
  ASSERT_TRUE(hub.start(0, 4));
  CClient client(SNetInfo("QAV Client", "", 28000));
  SDeleteCount count;
  TCFunctor1<SDeleteCount, bool, unsigned> deleted(&count, &SDeleteCount::onDeleted);
  CGNetPacketDepot::sm_p->init(&deleted, client.getObjController());
  ASSERT_TRUE(client.connect(("127.0.0.1:" + std::to_string(hub.getTcpPort())).c_str()));
  client.activate();
  auto waitActive = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The client has to be pumped while waiting, and the deadline turns a lost activation into a
  // failed check instead of a hang.
  while (hub.getNumActivClients() < 1 && std::chrono::steady_clock::now() < waitActive)
  {
    client.recv(0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(1, hub.getNumActivClients());

  // Each deletion names a different object of the peer, all well within the hold time.
  CRawPeer peer;
  ASSERT_EQ(1, peer.join(hub.getTcpPort(), false));
  // The object number sits above the low ten bits, which hold the peer's index 1: the first id is
  // 1 * 1024 + 1 = 1025, the next 2049.
  constexpr int DELETES = 100000;
  std::vector<std::uint8_t> out;
  for (int i = 0; i < DELETES; ++i)
    encodeU32(out, NETMSG_DELETE, (std::uint32_t(i + 1) << 10) | 1u);
  auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(peer.send(out));
  auto deadline = begin + std::chrono::seconds(20);
  while (count.m_iCount < DELETES && std::chrono::steady_clock::now() < deadline)
  {
    client.recv(0.0f);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  auto elapsed = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(DELETES, count.m_iCount);
  // Four seconds for 100000 deletions is 40 microseconds each. The loop's longer limit of 20
  // seconds lets a slow run still report its full count.
  EXPECT_LT(elapsed, std::chrono::seconds(4));
  // The depot is global and outlives this test, so it must let go of the local functor and client.
  CGNetPacketDepot::sm_p->init(nullptr, nullptr);
  client.disconnect();
  hub.stop();
}
