// The engine-start hints and the tips on a seated player's aircraft, through the technical chat's
// passes: the fighter's cold start and stop as its row has them, the tips' start delay and the
// items of every pass, and the controller's take-off order.
#include "tests/aircraft/technochat/TechnoChatWorld.h"

#include "interfaces/flightmodel/AECS.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Engine.h"

#include <algorithm>

namespace PlaneTest
{
namespace
{
class PlaneTechnoChatHintsTipsTest : public TechnoChatTest
{
protected:
  // Runs the steps of the time, then one pass; the pass's items.
  std::vector<STechnoChatItem> after(CPlane* plane, double seconds)
  {
    // On a slow machine the gate may open in any of the steps.
    std::vector<STechnoChatItem> items;
    for (int i = 1; i < int(seconds / STEP + 0.5); ++i)
      for (const STechnoChatItem& item : step(plane))
        items.push_back(item);
    for (const STechnoChatItem& item : pass(plane))
      items.push_back(item);
    return items;
  }
  // The hint items (28..351 but the AECS report's 180..183).
  static std::vector<std::pair<int, float>> hints(const std::vector<STechnoChatItem>& items)
  {
    std::vector<std::pair<int, float>> out;
    for (const auto& [code, value] : pairs(items))
      if (code >= 28 && code <= 351 && (code < 180 || code > 183))
        out.emplace_back(code, value);
    return out;
  }
};
} // namespace

TEST_F(PlaneTechnoChatHintsTipsTest, TheFightersColdStartAndStopFollowItsHintRow)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  // Placed again with its engine cold: the full procedure.
  plane->setHotEngine(false);
  plane->setPosition(0.0, 0.0, 0.0);
  warmUp(plane);
  TVK::CEngine* engine = plane->getAeroplane()->getPointerToEngine(1);
  ASSERT_FALSE(engine->getState());
  engine->startEngine();
  std::vector<std::pair<int, float>> shown;
  for (int i = 0; i < 60 && engine->getPointerToAECS()->getState() != TVK::AECS_STATE_RUNNING; ++i)
    for (const auto& item : hints(after(plane, 0.3)))
      shown.push_back(item);
  ASSERT_TRUE(engine->getState());
  // Steps 1, 2, 7, the winding 8 (its ladder by the starter's reading), 3, 4, 9, 10.
  std::vector<std::pair<int, float>> fixed, ladder;
  for (const auto& item : shown)
    (item.first == 120 || item.first == 124 || item.first == 132 ? ladder : fixed).push_back(item);
  EXPECT_EQ(fixed, (std::vector<std::pair<int, float>>{
                     {28, 1.0f}, {36, 1.0f}, {104, 1.0f}, {64, 1.0f}, {68, 1.0f}, {144, 1.0f}, {52, 1.0f}}));
  ASSERT_FALSE(ladder.empty());
  EXPECT_EQ(ladder.front(), (std::pair<int, float>{124, 1.0f})) << "the starter's reading rises through 0.7";
  EXPECT_EQ(ladder.back(), (std::pair<int, float>{120, 1.0f}));
  const auto at = [&shown](int code)
  { return std::find(shown.begin(), shown.end(), std::pair<int, float>{code, 1.0f}) - shown.begin(); };
  EXPECT_LT(at(104), at(124));
  EXPECT_LT(at(124), at(64));

  // The stop withdraws the catch's hint and the first step's, and says 0 for step 207's hint 5.
  engine->stopEngine();
  shown.clear();
  for (int i = 0; i < 40 && engine->getPointerToAECS()->getState() != TVK::AECS_STATE_OFF; ++i)
    for (const auto& item : hints(after(plane, 0.2)))
      shown.push_back(item);
  EXPECT_EQ(shown, (std::vector<std::pair<int, float>>{{144, 0.0f}, {28, 0.0f}, {48, 0.0f}}));
  // A second start shows only the hints that were withdrawn.
  engine->startEngine();
  shown.clear();
  for (int i = 0; i < 60 && engine->getPointerToAECS()->getState() != TVK::AECS_STATE_RUNNING; ++i)
    for (const auto& item : hints(after(plane, 0.3)))
      shown.push_back(item);
  EXPECT_EQ(shown, (std::vector<std::pair<int, float>>{{28, 1.0f}, {144, 1.0f}}));
}

TEST_F(PlaneTechnoChatHintsTipsTest, TipsWaitThreeAndAHalfSecondsThenComeEveryPass)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  while (plane->getFlightModelTime() < 3.3)
  {
    EXPECT_TRUE(codes(pass(plane), 578, 664).empty()) << plane->getFlightModelTime();
    for (int i = 0; i < 10; ++i)
      step(plane);
  }
  while (plane->getFlightModelTime() < 3.6)
    step(plane);
  std::vector<std::pair<int, float>> expected;
  for (int code = 578; code <= 588; ++code)
    expected.emplace_back(code, 0.0f);
  expected.emplace_back(637, 0.0f);
  expected.emplace_back(638, 0.0f);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(pairs(codes(pass(plane), 578, 664)), expected);
}

TEST_F(PlaneTechnoChatHintsTipsTest, ATakeOffOrderStartsTheChecklist)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  while (plane->getFlightModelTime() < 3.6)
    step(plane);
  pass(plane);
  plane->setTakeOffOrder();
  // The fighter takes off with flaps: between 2 and 3 s of the order, the flaps call at each pass.
  // How many passes fall in that second follows the wall clock, so only when they call is pinned:
  // never in the first 1.5 s nor after 3.5 s.
  std::vector<std::pair<int, float>> calls;
  for (int i = 0; i < 8; ++i)
    for (const auto& item : pairs(codes(after(plane, 0.5), 639, 664)))
    {
      EXPECT_TRUE(i >= 3 && i <= 6) << "a call in the half second ending at " << 0.5 * (i + 1) << " s";
      calls.push_back(item);
    }
  ASSERT_FALSE(calls.empty());
  for (const auto& call : calls)
    EXPECT_EQ(call, (std::pair<int, float>{641, 1.0f}));
}
} // namespace PlaneTest
