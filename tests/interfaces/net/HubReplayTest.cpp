// A late joiner gets the whole replay of the state the hub keeps, however large it is.
#include "RawPeer.h"
#include "interfaces/net/ServerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

// Stores 160 object states of 60000 bytes each, 9,600,000 bytes in all, through a raw host client,
// then joins a second raw client and counts the packets it receives. The late client must get all
// 160 without being kicked or dropped.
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
    // The sequence starts at 1 and sits above the ten index bits, so each state has its own GID,
    // with index 0 for the host.
    frame.m_Header = SNetPacketHeader::make(std::uint32_t(i + 1) << 10, 77, 0, NETMODE_STATE);
    frame.m_pPayload = payload.data();
    frame.m_uSize = payload.size();
    std::vector<std::uint8_t> out;
    encodePacket(out, frame, true);
    ASSERT_TRUE(host.send(out));
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Joining earlier would let some states arrive as live traffic instead of replay.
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
  // A silent connection ends the loop after ten seconds, and the count below then fails.
  while (received < OBJECTS && late.readFrame(body, 10000))
  {
    ASSERT_NE(NETMSG_KICKED, body[0]);
    received += body[0] == NETMSG_PACKET;
  }
  EXPECT_EQ(OBJECTS, received);
  EXPECT_EQ(0u, hub.getStats().m_uPeersDropped.load());
  hub.stop();
}
