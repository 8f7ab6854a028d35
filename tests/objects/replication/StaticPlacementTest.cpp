// The static body's placement on channel 27: when it goes out, what it holds, and what a replica
// takes of it.
#include "ReplicationSupport.h"

#include "objects/StaticBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace ReplicationTest
{
namespace
{
// A static body outside any world, configured from text, so its sending and receiving can be
// stepped by hand.
class CPlacedStatic : public CStaticBody
{
public:
  explicit CPlacedStatic(std::int32_t gid) : CStaticBody(gid, 0, nullptr) {}
  // The keys are appended as further configuration lines, so each needs its own line end, as in
  // "network = false\n".
  bool initStatic(const char* keys = "")
  {
    m_Config.LoadFromText(std::string("class_name = \"CStaticBody\"\n") + keys,
                          "LuaScripts/WorldObjects/Blocks/static.txt");
    return init(&m_Config, nullptr);
  }

private:
  CFGREADER m_Config;
};

class StaticPlacementTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_Owner.initStatic());
    m_Replica.setNetworkReplica();
    ASSERT_TRUE(m_Replica.initStatic());
    // Whatever was sent during setup is dropped, so every test counts its packets from zero.
    m_Sender.m_Packets.clear();
  }
  void TearDown() override
  {
    m_Owner.deinit();
    m_Replica.deinit();
  }

  // Placement packets sent so far: slot 0 is the only channel of a static body.
  std::vector<CNetRecorder::SSent> placements() const
  {
    // Chosen by slot, not by channel: the recorder's channel table is that of a physics body and
    // would label slot 0 as channel 20.
    std::vector<CNetRecorder::SSent> found;
    for (const CNetRecorder::SSent& sent : m_Sender.m_Packets)
      if (sent.m_iSlot == 0)
        found.push_back(sent);
    return found;
  }
  // Takes bare bytes instead of a recorded packet, so a test can hand over a shortened one.
  bool deliverPlacement(CStaticBody& body, const std::vector<std::uint8_t>& bytes)
  {
    CNetPacket packet(SNetPacketHeader::make(body.getGid(), 0, 0, 0), bytes.data(), bytes.size());
    return body.parse(&packet);
  }

  // Declared ahead of the bodies, so it is installed as the sender before they are built and is
  // removed only after they are gone.
  CNetRecorder m_Sender;
  CPlacedStatic m_Owner{(7 << 10) | 0};
  CPlacedStatic m_Replica{(8 << 10) | 0};
};
} // namespace

TEST_F(StaticPlacementTest, OneStateChannelAndNoneWithoutNetwork)
{
  ASSERT_EQ(m_Owner.getChannelCount(), 1);
  EXPECT_EQ(m_Owner.getChannelMode(0), 3);
  EXPECT_TRUE(m_Owner.getChannelFlag(0));

  CPlacedStatic quiet((9 << 10) | 0);
  ASSERT_TRUE(quiet.initStatic("network = false\n"));
  EXPECT_EQ(quiet.getChannelCount(), 0);
  // The first step and a disabling are the two occasions on which a networked static body sends;
  // neither may produce a packet here.
  quiet.update(0.02);
  quiet.setEnabled(false);
  EXPECT_TRUE(m_Sender.m_Packets.empty());
  quiet.deinit();
}

TEST_F(StaticPlacementTest, SentOnceAtTheFirstStepAndNotOnAMove)
{
  m_Owner.setOrientation(0.0f, float(std::numbers::pi / 2), 0.0f, 0.0f);
  m_Owner.setPosition(10.0, 0.0, 20.0);
  EXPECT_TRUE(placements().empty());
  for (int i = 0; i < 3; ++i)
    m_Owner.update(0.02);
  std::vector<CNetRecorder::SSent> sent = placements();
  ASSERT_EQ(sent.size(), 1u);
  // The 144 bytes of the placement and one byte for the enabled flag.
  ASSERT_EQ(sent[0].m_Bytes.size(), 145u);
  EXPECT_EQ(sent[0].m_uTarget, NET_TARGET_ALL);
  EXPECT_EQ(std::memcmp(sent[0].m_Bytes.data(), &m_Owner.getPlacement(), 144), 0);
  double x = 0.0, z = 0.0;
  float qy = 0.0f;
  // The placement starts with a matrix of 16 doubles, with x at element 12 (12 * 8 = 96) and z at
  // element 14 (112). The quaternion's four floats follow at 128, so its y part is at 132. A
  // quarter turn about y makes that sin(45 degrees) = 0.7071.
  std::memcpy(&x, sent[0].m_Bytes.data() + 96, 8);
  std::memcpy(&z, sent[0].m_Bytes.data() + 112, 8);
  std::memcpy(&qy, sent[0].m_Bytes.data() + 132, 4);
  EXPECT_EQ(x, 10.0);
  EXPECT_EQ(z, 20.0);
  EXPECT_NEAR(qy, 0.70710677f, 1e-6f);
  EXPECT_EQ(sent[0].m_Bytes[144], 1);

  // A later move alone goes nowhere; asking for it sends it at the next step.
  m_Owner.setPosition(30.0, 0.0, 40.0);
  m_Owner.update(0.02);
  EXPECT_EQ(placements().size(), 1u);
  m_Owner.markPlacementDirty();
  m_Owner.update(0.02);
  EXPECT_EQ(placements().size(), 2u);
}

TEST_F(StaticPlacementTest, DisablingSendsAtOnceEnablingAtTheNextStep)
{
  // Uses up the sending due at the first step, so the packets counted from here on come from the
  // enabling and disabling alone.
  m_Owner.update(0.02);
  ASSERT_EQ(placements().size(), 1u);
  m_Owner.setEnabled(false);
  // No step has run since the call, so the packet was sent from within setEnabled itself.
  ASSERT_EQ(placements().size(), 2u);
  EXPECT_EQ(placements()[1].m_Bytes.at(144), 0);
  m_Owner.setEnabled(false); // no change
  EXPECT_EQ(placements().size(), 2u);
  m_Owner.setEnabled(true);
  EXPECT_EQ(placements().size(), 2u);
  m_Owner.update(0.02);
  ASSERT_EQ(placements().size(), 3u);
  EXPECT_EQ(placements()[2].m_Bytes.at(144), 1);
}

TEST_F(StaticPlacementTest, AReplicaTakesOnlyAWholePlacement)
{
  m_Owner.setOrientation(0.0f, 1.0f, 0.0f, 0.0f);
  m_Owner.setPosition(5.0, 0.0, 6.0);
  m_Owner.update(0.02);
  // Gives a second packet whose flag is 0. It differs from the fresh replica in both flag and
  // position, so a partly applied packet would show in either.
  m_Owner.setEnabled(false);
  const std::vector<CNetRecorder::SSent> sent = placements();
  ASSERT_EQ(sent.size(), 2u);

  // A cut packet changes nothing.
  std::vector<std::uint8_t> cut(sent[1].m_Bytes.begin(), sent[1].m_Bytes.end() - 1);
  // The cut packet still counts as handled; that it was ignored shows only in the unchanged state.
  EXPECT_TRUE(deliverPlacement(m_Replica, cut));
  EXPECT_TRUE(m_Replica.isEnabled());
  EXPECT_EQ(m_Replica.getPlacement().m_Matrix[12], 0.0);

  EXPECT_TRUE(deliverPlacement(m_Replica, sent[1].m_Bytes));
  EXPECT_FALSE(m_Replica.isEnabled());
  EXPECT_EQ(std::memcmp(&m_Replica.getPlacement(), &m_Owner.getPlacement(), 144), 0);
  SWorldState state;
  // The world state is filled from the received placement, along with the fixed, very large mass
  // of a static body.
  m_Replica.processNetPosition(state);
  EXPECT_EQ(state.m_Position.x, 5.0);
  EXPECT_EQ(state.m_Position.z, 6.0);
  EXPECT_EQ(state.m_fMass, 1e15f);
  // A replica sends nothing.
  EXPECT_EQ(placements().size(), 2u);
}

TEST_F(StaticPlacementTest, QuaternionOfEachBranch)
{
  // The diagonal of the rotation part sums to 3 for the identity and to -1 for each half turn,
  // where the single 1 marks the axis. Expected values are in the order x, y, z, w; the sign is
  // checked too, although q and -q are the same rotation.
  struct SCase
  {
    float m_Matrix[16];
    float m_Expected[4];
  };
  // The identity, and half turns about x, y and z: each picks another branch.
  const SCase cases[] = {
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0, 1}},
    {{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0}},
    {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {0, 1, 0, 0}},
    {{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 0}},
  };
  for (const SCase& c : cases)
  {
    float q[4];
    quaternionFromMatrix(c.m_Matrix, q);
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(q[i], c.m_Expected[i]) << i;
  }
}
} // namespace ReplicationTest
