// The technical chat of a seated player's aircraft through its step: the pass gate, the item
// layout, the first pass, engine selection, start failures and engine commands.
#include "tests/aircraft/technochat/TechnoChatWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/PistonEngine.h"

namespace PlaneTest
{
namespace
{
using Pairs = std::vector<std::pair<int, float>>;

// A report waits for the gate: the throttle change made while it is shut isn't lost but comes out
// with the next pass, as a percent, so 0.5 becomes 50.
TEST_F(TechnoChatTest, OnePassAnEighthOfASecondEachItemCodeAndValueBitsWithoutBlock)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  // This pass takes the opening reports, so whatever follows can only come from a change made by
  // the test.
  pass(plane);
  ASSERT_TRUE(plane->isPlayerAboard());
  EXPECT_TRUE(codes(pass(plane), 352, 355).empty()) << "the throttle unchanged";
  set("RPC_ALL_ENGINES_THROTTLES", 0.5);
  EXPECT_TRUE(step(plane).empty()) << "the gate is shut right after a pass";
  const std::vector<STechnoChatItem> items = codes(pass(plane), 352, 355);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].m_iCode, 352);
  EXPECT_EQ(items[0].m_fValue, 50.0f);
  // Size 0 means that no extra value goes with the item, just its code and value.
  EXPECT_EQ(items[0].m_iSize, 0);
  EXPECT_FALSE(items[0].m_bData);
}

// Percent reports only store their opening value, while mixture steps and the selection are sent
// at once, then stay quiet until they change.
TEST_F(TechnoChatTest, TheFirstPassKeepsPercentsQuietButSendsMixtureStepsAndTheSelection)
{
  // The twin (type 30): mixture steps, both engines selected together at the start.
  CPlane* plane = seated("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  const std::vector<STechnoChatItem> first = pass(plane);
  EXPECT_TRUE(codes(first, 352, 355).empty());
  EXPECT_TRUE(codes(first, 386, 389).empty());
  EXPECT_TRUE(codes(first, 410, 417).empty());
  EXPECT_EQ(codes(first, 395, 398).size(), 2u);
  // Item 10 is the selection as a whole: 1 for all engines, 0.5 for some, 0 for none. Item 10 + i
  // is engine i: 1 picked, 0 left out, and 0.5 while all or none are selected.
  EXPECT_EQ(pairs(codes(first, 10, 14)), (Pairs{{11, 0.5f}, {12, 0.5f}, {10, 1.0f}}));
  EXPECT_TRUE(codes(pass(plane), 395, 398).empty()) << "steps unchanged";
}

TEST_F(TechnoChatTest, EnginesPickedOutOfAllAndNoneSelectedReportTheirSelection)
{
  CPlane* plane = seated("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  pass(plane);
  ASSERT_EQ(plane->getControllersBank().toggleEngineSelection(1), 0);
  // Out of the full selection, the first toggle leaves engine 1 alone selected instead of removing
  // it.
  EXPECT_EQ(pairs(codes(pass(plane), 10, 14)), (Pairs{{11, 1.0f}, {10, 0.5f}, {12, 0.0f}}));
  ASSERT_EQ(plane->getControllersBank().toggleEngineSelection(1), 0);
  // The second toggle empties the selection: both engines go back to 0.5, so only item 10 tells
  // none from all.
  EXPECT_EQ(pairs(codes(pass(plane), 10, 14)), (Pairs{{11, 0.5f}, {12, 0.5f}, {10, 0.0f}}));
  EXPECT_TRUE(codes(pass(plane), 10, 14).empty());
}

TEST_F(TechnoChatTest, ASingleEngineNeverReportsASelection)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  // The second round covers a later pass as well as the first, where the twin does send its
  // selection.
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(codes(pass(plane), 10, 14).empty()) << i;
}

// Item 15 stands for a failure common to both engines and 15 + i for engine i alone; 23 + i is the
// engine's start command.
TEST_F(TechnoChatTest, StartsFailingTogetherAreOneItemASingleChangeIsTheEngines)
{
  CPlane* plane = seated("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  pass(plane);
  // The mixtures cut off: both starts end without the engines firing.
  for (int i = 0; i < 2; ++i)
  {
    set("RPC_ALL_ENGINES_MIXTURES", 0.0);
    step(plane);
  }
  TVK::CEngine* engines[2] = {plane->getAeroplane()->getPointerToEngine(1), plane->getAeroplane()->getPointerToEngine(2)};
  for (TVK::CEngine* engine : engines)
  {
    // A mixture above the cut-off could let the engine fire, and the start would not fail.
    ASSERT_LT(static_cast<TVK::CPistonEngine*>(engine)->getMixtureControl(), TVK::CPistonEngine::MIXTURE_CUT_OFF);
    engine->startEngine();
  }
  std::vector<STechnoChatItem> items = pass(plane);
  // The gate may open during any of these steps, so their items are kept too. The limit of 3000
  // steps ends the wait if the start never fails.
  for (int i = 0; i < 50 * 60 && !engines[1]->getPointerToAECS()->isStartEngineCommandFailed(); ++i)
    for (const STechnoChatItem& item : step(plane))
      items.push_back(item);
  ASSERT_TRUE(engines[0]->getPointerToAECS()->isStartEngineCommandFailed())
    << engines[0]->getPointerToAECS()->getState() << " " << engines[1]->getPointerToAECS()->getState() << " "
    << engines[1]->getPointerToAECS()->isStartEngineCommandFailed() << " " << engines[0]->getState();
  // A failure set in the last step may still be waiting for the gate.
  for (const STechnoChatItem& item : pass(plane))
    items.push_back(item);
  EXPECT_EQ(pairs(codes(items, 15, 27)), (Pairs{{24, 1.0f}, {25, 1.0f}, {15, 1.0f}, {24, 0.0f}, {25, 0.0f}}))
    << "the commands, then the common failure taking them back";
  engines[1]->startEngine();
  // Restarting engine 2 alone clears only its own failure, so the change goes out as 17 and not as
  // the common 15.
  EXPECT_EQ(pairs(codes(pass(plane), 15, 27)), (Pairs{{17, 0.0f}, {25, 1.0f}}));
}

TEST_F(TechnoChatTest, StartingAndStoppingTheEngineReportItsCommand)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  pass(plane);
  TVK::CEngine* engine = plane->getAeroplane()->getPointerToEngine(1);
  engine->startEngine();
  EXPECT_EQ(pairs(codes(pass(plane), 15, 27)), (Pairs{{24, 1.0f}}));
  // A command still in force isn't repeated.
  EXPECT_TRUE(codes(pass(plane), 15, 27).empty());
  engine->stopEngine();
  EXPECT_EQ(pairs(codes(pass(plane), 15, 27)), (Pairs{{24, 0.0f}}));
}
} // namespace
} // namespace PlaneTest
