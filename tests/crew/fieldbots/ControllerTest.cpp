#include "tests/crew/fieldbots/FieldWorld.h"

#include <numbers>
#include <set>

namespace
{
using namespace FieldBotTest;
using SimulationSystem::CBot;

class BotFieldControllerTest : public FieldWorldTest
{
};

TEST_F(BotFieldControllerTest, ButtonsFollowTheControlWordStepByStep)
{
  CBotCharacter* bot = fieldBot(100.0, 100.0, 0.0f);
  ASSERT_NE(bot, nullptr);
  ASSERT_NE(controllerOf(bot), nullptr);
  // A point straight ahead: the walk needs the forward button only.
  globalOf(bot).routeJob({waypoint(130.0, 100.0)});
  std::vector<int> forward;
  for (int i = 0; i < 2; ++i)
  {
    run(bot);
    forward.push_back(button(bot, CBot::BC_GO_FORWARD));
  }
  // The leg ends: nobody claims the word any more.
  EXPECT_TRUE(globalOf(bot).abortSubTask());
  for (int i = 0; i < 2; ++i)
  {
    run(bot);
    forward.push_back(button(bot, CBot::BC_GO_FORWARD));
  }
  EXPECT_EQ(forward, (std::vector<int>{0x88, 0x80, 0x01, 0x00}));
  for (std::int32_t id : {CBot::BC_GO_BACKWARD, CBot::BC_GO_LEFT, CBot::BC_GO_RIGHT, CBot::BC_LIE})
    EXPECT_EQ(button(bot, id), 0) << id;
  EXPECT_GT(flatDistance(bot, 100.0, 100.0), 0.0);
}

TEST_F(BotFieldControllerTest, SixButtonsAndTheHeadReachTheBotButtonFiveNothing)
{
  CBotCharacter* bot = fieldBot();
  ASSERT_NE(bot, nullptr);
  std::set<std::int32_t> bound;
  const auto slots = controllerOf(bot)->getSlots();
  for (std::size_t id = 0; id < slots.size(); ++id)
    if (slots[id])
      bound.insert(std::int32_t(id));
  EXPECT_EQ(bound, (std::set<std::int32_t>{CBot::BC_HEAD_TRANS_X, CBot::BC_HEAD_TRANS_Y, CBot::BC_HEAD_TRANS_Z,
                                           CBot::BC_HEAD_YAW, CBot::BC_HEAD_PITCH, CBot::BC_HEAD_ROLL, CBot::BC_LIE,
                                           CBot::BC_RUN, CBot::BC_GO_FORWARD, CBot::BC_GO_BACKWARD, CBot::BC_GO_LEFT,
                                           CBot::BC_GO_RIGHT}));
}

TEST_F(BotFieldControllerTest, TurnAngles)
{
  CBotCharacter* bot = fieldBot(100.0, 100.0, -3.0f);
  ASSERT_NE(bot, nullptr);
  const CBotFieldController& controller = *controllerOf(bot);
  EXPECT_NEAR(controller.getTurnAngle(3.0f, 1.0f), 6.0 - 2 * std::numbers::pi, 1e-5);
  // Seen from its back the bot faces 0.1416 rad.
  EXPECT_NEAR(controller.getTurnAngle(0.0f, -1.0f), 3.0 - std::numbers::pi, 1e-5);
  // The heading is the angle of the facing (cos, sin) in x and z: a point along (cos −3, sin −3)
  // lies straight ahead, one a quarter to the right (positive) at −3 + π/2.
  const Vec3d at = bot->getWorldPosition();
  EXPECT_NEAR(controller.getTurnAngleTo(at + Vec3d{std::cos(-3.0), 0.0, std::sin(-3.0)} * 10.0, 1.0f), 0.0, 1e-5);
  const double right = -3.0 + std::numbers::pi / 2;
  EXPECT_NEAR(controller.getTurnAngleTo(at + Vec3d{std::cos(right), 0.0, std::sin(right)} * 10.0, 1.0f),
              std::numbers::pi / 2, 1e-5);
}

TEST_F(BotFieldControllerTest, TurningRightRaisesTheHeading)
{
  CBotCharacter* bot = fieldBot(100.0, 100.0, 0.0f);
  ASSERT_NE(bot, nullptr);
  // A stop to the right with an action: the bot turns right onto it.
  globalOf(bot).routeJob({waypoint(100.0, 100.0, "wave", 1.0f)});
  bool turnedRight = false;
  for (int i = 0; i < 200; ++i)
  {
    run(bot);
    turnedRight = turnedRight || pressed(bot, CBot::BC_GO_RIGHT);
    EXPECT_FALSE(pressed(bot, CBot::BC_GO_LEFT));
  }
  EXPECT_TRUE(turnedRight);
  EXPECT_NEAR(controllerOf(bot)->getTurnAngle(1.0f, 1.0f), 0.0, 1e-5);
}

TEST_F(BotFieldControllerTest, PathProbes)
{
  // A wall 2 m thick across x = 110..112, 3 m high (the factory reads the folder once: walls first).
  ASSERT_NE(wall({{"wall", {10, 0, -20}, {12, 3, 20}}}, 100.0, 100.0), nullptr);
  CBotCharacter* bot = fieldBot(100.0, 100.0);
  ASSERT_NE(bot, nullptr);
  const CBotFieldController& controller = *controllerOf(bot);
  const double y = BotTest::GROUND + 0.8;
  Vec3d hit{};
  EXPECT_FALSE(controller.isPathClear({100.0, y, 100.0}, {120.0, y, 100.0}, 0.6f, 1.0f, &hit));
  EXPECT_NEAR(hit.x, 110.0, 1e-3);
  EXPECT_NEAR(hit.z, 100.0, 0.6);
  EXPECT_FALSE(controller.isPathClear({100.0, y, 100.0}, {120.0, y, 100.0}, 0.6f, 1.0f));
  EXPECT_TRUE(controller.isPathClear({100.0, y, 100.0}, {108.0, y, 100.0}, 0.6f, 1.0f, &hit));
  // Along the wall beside it, and out of it through its far face (seen from behind).
  EXPECT_TRUE(controller.isPathClear({100.0, y, 125.0}, {120.0, y, 125.0}, 0.6f, 1.0f));
  EXPECT_TRUE(controller.isPathClear({111.0, y, 100.0}, {120.0, y, 100.0}, 0.6f, 1.0f, &hit));
}

TEST_F(BotFieldControllerTest, ClearanceFromAStillBodyAndItsSweptPath)
{
  CBotCharacter* bot = fieldBot(100.0, 100.0);
  CBotCharacter* other = fieldBot(110.0, 100.0);
  ASSERT_NE(bot, nullptr);
  ASSERT_NE(other, nullptr);
  Vec3d away{};
  const float clearance = controllerOf(bot)->getClearanceFromBody(*other, bot->getWorldPosition(), 2.0f, away);
  EXPECT_NEAR(clearance, 10.0 - other->getShapeRadius(0), 1e-4);
  EXPECT_NEAR(away.x, -1.0, 1e-9);
}

TEST_F(BotFieldControllerTest, HomeVehicleOnActivation)
{
  CBotCharacter* walker = fieldBot();
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(controllerOf(walker)->getHomeVehicle(), -1);
  auto* seat = make<BotTest::CSeatBody>("Seat.txt");
  CBotCharacter* crew = fieldBot(120.0, 100.0);
  ASSERT_NE(seat, nullptr);
  ASSERT_NE(crew, nullptr);
  ASSERT_TRUE(seat->attachChild(crew, 0));
  ASSERT_NE(controllerOf(crew), nullptr);
  EXPECT_EQ(controllerOf(crew)->getHomeVehicle(), seat->getId());
}

TEST_F(BotFieldControllerTest, DefaultJobNames)
{
  for (auto [name, code] : {std::pair{"GTJ_NONE", 0}, std::pair{"GTJ_ROUTE", 1}, std::pair{"GTJ_FOLLOW", 2},
                            std::pair{"GTJ_ESCAPE", 3}, std::pair{"", 0}, std::pair{"GTJ_DANCE", 0}})
    EXPECT_EQ(CBFGlobalTask::jobCodeOfName(name), code) << name;
}
} // namespace
