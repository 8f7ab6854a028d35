// The start unit through the real aeroplane on the ground: the cold and the hot start run their
// modes and steps to a running engine within the type's start time, a running placement needs
// none, the stop runs its modes to off, and a start without fuel fails.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/PistonEngine.h"

#include <utility>
#include <vector>

using namespace flighttest;

namespace
{
// Puts a fighter on the ground, commands its engine and then steps the simulation, because a start
// or stop command only begins a sequence that the following steps carry out. The start unit
// reports that sequence as a pair of mode and step, and mode 0 means it is idle. Each case reads
// the outcome from both sides: the engine says whether it runs, the unit says what was commanded,
// how far it got and whether it failed.
class EngineStartTest : public FlightFixture
{
protected:
  // The fighter on the ground at rest in placement mode 0 cold, 1 hot, 2 running.
  static std::unique_ptr<CAeroplane> standing(int mode)
  {
    auto plane = make("fighter_a");
    const double at[3] = {0.0, 1.6, 0.0};
    EXPECT_EQ(plane->setOnTheGround(at, 0.0, 12.0 * g_DegToRad, mode), RESULT_OK);
    // Full brakes hold the aeroplane against the thrust while the cases step on for many seconds.
    plane->setControl(CONTROL_BRAKES, 1.0);
    return plane;
  }

  // Steps at 0.02 s until the engine runs with its unit idle (or t runs out); the distinct
  // (mode, step) pairs on the way, and the time it took.
  static std::vector<std::pair<unsigned, unsigned>> runUntilRunning(CAeroplane& plane, double t, double& took)
  {
    const CAECS* unit = plane.getPointerToEngine(1)->getPointerToAECS();
    std::vector<std::pair<unsigned, unsigned>> seen;
    // A negative time marks a start that did not finish, so callers see a timeout by checking that
    // took is above zero.
    took = -1.0;
    // The clock names the end of the step about to run, hence the start at 0.02. The small slack
    // keeps the last step in when the repeated additions round slightly above t.
    for (double time = 0.02; time <= t + 1e-9; time += 0.02)
    {
      EXPECT_EQ(plane.simulate(0.02), RESULT_OK);
      const std::pair<unsigned, unsigned> now{unit->getStartMode(), unit->getStartAnimationMode()};
      // A pair held over many steps is stored once, while a return to an earlier pair would be
      // stored again. Idle pairs are left out, so the list holds the start sequence alone.
      if (now.first != 0 && (seen.empty() || seen.back() != now))
        seen.push_back(now);
      // Both conditions count: an engine that already runs while its unit is still in a mode has
      // not finished its start.
      if (plane.getPointerToEngine(1)->getState() && unit->getStartMode() == 0)
      {
        took = time;
        break;
      }
    }
    return seen;
  }
};

TEST_F(EngineStartTest, ColdAndHotStartsRunTheirStepsToARunningEngineWithinTheStartTime)
{
  // The lists are compared whole and in order. The cold start passes eight pairs and the hot one
  // three, a single step for each mode.
  const struct
  {
    int m_iMode;
    double m_dStartTime;
    std::vector<std::pair<unsigned, unsigned>> m_Steps;
  } cases[] = {
    {0, 12.0, {{1, 1}, {1, 2}, {1, 7}, {1, 8}, {2, 3}, {2, 4}, {3, 9}, {3, 10}}},
    {1, 4.0, {{1, 101}, {2, 3}, {3, 102}}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_iMode);
    auto plane = standing(c.m_iMode);
    CEngine* engine = plane->getPointerToEngine(1);
    const CAECS* unit = engine->getPointerToAECS();
    EXPECT_FALSE(engine->getState());
    EXPECT_EQ(unit->getState(), AECS_STATE_OFF);
    EXPECT_FALSE(unit->getLastEngineCommand());
    engine->startEngine();
    // The command and the starting state show at once, before any simulation step.
    EXPECT_TRUE(unit->getLastEngineCommand());
    EXPECT_EQ(unit->getState(), AECS_STATE_STARTING);
    double took = 0.0;
    // One second more than the start time lets a late start still report its time, which the
    // limits below then reject.
    EXPECT_EQ(runUntilRunning(*plane, c.m_dStartTime + 1.0, took), c.m_Steps);
    EXPECT_GT(took, 0.0);
    // Two steps of tolerance either way: a cold start must take between 11.96 and 12.04 s.
    EXPECT_LE(took, c.m_dStartTime + 0.04);
    EXPECT_GE(took, c.m_dStartTime - 0.04);
    EXPECT_EQ(unit->getState(), AECS_STATE_RUNNING);
    EXPECT_DOUBLE_EQ(unit->getStateValue(), 1.0);
    EXPECT_FALSE(unit->isStartEngineCommandFailed());
    EXPECT_FALSE(unit->isEngineFailure());
    EXPECT_DOUBLE_EQ(unit->getCondition(), 1.0);
    // The rpm nears its target with a lag, so idle is read after five seconds.
    fly(*plane, 5.0);
    EXPECT_NEAR(engine->getRPM(), 600.0, 6.0) << "idle";
  }
}

TEST_F(EngineStartTest, TheStarterWindsItsFlywheelThenClutchesIt)
{
  auto plane = standing(0);
  CEngine* engine = plane->getPointerToEngine(1);
  const CStarter* starter = engine->getPointerToStarter();
  engine->startEngine();
  // Sounds and engagement come and go during the start, so the flags gather whether each was seen
  // at any step.
  bool startSound = false, clutchSound = false, engaged = false;
  double fastest = 0.0, reading = 0.0, halfway = -1.0;
  const CAECS* unit = engine->getPointerToAECS();
  // 600 steps of 0.02 s make 12 s, the whole cold start, so step 300 falls at its middle.
  for (int step = 1; step <= 600; ++step)
  {
    plane->simulate(0.02);
    if (step == 300)
      halfway = unit->getStateValue();
    startSound |= starter->getStarterStartSoundVolume() > 0.0;
    clutchSound |= starter->isStarterClutchSound();
    engaged |= starter->isEngaged();
    fastest = std::max(fastest, starter->getStarterRPM());
    // Overwritten at each step of animation mode 8, so the value kept is the last one of that
    // phase.
    if (unit->getStartAnimationMode() == 8)
      reading = unit->getStartReading();
  }
  EXPECT_NEAR(halfway, 0.5, 0.01) << "the unit's state value: the share of the start done";
  EXPECT_TRUE(startSound);
  EXPECT_TRUE(clutchSound);
  EXPECT_TRUE(engaged);
  EXPECT_GT(fastest, 0.8 * CStarter::FLYWHEEL_RPM);
  EXPECT_GT(reading, 0.5) << "the start reading rises as the flywheel winds";
  EXPECT_DOUBLE_EQ(starter->getStarterRPM(), 0.0) << "reset once the engine runs";
}

TEST_F(EngineStartTest, ARunningPlacementNeedsNoStartAndTheStopRunsItsModesToOff)
{
  auto plane = standing(2);
  CEngine* engine = plane->getPointerToEngine(1);
  const CAECS* unit = engine->getPointerToAECS();
  EXPECT_TRUE(engine->getState());
  EXPECT_EQ(unit->getStartMode(), 0u);
  EXPECT_EQ(unit->getState(), AECS_STATE_RUNNING);
  EXPECT_TRUE(unit->getLastEngineCommand());
  fly(*plane, 1.0);
  EXPECT_NEAR(engine->getRPM(), 600.0, 1.0);

  engine->stopEngine();
  EXPECT_FALSE(unit->getLastEngineCommand());
  std::vector<std::pair<unsigned, unsigned>> seen;
  // The count ends the loop after 10 s if the unit does not reach off.
  for (int i = 0; i < 500 && unit->getState() != AECS_STATE_OFF; ++i)
  {
    plane->simulate(0.02);
    const std::pair<unsigned, unsigned> now{unit->getStartMode(), unit->getStartAnimationMode()};
    // Unlike the start helper this keeps the idle pair, so the list must end with {0, 0} as the
    // unit reports off.
    if (seen.empty() || seen.back() != now)
      seen.push_back(now);
  }
  const std::vector<std::pair<unsigned, unsigned>> expected = {{200, 201}, {200, 205}, {201, 207}, {0, 0}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(engine->getState());
  EXPECT_LT(engine->getRPM(), CAECS::RUNDOWN_RPM);
  EXPECT_FALSE(unit->isEngineFailure()) << "stopped by command";
  EXPECT_FALSE(dynamic_cast<CPistonEngine*>(engine)->getIgnition());
}

TEST_F(EngineStartTest, AStartWithoutFuelFailsAndSaysSo)
{
  auto plane = standing(1);
  CEngine* engine = plane->getPointerToEngine(1);
  const CAECS* unit = engine->getPointerToAECS();
  // The fuel goes after the placement and before the command, so the attempt begins with an empty
  // system.
  plane->getPointerToFuelSystem()->setFuel(0.0, false);
  engine->startEngine();
  // Five seconds outlast the 4 s of a hot start, so the attempt is over when it is judged.
  fly(*plane, 5.0);
  EXPECT_FALSE(engine->getState());
  EXPECT_TRUE(unit->isStartEngineCommandFailed());
  // The command records what was asked for and stays set although the start failed; the unit
  // itself is back to idle and off.
  EXPECT_TRUE(unit->getLastEngineCommand());
  EXPECT_EQ(unit->getStartMode(), 0u);
  EXPECT_EQ(unit->getState(), AECS_STATE_OFF);

  plane->getPointerToFuelSystem()->setFuel(100.0, false);
  engine->startEngine();
  double took = 0.0;
  runUntilRunning(*plane, 5.0, took);
  EXPECT_GT(took, 0.0);
  EXPECT_FALSE(unit->isStartEngineCommandFailed()) << "a new command clears the failure";
}
} // namespace
