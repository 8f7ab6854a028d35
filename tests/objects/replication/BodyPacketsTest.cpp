// The packets of a physics body as its owner writes them, read byte by byte and handed to a
// replica: position, info, arguments and commands. The owner's sends go through the network
// library's own sender interface to a recorder.
#include "ReplicationSupport.h"

#include "interfaces/core/Error.h"
#include "interfaces/core/Printf.h"
#include "recording/Encoder.h"
#include "tests/support/ServiceWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace SimulationSystem;
using namespace ReplicationTest;

namespace
{
class BodyPacketsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_Owner.initBody());
    m_Replica.setNetworkReplica();
    ASSERT_TRUE(m_Replica.initBody());
    m_Sender.m_Packets.clear();
  }

  CNetRecorder m_Sender;
  TestSupport::CServiceWorld m_World;
  CReplicatedBody m_Owner{(7 << 10) | 0};
  CReplicatedBody m_Replica{(8 << 10) | 0, &m_World};
};

// The trace lines a call writes, read where the server writes them: standard error while
// KALVEX_TRACE is set.
template <class F>
std::string traced(F&& call)
{
  const char* set = std::getenv("KALVEX_TRACE");
  const std::string saved = set ? set : "";
  ::setenv("KALVEX_TRACE", "1", 1);
  ::testing::internal::CaptureStderr();
  call();
  std::string text = ::testing::internal::GetCapturedStderr();
  if (set)
    ::setenv("KALVEX_TRACE", saved.c_str(), 1);
  else
    ::unsetenv("KALVEX_TRACE");
  return text;
}

template <class T>
T fieldAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}
} // namespace

TEST_F(BodyPacketsTest, SevenChannelsOpenInProtocolOrder)
{
  ASSERT_EQ(m_Owner.getChannelCount(), 7);
  const int modes[7] = {2, 1, 4, 1, 3, 3, 3};
  for (int slot = 0; slot < 7; ++slot)
  {
    EXPECT_EQ(m_Owner.getChannelMode(slot), modes[slot]) << slot;
    EXPECT_EQ(m_Owner.getChannelFlag(slot), slot == 0) << slot;
  }
  EXPECT_EQ(channelOfSlot(0), 20);
  EXPECT_EQ(channelOfSlot(6), 24);
}

TEST_F(BodyPacketsTest, PositionPacketWidthsClampsAndRoundTrip)
{
  SWorldState& state = *m_Owner.getWriteState();
  state.m_Position = {10000.0, 10000.5, -3.25};
  // Smoothing starts from the blended values: set both so the blend keeps them.
  state.m_Velocity = m_Owner.getIntake().m_Velocity = {1.0f, 2.0f, -400.0f};
  state.m_AngularVelocity = m_Owner.getIntake().m_AngularVelocity = {0.1f, 0.0f, -0.2f};
  state.m_Orientation = Quatf{-1.5f, 0.0f, 0.25f, 1.0f};
  m_Owner.getAttr().m_CountryID = 201;
  m_Owner.getAttr().m_BelongsToID = 77;
  m_Owner.getAttr().m_Flags0 = 5;
  m_Owner.getAttr().m_CustomData = 6;
  m_Owner.m_UpdateCount = 1;
  m_Owner.writePositionPacket(state);

  const std::vector<CNetRecorder::SSent> sent = m_Sender.onChannel(20);
  ASSERT_EQ(sent.size(), 1u);
  const std::vector<std::uint8_t>& p = sent[0].m_Bytes;
  EXPECT_EQ(sent[0].m_uTarget, NET_TARGET_ALL);
  EXPECT_EQ(fieldAt<std::int32_t>(p, 0), 1);
  EXPECT_EQ(fieldAt<std::int16_t>(p, 4), 201);
  EXPECT_EQ(p[6], 5);
  EXPECT_EQ(p[7], 6);
  // Originator and owner present; y wide; velocity y, z, spin z, quaternion x, z, w in two bytes.
  const std::uint16_t flags = fieldAt<std::uint16_t>(p, 8);
  EXPECT_EQ(flags, 0x0002 | 0x0004 | 0x0010 | 0x0080 | 0x0100 | 0x0800 | 0x1000 | 0x4000 | 0x8000);
  EXPECT_EQ(fieldAt<std::int32_t>(p, 10), m_Owner.getId());
  EXPECT_EQ(fieldAt<std::int32_t>(p, 14), 77);
  EXPECT_EQ(fieldAt<float>(p, 18), 10000.0f);
  EXPECT_EQ(fieldAt<double>(p, 22), 10000.5);
  EXPECT_EQ(fieldAt<float>(p, 30), -3.25f);
  EXPECT_EQ(std::int8_t(p[34]), 100);
  EXPECT_EQ(fieldAt<std::int16_t>(p, 35), 200);
  EXPECT_EQ(fieldAt<std::int16_t>(p, 37), -32767);
  EXPECT_EQ(std::int8_t(p[39]), 100);
  EXPECT_EQ(std::int8_t(p[40]), 0);
  EXPECT_EQ(fieldAt<std::int16_t>(p, 41), -200);
  EXPECT_EQ(fieldAt<std::int16_t>(p, 43), -32767); // −1.5 clamped to −1
  EXPECT_EQ(std::int8_t(p[45]), 0);
  EXPECT_EQ(fieldAt<std::int16_t>(p, 46), 8191);
  EXPECT_EQ(fieldAt<std::int16_t>(p, 48), 32767);
  EXPECT_EQ(p.size(), 50u);

  deliver(m_Replica, sent[0]);
  const SReceivedState& received = m_Replica.getIntake().m_Received;
  EXPECT_EQ(received.m_Position, (Vec3d{10000.0, 10000.5, -3.25}));
  EXPECT_FLOAT_EQ(received.m_Velocity.x, 1.0f);
  EXPECT_FLOAT_EQ(received.m_Velocity.y, 2.0f);
  EXPECT_FLOAT_EQ(received.m_Velocity.z, -327.67f);
  EXPECT_FLOAT_EQ(received.m_AngularVelocity.z, -0.2f);
  EXPECT_FLOAT_EQ(received.m_Orientation.x, -1.0f);
  EXPECT_FLOAT_EQ(received.m_Orientation.w, 1.0f);
  EXPECT_EQ(received.m_iUpdateCount, 1);
  EXPECT_EQ(received.m_Pending, 1);
  EXPECT_EQ(m_Replica.getAttr().m_CountryID, 201);
  EXPECT_EQ(m_Replica.getAttr().m_BelongsToID, 77);
  EXPECT_EQ(m_Replica.getOriginatorId(), m_Owner.getId());

  // A packet cut short changes nothing, not even half a state.
  m_Replica.getIntake().m_Received.m_Pending = 0;
  CNetRecorder::SSent cut = sent[0];
  cut.m_Bytes.pop_back();
  cut.m_Bytes[0] = 99;
  deliver(m_Replica, cut);
  EXPECT_EQ(received.m_iUpdateCount, 1);
  EXPECT_EQ(received.m_Pending, 0);
}

// The ten scaled values close the packet: NaN goes out as 0, huge values at the limit, the rest
// towards zero.
TEST_F(BodyPacketsTest, PositionPacketScalesNaNHugeAndSmallValues)
{
  SWorldState& state = *m_Owner.getWriteState();
  state.m_Velocity = m_Owner.getIntake().m_Velocity = {std::nanf(""), 1e30f, -1e30f};
  state.m_AngularVelocity = m_Owner.getIntake().m_AngularVelocity = {-0.0f, 0.0005f, -0.0015f};
  state.m_Orientation = Quatf{0.0f, 0.0f, 0.0f, 1.0f};
  m_Owner.m_UpdateCount = 1;
  m_Owner.writePositionPacket(state);

  const std::vector<CNetRecorder::SSent> sent = m_Sender.onChannel(20);
  ASSERT_EQ(sent.size(), 1u);
  const std::vector<std::uint8_t>& p = sent[0].m_Bytes;
  EXPECT_EQ(fieldAt<std::uint16_t>(p, 8) & 0xFFC0, 0x0080 | 0x0100 | 0x8000);
  const std::size_t at = p.size() - 13;
  EXPECT_EQ(std::int8_t(p[at]), 0);
  EXPECT_EQ(fieldAt<std::int16_t>(p, at + 1), 32767);
  EXPECT_EQ(fieldAt<std::int16_t>(p, at + 3), -32767);
  const std::int8_t narrow[6] = {0, 0, -1, 0, 0, 0};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(std::int8_t(p[at + 5 + i]), narrow[i]) << i;
  EXPECT_EQ(fieldAt<std::int16_t>(p, at + 11), 32767);
}

TEST_F(BodyPacketsTest, FreeBodiesSendEveryTenthStepAttachedEveryTwentyFifth)
{
  CReplicatedBody parent((9 << 10) | 0);
  ASSERT_TRUE(parent.initBody());
  SAttachSite site;
  site.m_iId = 3;
  parent.insertAttachSite(site);
  for (bool attached : {false, true})
  {
    if (attached)
    {
      ASSERT_TRUE(parent.attachChild(&m_Owner, 3));
    }
    m_Sender.m_Packets.clear();
    std::vector<int> steps;
    for (int count = 1; count <= 60; ++count)
    {
      m_Owner.m_UpdateCount = count;
      m_Owner.writePositionPacket(*m_Owner.getWriteState());
      if (m_Sender.onChannel(20).size() > steps.size())
        steps.push_back(count);
    }
    EXPECT_EQ(steps, attached ? (std::vector<int>{1, 26, 51}) : (std::vector<int>{1, 11, 21, 31, 41, 51}));
  }
  parent.detachChild(&m_Owner);
}

TEST_F(BodyPacketsTest, ACentreOfMassMovedOverFiveCentimetresAsksForInfo)
{
  m_Owner.m_UpdateCount = 1;
  m_Owner.m_InfoUpdate = 0;
  m_Owner.getWriteState()->m_CenterOfMass = {0.05f, 0.0f, 0.0f};
  m_Owner.writePositionPacket(*m_Owner.getWriteState());
  EXPECT_FALSE(m_Owner.isInfoUpdateDue());
  m_Owner.m_UpdateCount = 11;
  m_Owner.getWriteState()->m_CenterOfMass = {0.0f, 0.06f, 0.0f};
  m_Owner.writePositionPacket(*m_Owner.getWriteState());
  EXPECT_TRUE(m_Owner.isInfoUpdateDue());
}

// A replica made in mid-air shows its first packet where the owner is, not on its way there
// from the origin.
TEST_F(BodyPacketsTest, AFreshReplicaStartsWhereItsFirstPacketPutsIt)
{
  m_Owner.m_UpdateCount = 1;
  m_Owner.getWriteState()->m_Position = {300.0, 1500.0, -40.0};
  m_Owner.writePositionPacket(*m_Owner.getWriteState());
  deliver(m_Replica, m_Sender.onChannel(20).at(0));
  EXPECT_EQ(m_Replica.getIntake().m_Received.m_SameParent, 0);
  SWorldState out;
  m_World.m_dTime = 0.02;
  m_Replica.processNetPosition(out);
  EXPECT_TRUE(m_Replica.isNetworkActive());
  EXPECT_NEAR(out.m_Position.y, 1500.0, 1e-9);
  EXPECT_NEAR(out.m_Position.x, 300.0, 1e-9);
}

TEST_F(BodyPacketsTest, ReplicaGoesInactiveAfterEightSecondsAndRestartsOnTheNextPacket)
{
  m_Owner.m_UpdateCount = 1;
  m_Owner.getWriteState()->m_Position = {5.0, 6.0, 7.0};
  m_Owner.writePositionPacket(*m_Owner.getWriteState());
  const CNetRecorder::SSent first = m_Sender.onChannel(20).at(0);
  deliver(m_Replica, first);
  SWorldState out;
  m_Replica.processNetPosition(out);
  EXPECT_TRUE(m_Replica.isNetworkActive());

  m_World.m_dTime = 8.0;
  m_Replica.processNetPosition(out);
  EXPECT_TRUE(m_Replica.isNetworkActive());
  m_World.m_dTime = 8.02;
  m_Replica.processNetPosition(out);
  EXPECT_FALSE(m_Replica.isNetworkActive());
  EXPECT_EQ(m_Replica.getIntake().m_Received.m_Reset, 1);
  m_World.m_dTime = 9.0;
  m_Replica.processNetPosition(out);
  EXPECT_FALSE(m_Replica.isNetworkActive());

  // The next packet starts the history again from itself.
  m_Owner.m_UpdateCount = 11;
  m_Owner.getWriteState()->m_Position = {50.0, 6.0, 7.0};
  m_Owner.writePositionPacket(*m_Owner.getWriteState());
  deliver(m_Replica, m_Sender.onChannel(20).at(1));
  const SNetIntake& intake = m_Replica.getIntake();
  EXPECT_EQ(intake.m_PreviousReceived.m_Position, (Vec3d{50.0, 6.0, 7.0}));
  EXPECT_EQ(intake.m_Received.m_Reset, 0);
  EXPECT_EQ(intake.m_Received.m_SameParent, 0);
  m_Replica.processNetPosition(out);
  EXPECT_TRUE(m_Replica.isNetworkActive());
  EXPECT_EQ(out.m_Position, (Vec3d{50.0, 6.0, 7.0}));
}

// An image on a world that takes one step to its owner's two, as a loaded machine's worlds do:
// the owner's tick it stamps hits with follows the owner's count, where the filtered offset
// trails by hundreds of ticks and the owner would drop those hits as outdated.
TEST_F(BodyPacketsTest, AnImageOfAFasterWorldKnowsItsOwnersTick)
{
  SWorldState out;
  std::size_t delivered = 0;
  int steps = 0;
  for (int count = 1; count <= 3000; ++count)
  {
    m_Owner.m_UpdateCount = count;
    m_Owner.writePositionPacket(*m_Owner.getWriteState());
    if (count % 2 != 0)
      continue;
    m_Replica.m_UpdateCount = ++steps;
    m_World.m_dTime = steps * 0.02;
    for (const std::vector<CNetRecorder::SSent> sent = m_Sender.onChannel(20); delivered < sent.size(); ++delivered)
      ASSERT_TRUE(deliver(m_Replica, sent[delivered]));
    m_Replica.processNetPosition(out);
    if (count % 20 == 0)
    {
      SCOPED_TRACE(count);
      EXPECT_LE(m_Replica.getLatestOwnerTick(false), count);
      EXPECT_GE(m_Replica.getLatestOwnerTick(false), count - 20);
    }
  }
  EXPECT_LT(m_Replica.getEstimatedOwnerTick(false), 3000 - 200);
  // The newest packet, of count 2991, was taken at the image's step 1496; it has taken four since.
  EXPECT_EQ(m_Replica.getLatestOwnerTick(false), 2991 + 4);
  // The owner's own tick is its count.
  EXPECT_EQ(m_Owner.getLatestOwnerTick(true), 3000);
}

TEST_F(BodyPacketsTest, InfoPacketLayoutCutNameAndReplicaApplies)
{
  m_Owner.setMissionObjectName(std::string(300, 'n').c_str());
  m_Owner.m_Skin = "skin1";
  m_Owner.m_ControlState = 4;
  m_Owner.setInfoFlags(9);
  SWorldState& state = *m_Owner.getWriteState();
  state.m_CenterOfMass = {1, 2, 3};
  state.m_Inertia = {4, 5, 6};
  state.m_fMass = 700;
  m_Owner.m_UpdateCount = 1;
  m_Owner.writeInfoPacket();
  EXPECT_TRUE(m_Sender.onChannel(24).empty()); // not before the second step
  m_Owner.m_UpdateCount = 2;
  m_Owner.writeInfoPacket();
  EXPECT_FALSE(m_Owner.isInfoUpdateDue());
  m_Owner.writeInfoPacket();
  const std::vector<CNetRecorder::SSent> sent = m_Sender.onChannel(24);
  ASSERT_EQ(sent.size(), 1u);
  const std::vector<std::uint8_t>& p = sent[0].m_Bytes;
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(fieldAt<std::int32_t>(p, 1), 4);
  EXPECT_EQ(fieldAt<std::int32_t>(p, 5), 9);
  EXPECT_EQ(p[9], 255);
  EXPECT_EQ(p[10 + 255], 0);
  EXPECT_EQ(p[266], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 267), 5), "skin1");
  EXPECT_EQ(fieldAt<std::int32_t>(p, 272), GOT_PLANE);
  EXPECT_EQ(fieldAt<float>(p, 276 + 6 * 4), 700.0f);
  EXPECT_EQ(p.size(), 276u + 28u);

  deliver(m_Replica, sent[0]);
  EXPECT_EQ(m_Replica.getMissionObjectName(), std::string(255, 'n'));
  EXPECT_EQ(m_Replica.getSkin(), "skin1");
  EXPECT_EQ(m_Replica.getControlState(), 4);
  EXPECT_EQ(m_Replica.getInfoFlags(), 9);
  EXPECT_EQ(m_Replica.m_fReceivedMass, 700.0f);
  EXPECT_EQ(m_Replica.m_ReceivedCenterOfMass, (Vec3f{1, 2, 3}));
  EXPECT_TRUE(m_Replica.isEnabled());

  // A disabled owner disables the replica; a short packet does nothing.
  m_Owner.setEnabled(false);
  m_Owner.writeInfoPacket();
  CNetRecorder::SSent off = m_Sender.onChannel(24).at(1);
  CNetRecorder::SSent cut = off;
  cut.m_Bytes.resize(cut.m_Bytes.size() - 1);
  deliver(m_Replica, cut);
  EXPECT_TRUE(m_Replica.isEnabled());
  deliver(m_Replica, off);
  EXPECT_FALSE(m_Replica.isEnabled());
}

TEST_F(BodyPacketsTest, AChangedKindWordGoesOutInTheNextInfoPacket)
{
  m_Owner.m_UpdateCount = 2;
  m_Owner.writeInfoPacket();
  ASSERT_FALSE(m_Owner.isInfoUpdateDue());
  m_Owner.setObjectKindWord(GOT_PLANE);
  EXPECT_FALSE(m_Owner.isInfoUpdateDue()) << "the same kind";
  m_Owner.setObjectKindWord(GOT_TRASH);
  EXPECT_TRUE(m_Owner.isInfoUpdateDue());
  m_Owner.writeInfoPacket();
  const std::vector<CNetRecorder::SSent> sent = m_Sender.onChannel(24);
  ASSERT_FALSE(sent.empty());
  // The kind is the word before the seven mass floats that end the packet.
  const std::vector<std::uint8_t>& p = sent.back().m_Bytes;
  ASSERT_GE(p.size(), 32u);
  EXPECT_EQ(fieldAt<std::int32_t>(p, p.size() - 28 - 4), GOT_TRASH);
  EXPECT_EQ(m_Owner.getGameObjectType(), GOT_TRASH);
  // A replica asks for nothing.
  m_Replica.m_UpdateCount = 2;
  m_Replica.writeInfoPacket();
  ASSERT_FALSE(m_Replica.isInfoUpdateDue());
  m_Replica.setObjectKindWord(GOT_TRASH);
  EXPECT_FALSE(m_Replica.isInfoUpdateDue());
}

TEST_F(BodyPacketsTest, InfoSettersStoreTheirWordsAndRotPredictStaysWithinZeroToOne)
{
  m_Owner.setNetSpinSmooth(0.25f);
  EXPECT_EQ(m_Owner.getNetSpinSmooth(), 0.25f);
  m_Owner.setCloseSphere(0x12345678);
  EXPECT_EQ(m_Owner.getCloseSphere(), 0x12345678);
  struct SCase
  {
    float m_fGiven;
    float m_fStored;
  };
  const SCase cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {-0.25f, 0.0f},
                         {std::nanf(""), 0.0f}, {INFINITY, 1.0f}};
  for (const SCase& c : cases)
  {
    m_Owner.setRotPredict(c.m_fGiven);
    EXPECT_EQ(m_Owner.getRotPredict(), c.m_fStored) << c.m_fGiven;
  }
}

TEST_F(BodyPacketsTest, ArgumentThresholdFirstSendAndEveryFifthStep)
{
  // Class 0x10: every 5th step. The first send goes whatever the value.
  struct SCase
  {
    float m_fFrom;
    float m_fTo;
    bool m_bSent;
  } const cases[] = {{0.5f, 0.505f, false}, {0.5f, 0.5051f, true}, {0.25f, 0.255f, false}, {0.0f, 0.0f, false}};
  for (const SCase& c : cases)
  {
    CReplicatedBody owner((20 << 10) | 0);
    ASSERT_TRUE(owner.initBody());
    m_Sender.m_Packets.clear();
    owner.setArgument(40, c.m_fFrom, 0x0010);
    owner.m_UpdateCount = 1;
    owner.writeAnimationPacket(owner.getWriteState()->m_Animation);
    ASSERT_EQ(m_Sender.onChannel(19).size(), 1u) << c.m_fFrom;
    for (int count = 2; count <= 6; ++count)
    {
      owner.setArgument(40, c.m_fTo, 0x0010);
      owner.m_UpdateCount = count;
      owner.writeAnimationPacket(owner.getWriteState()->m_Animation);
    }
    EXPECT_EQ(m_Sender.onChannel(19).size(), c.m_bSent ? 2u : 1u) << c.m_fFrom << " " << c.m_fTo;
  }
}

// A packet that reached 64 bytes of argument words or 96 of command pairs goes out and the rest
// follow in the next, in order; a packet just full leaves no empty one behind.
TEST_F(BodyPacketsTest, FullArgumentAndCommandPacketsGoOutAndTheRestFollow)
{
  struct SCase
  {
    int m_iCount;
    std::vector<std::size_t> m_ArgSizes;
    std::vector<std::size_t> m_CommandSizes;
  } const cases[] = {{16, {64}, {96}}, {17, {64, 4}, {96, 6}}, {40, {64, 64, 32}, {96, 96, 48}}};
  for (const SCase& c : cases)
  {
    CReplicatedBody owner((21 << 10) | 0);
    ASSERT_TRUE(owner.initBody());
    m_Sender.m_Packets.clear();
    for (int k = 0; k < c.m_iCount; ++k)
    {
      SAnimationVal argument;
      argument.m_iId = 100 + k;
      argument.setValue(0.25f);
      argument.m_uFlags = 0x0010;
      owner.getWriteState()->m_Animation.push_back(argument);
      owner.setCommandI(200 + k, std::uint32_t(k), 0x0010);
    }
    owner.m_UpdateCount = 1;
    owner.writeAnimationPacket(owner.getWriteState()->m_Animation);
    owner.writeCommandPacket(owner.getCommands());

    std::vector<std::size_t> argSizes, commandSizes;
    std::vector<std::uint8_t> args, commands;
    for (const CNetRecorder::SSent& sent : m_Sender.onChannel(19))
    {
      argSizes.push_back(sent.m_Bytes.size());
      args.insert(args.end(), sent.m_Bytes.begin(), sent.m_Bytes.end());
    }
    for (const CNetRecorder::SSent& sent : m_Sender.onChannel(22))
    {
      commandSizes.push_back(sent.m_Bytes.size());
      commands.insert(commands.end(), sent.m_Bytes.begin(), sent.m_Bytes.end());
    }
    EXPECT_EQ(argSizes, c.m_ArgSizes) << c.m_iCount;
    EXPECT_EQ(commandSizes, c.m_CommandSizes) << c.m_iCount;
    ASSERT_EQ(args.size(), std::size_t(c.m_iCount) * 4);
    ASSERT_EQ(commands.size(), std::size_t(c.m_iCount) * 6);
    for (int k = 0; k < c.m_iCount; ++k)
    {
      // 0.25 × 16383 = 4095 in the low 14 bits, no smoothing bits.
      EXPECT_EQ(fieldAt<std::uint32_t>(args, std::size_t(k) * 4), std::uint32_t(100 + k) << 16 | 4095u) << k;
      EXPECT_EQ(fieldAt<std::uint16_t>(commands, std::size_t(k) * 6), 200 + k) << k;
      EXPECT_EQ(fieldAt<std::uint32_t>(commands, std::size_t(k) * 6 + 2), std::uint32_t(k)) << k;
    }
  }
}

TEST_F(BodyPacketsTest, ChangingArgumentGoesEveryFifthStepThenSettlesWithCountersModulo128)
{
  std::vector<int> sendSteps;
  std::vector<int> counters;
  int count = 0;
  auto step = [&](float value) {
    ++count;
    m_Owner.m_UpdateCount = count;
    m_Owner.setArgument(7, value, 0x0012);
    const std::size_t before19 = m_Sender.onChannel(19).size();
    const std::size_t before21 = m_Sender.onChannel(21).size();
    m_Owner.writeAnimationPacket(m_Owner.getWriteState()->m_Animation);
    if (m_Sender.onChannel(19).size() > before19)
      sendSteps.push_back(count);
    if (m_Sender.onChannel(21).size() > before21)
      counters.push_back(int(m_Owner.settleCounter(0)));
  };
  // Changing for 20 steps: sent on 1, 6, 11, 16.
  for (int i = 0; i < 20; ++i)
    step(0.01f * float(i));
  EXPECT_EQ(sendSteps, (std::vector<int>{1, 6, 11, 16}));
  EXPECT_TRUE(counters.empty());
  // Still: once more than 100 steps passed since the last send, one snapshot with counter 0.
  for (int i = 0; i < 200; ++i)
    step(0.19f);
  ASSERT_EQ(counters, (std::vector<int>{0}));

  // The replica applies a numbered snapshot once.
  deliver(m_Replica, m_Sender.onChannel(21).back());
  deliver(m_Replica, m_Sender.onChannel(21).back());
  m_Replica.receiveNetArguments(m_Replica.m_ReceivedArgs);
  deliver(m_Replica, m_Sender.onChannel(21).back());
  EXPECT_EQ(m_Replica.m_ReceivedArgWords.size(), 0);
  ASSERT_EQ(m_Replica.m_ReceivedArgs.size(), 1);
  EXPECT_NEAR(m_Replica.m_ReceivedArgs.valueAt(0).getValue(), 0.19f, 2.0f / 16383);

  // Each later settle counts on, wrapping from 127 to 0.
  for (int settle = 1; settle <= 128; ++settle)
  {
    step(0.5f + 0.1f * float(settle % 2));
    while (count % 5 != 1)
      step(0.5f + 0.1f * float(settle % 2));
    for (int i = 0; i < 130; ++i)
      step(0.5f + 0.1f * float(settle % 2));
  }
  ASSERT_EQ(counters.size(), 129u);
  EXPECT_EQ(counters[1], 1);
  EXPECT_EQ(counters[127], 127);
  EXPECT_EQ(counters[128], 0);
}

TEST_F(BodyPacketsTest, ReceivedArgumentsMergeAndOversizedOrMismatchedPacketsAreDropped)
{
  // Seventeen words on channel 19 are dropped whole; sixteen are taken.
  for (int words : {17, 16})
  {
    CNetRecorder::SSent packet{19, NET_TARGET_ALL, std::vector<std::uint8_t>(std::size_t(words) * 4, 0)};
    deliver(m_Replica, packet);
  }
  EXPECT_EQ(m_Replica.m_ReceivedArgWords.size(), 16);
  m_Replica.m_ReceivedArgWords.clear();

  // Counts that disagree change nothing and say so.
  CEncoderFELICS<unsigned short, unsigned long> ids;
  CEncoderRLE<unsigned short> values;
  CEncoderFELICS<unsigned char, unsigned long> bytes;
  const std::uint16_t twoIds[2] = {3, 4};
  const std::uint16_t oneValue[1] = {65535};
  const std::uint8_t flags[2] = {2, 2};
  CNetRecorder::SSent packet{21, NET_TARGET_ALL, {}};
  appendSection(packet.m_Bytes, ids, twoIds, 2);
  appendSection(packet.m_Bytes, values, oneValue, 1);
  appendSection(packet.m_Bytes, bytes, flags, 2);
  appendSection(packet.m_Bytes, bytes, flags, 2);
  EXPECT_EQ(traced([&] { deliver(m_Replica, packet); }), "Error!!! Can not parse received anim states: 2\n");
  EXPECT_EQ(m_Replica.m_ReceivedArgWords.size(), 0);

  // A byte count past the packet's end drops it without a word.
  packet.m_Bytes[0] = 200;
  EXPECT_EQ(traced([&] { deliver(m_Replica, packet); }), "");

  // The last value of an id wins; what the body set itself this step wins over both.
  m_Replica.m_ReceivedArgWords.push_back((5u << 16) | 16383u);
  m_Replica.m_ReceivedArgWords.push_back((5u << 16) | 0x8000u);
  m_Replica.m_ReceivedArgWords.push_back((6u << 16) | 0x4000u | 8191u);
  m_Replica.addOwnArgument(9, 0.25f, 0);
  m_Replica.receiveNetArguments(m_Replica.m_ReceivedArgs);
  EXPECT_EQ(m_Replica.m_ReceivedArgWords.size(), 0);
  ASSERT_EQ(m_Replica.m_ReceivedArgs.size(), 3);
  EXPECT_EQ(m_Replica.m_ReceivedArgs.valueAt(0).getValue(), 0.0f);
  EXPECT_EQ(m_Replica.m_ReceivedArgs.valueAt(0).m_uFlags, ANIM_SMOOTH_LINEAR);
  EXPECT_EQ(m_Replica.m_ReceivedArgs.valueAt(1).m_uFlags, ANIM_SMOOTH_CYCLIC);
  EXPECT_EQ(m_Replica.m_ReceivedArgs.valueAt(2).getValue(), 0.25f);
}

TEST_F(BodyPacketsTest, CommandsRatesStatesAndTheStatePeriod)
{
  m_Owner.setCommandI(100, 7, 0x0010);          // every 10th step on channel 22
  m_Owner.setCommandI(15000, 0x800000, 0x0012); // a state: channel 23 only, whatever its class
  m_Owner.setCommandI(300, 1, 0x0040 | 0x0010); // only under a replica parent
  m_Owner.setCommandI(400, 1, 0);               // not replicated
  std::vector<int> periods;
  for (int count = 1; count <= 12; ++count)
  {
    m_Owner.m_UpdateCount = count;
    if (count == 2)
      m_Owner.setCommandI(15000, 0x400000, 0x0012);
    m_Owner.writeCommandPacket(m_Owner.getCommands());
    periods.push_back(m_Owner.m_CmdStatePeriod);
  }
  const std::vector<CNetRecorder::SSent> rated = m_Sender.onChannel(22);
  ASSERT_EQ(rated.size(), 1u); // the first step; 11 finds it unchanged
  ASSERT_EQ(rated[0].m_Bytes.size(), 6u);
  EXPECT_EQ(fieldAt<std::uint16_t>(rated[0].m_Bytes, 0), 100);
  EXPECT_EQ(fieldAt<std::uint32_t>(rated[0].m_Bytes, 2), 7u);
  const std::vector<CNetRecorder::SSent> states = m_Sender.onChannel(23);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].m_Bytes, (std::vector<std::uint8_t>{4, 0, 0x98, 0x3A, 0, 0, 0x80, 0}));
  // Sent on 1 (period 1 → 2) and on 3 (→ 4); minus one on steps 4, 8 and 12.
  EXPECT_EQ(periods, (std::vector<int>{2, 2, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1}));

  // Seven words carry two commands; a count past the end drops the packet.
  const std::uint8_t seven[14] = {7, 0, 1, 0, 0x34, 0x12, 0x78, 0x56, 2, 0, 5, 0, 0, 0};
  CNetRecorder::SSent packet{23, NET_TARGET_ALL, std::vector<std::uint8_t>(seven, seven + 14)};
  EXPECT_EQ(traced([&] { deliver(m_Replica, packet); }), "Received commands states: 2\n");
  std::int32_t value = 0;
  ASSERT_TRUE(m_Replica.getCommandRaw(1, value));
  EXPECT_EQ(std::uint32_t(value), 0x56781234u);
  ASSERT_TRUE(m_Replica.getCommandRaw(2, value));
  EXPECT_EQ(value, 5);
  packet.m_Bytes[0] = 10;
  packet.m_Bytes[10] = 9;
  deliver(m_Replica, packet);
  ASSERT_TRUE(m_Replica.getCommandRaw(2, value));
  EXPECT_EQ(value, 5);

  // Channel 22 pairs go into the map, the old value kept as previous.
  deliver(m_Replica, rated[0]);
  deliver(m_Replica, CNetRecorder::SSent{22, NET_TARGET_ALL, {100, 0, 9, 0, 0, 0}});
  const SAnimationVal& entry = m_Replica.getCommands().valueAt(m_Replica.getCommands().find(100));
  EXPECT_EQ(entry.m_uValue, 9u);
  EXPECT_EQ(entry.m_uPrevValue, 7u);
}

// Every float of an info packet in turn, NaN and either infinity: the packet is refused whole,
// the replica keeps what it had, and the world says so once, then once a second with a count.
TEST_F(BodyPacketsTest, InfoAndPositionWithANonFiniteValueAreRefusedWholeAndLoggedOnceASecond)
{
  SWorldState& state = *m_Owner.getWriteState();
  state.m_CenterOfMass = {1, 2, 3};
  state.m_Inertia = {4, 5, 6};
  state.m_fMass = 700;
  m_Owner.m_ControlState = 4;
  m_Owner.m_UpdateCount = 2;
  m_Owner.writeInfoPacket();
  const std::vector<CNetRecorder::SSent> sent = m_Sender.onChannel(24);
  ASSERT_EQ(sent.size(), 1u);
  deliver(m_Replica, sent[0]);
  ASSERT_EQ(m_Replica.m_ControlState, 4);
  ASSERT_EQ(m_Replica.m_fReceivedMass, 700.0f);
  m_Replica.m_ControlState = 0;
  // The seven floats close the packet.
  const std::size_t massAt = sent[0].m_Bytes.size() - 7 * sizeof(float);

  const unsigned errorsBefore = CGlobalError::ms_pErr->count();
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
  int refused = 0;
  for (int field = 0; field < 7; ++field)
    for (float value : bad)
    {
      CNetRecorder::SSent hostile = sent[0];
      std::memcpy(hostile.m_Bytes.data() + massAt + 4 * field, &value, sizeof(value));
      deliver(m_Replica, hostile);
      ++refused;
    }
  EXPECT_EQ(m_Replica.m_fReceivedMass, 700.0f);
  EXPECT_EQ(m_Replica.m_ReceivedCenterOfMass, (Vec3f{1, 2, 3}));
  EXPECT_EQ(m_Replica.m_ReceivedInertia, (Vec3f{4, 5, 6}));
  EXPECT_EQ(m_Replica.m_ControlState, 0); // nothing of a refused packet is taken
  EXPECT_EQ(CGlobalError::ms_pErr->count(), errorsBefore + 1);
  char first[128];
  std::snprintf(first, sizeof(first), "Network object #%x: a packet of channel 24 with a non-finite value refused",
                unsigned(m_Replica.getId()));
  EXPECT_EQ(CGlobalError::ms_pErr->lastText(), first);

  // A second later the next refusal says how many were held back.
  m_World.m_dTime = 1.0;
  deliver(m_Replica, CNetRecorder::SSent{24, NET_TARGET_ALL, [&] {
                                           std::vector<std::uint8_t> bytes = sent[0].m_Bytes;
                                           std::memcpy(bytes.data() + massAt, &bad[0], sizeof(float));
                                           return bytes;
                                         }()});
  EXPECT_EQ(CGlobalError::ms_pErr->count(), errorsBefore + 2);
  EXPECT_EQ(CGlobalError::ms_pErr->lastText(), std::string(first) + " (" + std::to_string(refused - 1) + " more held back)");

  // A position whose x is no number: its country and everything else stay as they were.
  m_Owner.m_UpdateCount = 1; // a step that sends one
  m_Owner.writePositionPacket(state);
  const std::vector<CNetRecorder::SSent> positions = m_Sender.onChannel(20);
  ASSERT_EQ(positions.size(), 1u);
  CNetRecorder::SSent position = positions[0];
  const std::int16_t country = 77;
  std::memcpy(position.m_Bytes.data() + 4, &country, sizeof(country));
  // After the fixed fields: parent and site, originator and belonging as their flags say; x narrow.
  const std::uint16_t flags = fieldAt<std::uint16_t>(position.m_Bytes, 8);
  ASSERT_EQ(flags & 0x0008, 0);
  const std::size_t xAt = 10 + ((flags & 1) ? 5 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 4 : 0);
  std::memcpy(position.m_Bytes.data() + xAt, &bad[1], sizeof(float));
  const std::int32_t countryBefore = m_Replica.getAttr().m_CountryID;
  deliver(m_Replica, position);
  EXPECT_EQ(m_Replica.getAttr().m_CountryID, countryBefore);
  EXPECT_EQ(CGlobalError::ms_pErr->count(), errorsBefore + 3); // its own channel, its own first line
}

// A peer naming ever new command ids fills the replica's table to its ceiling and no further; the
// ids it holds still take new values, and the refusal is said once.
TEST_F(BodyPacketsTest, AReplicasCommandTableStopsAtItsCeiling)
{
  const unsigned errorsBefore = CGlobalError::ms_pErr->count();
  for (std::uint32_t first = 0; first < 65536; first += 1000)
  {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t id = first; id < std::min(first + 1000, 65536u); ++id)
    {
      const std::uint16_t id16 = std::uint16_t(id);
      const std::uint32_t value = 1;
      bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(&id16), reinterpret_cast<const std::uint8_t*>(&id16) + 2);
      bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(&value), reinterpret_cast<const std::uint8_t*>(&value) + 4);
    }
    deliver(m_Replica, CNetRecorder::SSent{22, NET_TARGET_ALL, bytes});
  }
  EXPECT_EQ(m_Replica.getCommands().size(), CPhysicsBody::MAX_REPLICA_TABLE);
  EXPECT_EQ(CGlobalError::ms_pErr->count(), errorsBefore + 1);
  deliver(m_Replica, CNetRecorder::SSent{22, NET_TARGET_ALL, {5, 0, 9, 0, 0, 0}});
  std::int32_t value = 0;
  ASSERT_TRUE(m_Replica.getCommandRaw(5, value));
  EXPECT_EQ(value, 9);
}
