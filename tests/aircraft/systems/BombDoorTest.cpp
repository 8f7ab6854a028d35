// Bomb doors: the periods of "BombDoorPeriod<i>", the watched door, and their movement each step.
#include "aircraft/systems/BombDoor.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <gtest/gtest.h>

#include <string>

using namespace SimulationSystem;

namespace
{
// Step length in seconds. The counts below rest on it: 0.5 s of hold time is 0.5 / 0.02 = 25
// steps.
constexpr double STEP = 0.02;

// The reader ends with this function, so init must have taken everything the doors need from it
// before they are returned.
CBombDoor doors(const std::string& text)
{
  CFGREADER reader;
  EXPECT_TRUE(reader.LoadFromText(text));
  CBombDoor made;
  made.init(&reader);
  return made;
}

// Steps until the door reaches the state (at most limit steps); the steps taken.
int stepUntil(CBombDoor& made, int door, int state, int limit = 1000)
{
  int steps = 0;
  // The limit keeps a door that never reaches the state from hanging the test; a door already in
  // it gives 0 steps.
  while (made.getDoor(door).m_iState != state && steps < limit)
  {
    made.simulate(STEP);
    ++steps;
  }
  return steps;
}

// Door keys are read from index 0: a lone "BombDoorPeriod1" counts for nothing.
TEST(BombDoorTest, WithoutTheFirstKeyThereAreNoDoors)
{
  CBombDoor made = doors("BombDoorPeriod1 = 2, 1, 2, 0\n");
  EXPECT_EQ(made.getCount(), 0);
  for (int door : {-1, 0, 1, 4})
  {
    EXPECT_EQ(made.getRemainingOpenTime(door), 0.0f) << door;
  }
  EXPECT_TRUE(made.isReadyForRelease(-1));
  EXPECT_FALSE(made.isReadyForRelease(0));
  made.requestMove(0);
  EXPECT_FALSE(made.isChanged());
  EXPECT_FALSE(made.simulate(STEP));
}

TEST(BombDoorTest, AShortOpenPeriodOpensInOneStepAndReportsTheStart)
{
  // One 0.02 s step is twice the 0.01 s period, so the position has to stop at 1 instead of
  // overshooting to 2.
  CBombDoor made = doors("BombDoorPeriod0 = 0.01, 1, 0.01, 0\n");
  made.requestMove(0);
  EXPECT_TRUE(made.isChanged());
  EXPECT_TRUE(made.simulate(STEP));
  EXPECT_EQ(made.getDoor(0).m_fPosition, 1.0f);
  EXPECT_EQ(made.getDoor(0).m_iState, BDS_OPEN);
  // The hold timer starts at its full second; the step that opened the door takes nothing off it.
  EXPECT_EQ(made.getDoor(0).m_fHoldTimer, 1.0f);
  // An open door neither changes nor reports until it closes.
  EXPECT_FALSE(made.simulate(STEP));
}

TEST(BombDoorTest, AJammedDoorStopsAtATenth)
{
  CBombDoor made = doors("BombDoorPeriod0 = 0.5, 1, 0.5, 0\n");
  // The jam is set before the request: the door still starts to open, but sticks part way.
  made.door(0).m_bJammed = true;
  made.requestMove(0);
  // 200 steps are 4 s, eight times the opening period, so a door that was merely slow would have
  // opened by now.
  for (int i = 0; i < 200; ++i)
  {
    made.simulate(STEP);
    ASSERT_NE(made.getDoor(0).m_iState, BDS_OPEN) << i;
  }
  EXPECT_FLOAT_EQ(made.getDoor(0).m_fPosition, CBombDoor::JAMMED_POSITION);
  EXPECT_TRUE(made.isOpening());
}

TEST(BombDoorTest, AManualDoorStaysOpenAnAutomaticOneClosesAfterItsHoldTime)
{
  // The values are the opening, hold and closing times in seconds, then 1 for a manual door or 0
  // for an automatic one.
  CBombDoor made = doors("BombDoorPeriod0 = 0.1, 0.5, 0.1, 1\nBombDoorPeriod1 = 0.1, 0.5, 0.1, 0\n");
  made.requestMove(0);
  made.requestMove(1);
  const int opened = stepUntil(made, 1, BDS_OPEN);
  EXPECT_EQ(made.getDoor(0).m_iState, BDS_OPEN);
  // 0.5 s of hold time: the automatic door starts closing in the 25th step after it is open.
  const int held = stepUntil(made, 1, BDS_CLOSING);
  EXPECT_EQ(held, 25) << opened;
  for (int i = 0; i < 500; ++i)
    made.simulate(STEP);
  EXPECT_EQ(made.getDoor(0).m_iState, BDS_OPEN);
  EXPECT_EQ(made.getDoor(0).m_fPosition, 1.0f);
  EXPECT_EQ(made.getDoor(1).m_iState, BDS_CLOSED);
  EXPECT_EQ(made.getDoor(1).m_fPosition, 0.0f);
  // The closed event stands although door 0 is still open: it does not wait for every door.
  EXPECT_TRUE(made.isClosedEvent());
}

TEST(BombDoorTest, SimulateAnswersTrueOnTheFirstOpeningStepAndOnReachingZero)
{
  CBombDoor made = doors("BombDoorPeriod0 = 0.1, 0, 0.1, 0\n");
  made.requestMove(0);
  EXPECT_TRUE(made.simulate(STEP));
  // Half way, the next step adds 0.02 / 0.1 = 0.2 and gives 0.7, neither a start nor an end, so
  // simulate answers false.
  made.door(0).m_fPosition = 0.5f;
  EXPECT_FALSE(made.simulate(STEP));
  // Gathers the rest of the opening, the turn and the closing: neither reaching full open nor
  // starting to close may answer true.
  std::vector<bool> answers;
  while (made.getDoor(0).m_iState != BDS_CLOSED)
    answers.push_back(made.simulate(STEP));
  ASSERT_FALSE(answers.empty());
  EXPECT_TRUE(answers.back());
  for (std::size_t i = 0; i + 1 < answers.size(); ++i)
    EXPECT_FALSE(answers[i]) << i;
}

TEST(BombDoorTest, RequestsAndReleaseReadiness)
{
  CBombDoor made = doors("BombDoorPeriod0 = 2, 1, 2, 1\nBombDoorPeriod1 = 3, 1, 0.5, 0, 1\n"
                         "BombDoorPeriod2 = 1, 1, 1, 1\n");
  ASSERT_EQ(made.getCount(), 3);
  EXPECT_EQ(made.getOpenWatchIndex(), 1);
  // Door 1 has the shortest closing time of the three, 0.5 s, so the close watch does not go to
  // the slowest closer.
  EXPECT_EQ(made.getCloseWatchIndex(), 1);
  EXPECT_TRUE(made.getDoor(1).m_bPushedOpen);
  // A manual door is ready only while opening or open; an automatic one always.
  EXPECT_FALSE(made.isReadyForRelease(0));
  EXPECT_TRUE(made.isReadyForRelease(1));
  EXPECT_FALSE(made.isReadyForRelease(3));
  EXPECT_EQ(made.requestMove(4), 3) << "beyond the doors: nothing, the count back";
  EXPECT_FALSE(made.isChanged());
  made.requestMove(-1);
  EXPECT_EQ(made.getDoor(0).m_iState, BDS_OPENING);
  // The request to all doors (-1) passes over door 1, the automatic one whose fifth value marks it
  // as pushed open.
  EXPECT_EQ(made.getDoor(1).m_iState, BDS_CLOSED);
  EXPECT_EQ(made.getDoor(2).m_iState, BDS_OPENING);
  EXPECT_TRUE(made.isReadyForRelease(0));
  made.simulate(STEP);
  made.requestClose(-1);
  EXPECT_EQ(made.getDoor(0).m_iState, BDS_CLOSING);
  EXPECT_FALSE(made.isChanged());
  made.door(0).m_fPosition = 0.5f;
  // Half of the 2 s travel is left to full open: (1 - 0.5) × 2 = 1 s. The position counts, even
  // though the door is closing.
  EXPECT_FLOAT_EQ(made.getRemainingOpenTime(0), 1.0f);
  made.door(0).m_fPosition = 1.0f;
  EXPECT_EQ(made.getRemainingOpenTime(0), 0.0f);
}

TEST(BombDoorTest, PositionsGoToTheFlightModelOrAreReported)
{
  CBombDoor made = doors("BombDoorPeriod0 = 0.01, 1, 1, 0\n");
  // Reports are shared by the whole program: clearing them first makes the count below this call's
  // own, and clearing them at the end leaves none to later tests.
  TVK::CDebugInfo::clearReports();
  made.SendBombDoorPosition(nullptr);
  const auto reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CBombDoor::SendBombDoorPosition");
  TVK::CDebugInfo::clearReports();
}
} // namespace
