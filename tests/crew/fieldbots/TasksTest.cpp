/*
 * Steps single bots through route, follow and escape jobs and watches the global task's state, its
 * current subtask and the controls the bot presses. A job given to the global task drops the
 * subtask at once, and the new one appears only in later steps, so tests run the bot before
 * looking for it. Fifty steps make a second, and the expected step counts follow from that.
 */
#include "crew/character/CharacterAnimator.h"
#include "tests/crew/fieldbots/FieldWorld.h"

#include <numbers>

namespace
{
using namespace FieldBotTest;
using SimulationSystem::CBot;

class BFTasksTest : public FieldWorldTest
{
protected:
  // Gives null when there is no subtask or it is of another kind; tests use this to tell that a
  // leg has ended.
  static const CBFNavTask* legOf(const CBot* bot)
  {
    return dynamic_cast<const CBFNavTask*>(globalOf(bot).getSubTask());
  }
  static const CBFFollowTask* followOf(const CBot* bot)
  {
    return dynamic_cast<const CBFFollowTask*>(globalOf(bot).getSubTask());
  }
};

TEST_F(BFTasksTest, LegsRunToTheNextStop)
{
  CBotCharacter* bot = fieldBot(100.0, 100.0);
  ASSERT_NE(bot, nullptr);
  // Every waypoint within reach, so each leg ends after its second of Idle.
  globalOf(bot).routeJob(std::vector<SBFWaypoint>(5, waypoint(100.0, 100.0)));
  run(bot);
  ASSERT_NE(legOf(bot), nullptr);
  EXPECT_EQ(legOf(bot)->getPoints().size(), 5u);
  EXPECT_DOUBLE_EQ(legOf(bot)->getPoints()[0].m_Y, BotTest::GROUND + 1.0);

  std::vector<SBFWaypoint> route(5, waypoint(100.0, 100.0));
  // The action at index 2 splits the route: the first leg takes waypoints 0 to 2, the second the
  // remaining two.
  route[2].m_sAction = "wave";
  globalOf(bot).routeJob(route);
  EXPECT_EQ(globalOf(bot).getSubTask(), nullptr);
  std::vector<std::size_t> legs;
  for (int i = 0; i < 200; ++i)
  {
    const CBFNavTask* before = legOf(bot);
    run(bot);
    // A changed pointer marks a new leg, so each leg's size is noted once.
    if (legOf(bot) && legOf(bot) != before)
      legs.push_back(legOf(bot)->getPoints().size());
  }
  EXPECT_EQ(legs, (std::vector<std::size_t>{3, 2}));
  EXPECT_EQ(stateOf(&globalOf(bot)), CBFGlobalTask::GTS_IDLE);
}

TEST_F(BFTasksTest, AStopTurnsLeftSnapsPlaysAndWaitsTheAnimation)
{
  CBotCharacter* bot = fieldBot(100.0, 100.0, 0.0f);
  ASSERT_NE(bot, nullptr);
  const float heading = -float(std::numbers::pi / 2);
  globalOf(bot).routeJob({waypoint(100.0, 100.0, "wave", heading)});
  // Each of the last three holds the step at which its event was first seen, with -1 for not yet.
  int left = 0, step = 0, snapped = -1, played = -1, idle = -1;
  for (; step < 400 && idle < 0; ++step)
  {
    run(bot);
    left += pressed(bot, CBot::BC_GO_LEFT) ? 1 : 0;
    EXPECT_FALSE(pressed(bot, CBot::BC_GO_RIGHT));
    // The first step without the left key after some with it is the one where the remaining angle
    // is closed in one go.
    if (snapped < 0 && left > 0 && !pressed(bot, CBot::BC_GO_LEFT))
    {
      snapped = step;
      EXPECT_NEAR(controllerOf(bot)->getTurnAngle(heading, 1.0f), 0.0f, 1e-6);
    }
    if (played < 0 && bot->getAnimator()->getChannelAnimationName(1, CCharacterAnimator::SLOT_TARGET) == "wave")
      played = step;
    if (stateOf(&globalOf(bot)) == CBFGlobalTask::GTS_IDLE)
      idle = step;
  }
  // About 1.57 − 0.07 rad at 0.025 a step.
  EXPECT_NEAR(left, 60, 2);
  ASSERT_GT(snapped, 0);
  EXPECT_EQ(played, snapped + 1);
  // The animation's 0.4 s run down only once the turn is done.
  EXPECT_NEAR(idle - snapped, 21, 2);
}

TEST_F(BFTasksTest, ARouteJobReplacesAnEscape)
{
  start();
  auto* seat = make<BotTest::CSeatBody>("Seat.txt");
  ASSERT_NE(seat, nullptr);
  seat->setPosition(100.0, BotTest::GROUND, 100.0);
  CBotCharacter* bot = fieldBot(100.0, 100.0, 0.0f, "Escaper.txt");
  ASSERT_NE(bot, nullptr);
  // The seat the bot is attached to becomes the target it escapes from.
  ASSERT_TRUE(seat->attachChild(bot, 0));
  ASSERT_NE(controllerOf(bot), nullptr);
  run(bot);
  EXPECT_EQ(stateOf(&globalOf(bot)), CBFGlobalTask::GTS_ESCAPE);
  ASSERT_NE(followOf(bot), nullptr);
  // This refers to data inside the follow task, so it must not be read after routeJob() below has
  // dropped that task.
  const SBFFollowParams& escape = followOf(bot)->getParams();
  EXPECT_EQ(escape.m_iTarget, seat->getId());
  EXPECT_LE(escape.m_fDistance, -7.5f);
  EXPECT_GE(escape.m_fDistance, -30.0f);
  EXPECT_EQ(escape.m_Lie, 1);

  globalOf(bot).routeJob({waypoint(120.0, 100.0)});
  EXPECT_EQ(globalOf(bot).getSubTask(), nullptr);
  // The switch takes two steps: the escape first falls back to idle, and only then is the waiting
  // route taken up.
  run(bot);
  EXPECT_EQ(stateOf(&globalOf(bot)), CBFGlobalTask::GTS_IDLE);
  run(bot);
  EXPECT_EQ(stateOf(&globalOf(bot)), CBFGlobalTask::GTS_ROUTE);
  EXPECT_NE(legOf(bot), nullptr);
}

TEST_F(BFTasksTest, AnEscapeWithoutAHomeVehicleEndsAtOnce)
{
  CBotCharacter* bot = fieldBot(100.0, 100.0, 0.0f, "Escaper.txt");
  ASSERT_NE(bot, nullptr);
  run(bot);
  EXPECT_EQ(stateOf(&globalOf(bot)), CBFGlobalTask::GTS_ESCAPE);
  // With nothing to run from, the escape state is entered without a follow task and left again in
  // the next step.
  EXPECT_EQ(globalOf(bot).getSubTask(), nullptr);
  run(bot);
  EXPECT_EQ(stateOf(&globalOf(bot)), CBFGlobalTask::GTS_IDLE);
}

TEST_F(BFTasksTest, FleeingAPointStopsAtTheDistanceAndLiesDown)
{
  // The first bot starts 20 m from the point and has to run about 60 m. The second is already some
  // 224 m away, so it must lie down where it stands.
  CBotCharacter* near = fieldBot(100.0, 100.0, 0.0f);
  CBotCharacter* far = fieldBot(180.0, 300.0, 0.0f);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  const double point[3] = {80.0, BotTest::GROUND, 100.0};
  globalOf(near).followJob(-1, -80.0f, true, point);
  globalOf(far).followJob(-1, -80.0f, true, point);
  const Vec3d farStart = far->getWorldPosition();
  bool ran = false;
  for (int i = 0; i < 2500; ++i)
  {
    run(near);
    run(far);
    ran = ran || pressed(near, CBot::BC_RUN);
    EXPECT_FALSE(pressed(far, CBot::BC_GO_FORWARD));
  }
  EXPECT_TRUE(ran);
  // The job has no target: the global machine idles while its follow task runs on.
  EXPECT_EQ(stateOf(&globalOf(near)), CBFGlobalTask::GTS_IDLE);
  ASSERT_NE(followOf(near), nullptr);
  EXPECT_NEAR(flatDistance(near, point[0], point[2]), 80.0, 1.5);
  EXPECT_EQ(near->getState(), CBot::BS_LYING);
  EXPECT_EQ(far->getState(), CBot::BS_LYING);
  EXPECT_NEAR(flatDistance(far, farStart.x, farStart.z), 0.0, 1e-6);
}

TEST_F(BFTasksTest, AGoalCloseBehindIsReachedBackingUp)
{
  CBotCharacter* bot = fieldBot(100.0, 100.0, 0.0f);
  ASSERT_NE(bot, nullptr);
  const Vec3d at = bot->getWorldPosition();
  // With a heading of 0 the bot faces along x, so a goal at x - 1.5 lies straight behind it.
  const double point[3] = {at.x - 1.5, at.y, at.z};
  globalOf(bot).followJob(-1, 0.0f, false, point);
  run(bot);
  ASSERT_NE(followOf(bot), nullptr);
  EXPECT_EQ(stateOf(followOf(bot)), CBFFollowTask::FTS_MOVE_BACK);
  int back = 0;
  for (int i = 0; i < 300 && stateOf(followOf(bot)) != CBFFollowTask::FTS_IDLE; ++i)
  {
    run(bot);
    back += pressed(bot, CBot::BC_GO_BACKWARD) ? 1 : 0;
    EXPECT_FALSE(pressed(bot, CBot::BC_GO_FORWARD));
  }
  EXPECT_GT(back, 10);
  EXPECT_EQ(stateOf(followOf(bot)), CBFFollowTask::FTS_IDLE);
  EXPECT_LE(flatDistance(bot, point[0], point[2]), 0.5);
}

TEST_F(BFTasksTest, WithoutADetourTheBotWaitsFourSecondsAndThenGoesOn)
{
  // A pen of four walls round the bot, 1.5 m from it.
  CWallBody* pen = wall({{"east", {1.5f, 0, -2.5f}, {2.5f, 3, 2.5f}},
                         {"west", {-2.5f, 0, -2.5f}, {-1.5f, 3, 2.5f}},
                         {"north", {-1.5f, 0, 1.5f}, {1.5f, 3, 2.5f}},
                         {"south", {-1.5f, 0, -2.5f}, {1.5f, 3, -1.5f}}},
                        100.0, 100.0);
  ASSERT_NE(pen, nullptr);
  CBotCharacter* bot = fieldBot(100.0, 100.0, 0.0f);
  ASSERT_NE(bot, nullptr);
  globalOf(bot).routeJob({waypoint(110.0, 100.0)});
  int step = 0;
  for (; step < 100 && stateOf(legOf(bot)) != CBFNavTask::NTS_WAIT_SOLUTION; ++step)
    run(bot);
  ASSERT_EQ(stateOf(legOf(bot)), CBFNavTask::NTS_WAIT_SOLUTION);
  EXPECT_EQ(legOf(bot)->getResumeIndex(), 0);
  // Freed while it waits.
  ASSERT_TRUE(m_World.removeObject(pen));
  int waited = 0;
  while (stateOf(legOf(bot)) == CBFNavTask::NTS_WAIT_SOLUTION && waited < 400)
  {
    run(bot);
    ++waited;
  }
  EXPECT_NEAR(waited, 200, 2);
  EXPECT_EQ(stateOf(legOf(bot)), CBFNavTask::NTS_MOVE);
  // The leg disappears once its last waypoint is reached; the limit of 1500 steps keeps a stuck
  // bot from hanging the test.
  for (int i = 0; i < 1500 && legOf(bot); ++i)
    run(bot);
  EXPECT_EQ(legOf(bot), nullptr);
  EXPECT_LT(flatDistance(bot, 110.0, 100.0), 1.0);
}
} // namespace
