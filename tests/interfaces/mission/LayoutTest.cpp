// Byte layouts callers read by offset, the message names and the physics random generator.
#include "interfaces/mission/MissionMessages.h"
#include "interfaces/mission/PhysicsRandom.h"
#include "interfaces/mission/PlaneDesc.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace MissionManagerSpace;

// Pins what other code takes for granted about these types: where each member sits in memory, how
// ids map to names, and which numbers the generator yields. The layout tests compare sizeof and
// offsetof with fixed numbers, so inserting, reordering or resizing a member fails here. The
// generator tests check the formula on one thread, then that threads sharing a generator end where
// the same number of serial steps would.
TEST(MissionLayout, PlaneDescOffsets)
{
  EXPECT_EQ(sizeof(PlaneDesc), 360u);
  const std::size_t offsets[] = {
    offsetof(PlaneDesc, m_iSet), offsetof(PlaneDesc, m_iStock), offsetof(PlaneDesc, m_iValueA),
    offsetof(PlaneDesc, m_iStartMode), offsetof(PlaneDesc, m_uFlagB), offsetof(PlaneDesc, m_uFlagC),
    offsetof(PlaneDesc, m_uFlagD), offsetof(PlaneDesc, m_uFlagE), offsetof(PlaneDesc, m_bRenewable),
    offsetof(PlaneDesc, m_iValueF), offsetof(PlaneDesc, m_iValueG), offsetof(PlaneDesc, m_fValueH),
    offsetof(PlaneDesc, m_iValueI), offsetof(PlaneDesc, m_iRenewalTime), offsetof(PlaneDesc, m_dStartHeight),
    offsetof(PlaneDesc, m_uFlagJ), offsetof(PlaneDesc, m_uFirstSequence), offsetof(PlaneDesc, m_iValueK),
    offsetof(PlaneDesc, m_sScript), offsetof(PlaneDesc, m_sTextL), offsetof(PlaneDesc, m_sSkin),
    offsetof(PlaneDesc, m_sTextM), offsetof(PlaneDesc, m_sTextN), offsetof(PlaneDesc, m_sTextO),
    offsetof(PlaneDesc, m_sTextP), offsetof(PlaneDesc, m_sTextQ)};
  // From m_sScript on, the members lie 32 bytes apart, so the last one at 328 ends at 360, the
  // size checked above.
  const std::size_t expected[] = {0, 4, 8, 12, 16, 17, 18, 19, 20, 24, 28, 32, 36,
                                  40, 48, 56, 57, 68, 104, 136, 168, 200, 232, 264, 296, 328};
  ASSERT_EQ(std::size(offsets), std::size(expected));
  for (std::size_t i = 0; i < std::size(offsets); ++i)
    EXPECT_EQ(offsets[i], expected[i]) << i;
}

TEST(MissionLayout, WorldMessageOffsetsAndText)
{
  EXPECT_EQ(sizeof(SWorldMessage), 152u);
  EXPECT_EQ(offsetof(SWorldMessage, m_iEntityId), 0u);
  EXPECT_EQ(offsetof(SWorldMessage, m_iMessageId), 4u);
  EXPECT_EQ(offsetof(SWorldMessage, m_uFromWorld), 8u);
  EXPECT_EQ(offsetof(SWorldMessage, m_iArg1), 12u);
  EXPECT_EQ(offsetof(SWorldMessage, m_iArg2), 16u);
  EXPECT_EQ(offsetof(SWorldMessage, m_Data), 21u);

  SWorldMessage message;
  std::string longText(200, 'x');
  // Text is cut to 127 characters, and the shorter text set next must hide what is left of this
  // one.
  message.setText(longText.c_str());
  EXPECT_EQ(message.getText(), std::string(127, 'x'));
  message.setText("end");
  EXPECT_EQ(message.getText(), "end");
  EXPECT_EQ(reinterpret_cast<const char*>(&message)[21], 'e');
  // Offset 45 is not a multiple of eight, so put and get cannot count on an aligned double.
  message.put<double>(45, 2.5);
  EXPECT_EQ(message.get<double>(45), 2.5);
}

TEST(MissionLayout, MessageNames)
{
  // Valid ids run from 0 to 79; the count itself and negative ids give a null name.
  EXPECT_EQ(MSPM_SIZEOF, 80);
  EXPECT_STREQ(getMSPMessageName(0), "MSPM_CMD_IDLE");
  EXPECT_STREQ(getMSPMessageName(9), "MSPM_EVENT_KILLED");
  EXPECT_STREQ(getMSPMessageName(59), "MSPM_CMD_BEHAVIOUR_COUNTRY");
  EXPECT_STREQ(getMSPMessageName(74), "MSPM_TR_SERVERINPUT");
  EXPECT_STREQ(getMSPMessageName(79), "MSPM_EVENT_MOORED");
  EXPECT_EQ(getMSPMessageName(80), nullptr);
  EXPECT_EQ(getMSPMessageName(-1), nullptr);
  EXPECT_TRUE(isMSPCommand(MSPM_CMD_BEHAVIOUR_COUNTRY));
  EXPECT_FALSE(isMSPCommand(MSPM_EVENT_KILLED));
  EXPECT_FALSE(isMSPCommand(MSPM_TR_MISSIONEND));
}

TEST(PhysicsRandom, StepsAsTheLinearCongruence)
{
  CPhysicsRandom random(1);
  // From state 1 the step gives 1 * 1664525 + 1013904223 = 1015568748.
  EXPECT_EQ(random.step(), 1015568748u);
  EXPECT_EQ(random.get(), 1015568748u);
  random.set(0xFFFFFFFFu);
  // The product wraps modulo 2^32: 0xFFFFFFFF acts as -1, giving 1013904223 - 1664525 =
  // 1012239698.
  EXPECT_EQ(random.step(), std::uint32_t(0xFFFFFFFFu * 1664525u + 1013904223u));
}

TEST(PhysicsRandom, ConcurrentStepsAreNeverLost)
{
  constexpr int kThreads = 4, kSteps = 20000;
  CPhysicsRandom shared(7);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&shared] {
      for (int i = 0; i < kSteps; ++i)
        shared.step();
    });
  for (auto& thread : threads)
    thread.join();
  // Each step applies the same function, so thread order does not matter: 80000 serial steps from
  // 7 must reach the same state, and one lost update would leave it behind.
  std::uint32_t expected = 7;
  for (int i = 0; i < kThreads * kSteps; ++i)
    expected = CPhysicsRandom::next(expected);
  EXPECT_EQ(shared.get(), expected);
}
