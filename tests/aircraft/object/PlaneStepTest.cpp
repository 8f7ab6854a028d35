// The owner's world step of an aircraft made by the world: the flight model's sub-steps, the
// removal check, the placement by plane type and start mode, the detection level and the info
// flags' cadence.
#include "PlaneWorld.h"

#include "crew/bot/Bot.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Pilot.h"
#include "mission/ReportedCraft.h"
#include "objects/Damage.h"

#include <cmath>

namespace PlaneTest
{
namespace
{
constexpr double PLANE_STEP_TIME = 0.02;

class PlaneStepTest : public PlaneWorldTest
{
protected:
  // A fighter of the bundled configuration with its flight model, placed by the start mode.
  CPlane* placed(int startMode, double y = 1000.0, const std::string& lines = "")
  {
    CPlane* made = lines.empty() ? make("fighter_a.txt") : plane(fighter(lines));
    if (!made || !made->initTVK())
      return nullptr;
    made->setStartMode(startMode);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    // This call does the placing, so the start mode and angles must already be set. In the ground
    // modes the height given here is replaced by the resting height of the type.
    made->setPosition(0.0, y, 0.0);
    return made;
  }

  CPhysicsBody* bot()
  {
    const std::string file = fileName(m_iFiles++);
    write(PLANES + file, "class_name = CBot\n");
    SObjectAttr attr;
    attr.m_CountryID = 101;
    // The result is null when the object could not be created or is no physics body, and callers
    // check for that.
    return dynamic_cast<CPhysicsBody*>(m_World.createObject((PLANES + file).c_str(), 0, &attr));
  }

  // A pilot figure aboard: without one an aircraft in flight counts as destroyed.
  CPlane* seated(int startMode)
  {
    CPlane* made = placed(startMode);
    CPhysicsBody* pilot = bot();
    // The chain stops at the first null, so nothing is dereferenced by mistake. A failed
    // attachment is recorded as a test failure, but the plane is still returned and the test goes
    // on.
    EXPECT_TRUE(made && pilot && made->attachChild(pilot, 0));
    return made;
  }

  static void steps(CPlane& plane, int count, double dt = PLANE_STEP_TIME)
  {
    for (int i = 0; i < count; ++i)
      plane.CPhysicsBody::update(dt);
  }

  static double noseUpDegrees(const CPlane& plane)
  {
    // The aircraft's own x axis is turned into world axes. As it has length 1, its y component is
    // the sine of the pitch: 0.5 would mean 30 degrees nose up.
    const TVK::CVector3D nose =
      plane.getAeroplane()->getDynamicBody().getOrientation().calcVector3D_bcsByVector3D_ocs(TVK::CVector3D(1.0, 0.0, 0.0));
    return std::asin(nose.y) / TVK::g_DegToRad;
  }
};

TEST_F(PlaneStepTest, TheFlightModelTakesOneWorldStepInTheAirAndFiveNearTheGround)
{
  struct SCase
  {
    const char* m_sName;
    int m_iStartMode;
    double m_dSubStep;
  };
  // A world step of 0.02 s is one sub-step in the air and 0.02 / 0.004 = 5 near the ground.
  for (const SCase& c : {SCase{"air", 0, 0.02}, SCase{"ground", 2, 0.004}})
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* plane = placed(c.m_iStartMode);
    ASSERT_NE(plane, nullptr);
    steps(*plane, 1);
    EXPECT_DOUBLE_EQ(plane->getSubStep(), c.m_dSubStep);
    EXPECT_NEAR(plane->getFlightModelTime(), 0.02, 1e-12);
    // After a single world step, model time divided by the sub-step is the number of sub-steps
    // run, 1 or 5. Rounding removes the floating-point remainder.
    EXPECT_EQ(std::lround(plane->getFlightModelTime() / plane->getSubStep()), std::lround(0.02 / c.m_dSubStep));
    // With the step above this makes 50, so the model clock must read 50 * 0.02 = 1 s for either
    // sub-step, with no time lost or counted twice.
    steps(*plane, 49);
    EXPECT_NEAR(plane->getFlightModelTime(), 1.0, 1e-9);
  }
}

TEST_F(PlaneStepTest, AZeroStepLeavesTheFlightModelButRunsTheOtherSteps)
{
  CPlane* plane = seated(0);
  ASSERT_NE(plane, nullptr);
  const TVK::CVector3D before = plane->getAeroplane()->getDynamicBody().getPosition();
  // A step of zero length must not advance the model clock or move the body, yet the rest of the
  // update is still expected to run.
  steps(*plane, 1, 0.0);
  EXPECT_EQ(plane->getFlightModelTime(), 0.0);
  const TVK::CVector3D after = plane->getAeroplane()->getDynamicBody().getPosition();
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  // The info flags still run: the healthy aircraft shows bit 0x08, its seated pilot 0x80.
  EXPECT_EQ(plane->getInfoFlags() & 0xCF, 0x88);
  EXPECT_GT(plane->getEAS(), 50.0);
}

TEST_F(PlaneStepTest, AnAIAircraftInTheAirHoldsItsHeightAndSpeedForAMinute)
{
  CPlane* plane = placed(0, 1000.0, "InitialSpeedInAir = 300\nHidePeriodAfterExplosion = 10\n");
  ASSERT_NE(plane, nullptr);
  TVK::CDebugInfo::clearReports();
  // 3000 steps of 0.02 s are the minute.
  steps(*plane, 3000);
  const TVK::CAeroplane& aeroplane = *plane->getAeroplane();
  EXPECT_NEAR(aeroplane.getDynamicBody().getPosition().y, 1000.0, 50.0);
  // The model's speed is in metres per second, and the factor 3.6 turns it into the kilometres per
  // hour of the configuration. The result may lie between 255 and 345.
  EXPECT_NEAR(aeroplane.getDynamicBody().getSpeed_ocs().length() * 3.6, 300.0, 45.0);
  EXPECT_EQ(plane->getStateFlag(), 0);
  // Nothing but the cockpit clock's report: the test world holds no mission.
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_EQ(report.m_sMethod + ": " + report.m_sText, "SimulationSystem::CPlane::getAnimationState: ASSERTE!");
}

TEST_F(PlaneStepTest, AnExplodedAircraftGoesAfterItsHidePeriodOnlyWhenItIsDeletedAfterDeath)
{
  struct SCase
  {
    bool m_bDelete;
    std::uint8_t m_StateFlag;
  };
  for (const SCase& c : {SCase{true, 1}, SCase{false, 0}})
  {
    SCOPED_TRACE(c.m_bDelete);
    // With a hide period of 0 the aircraft may go almost at once, which keeps the test short. Only
    // the delete flag then differs between the two cases.
    CPlane* plane = placed(0, 1000.0, "HidePeriodAfterExplosion = 0\n");
    ASSERT_NE(plane, nullptr);
    plane->setDeleteAfterDeath(c.m_bDelete);
    plane->getAeroplane()->explode();
    // The first step only notes the explosion: its time still reads 0, and the aircraft is not yet
    // marked for removal even though the hide period is 0.
    steps(*plane, 1);
    EXPECT_EQ(plane->getExplosionTime(), 0.0);
    EXPECT_EQ(plane->getStateFlag(), 0);
    // Ten more steps add 0.2 s, enough to pass both the hide period and the 0.1 s after which a
    // kept aircraft becomes a wreck.
    steps(*plane, 10);
    EXPECT_EQ(plane->getStateFlag(), c.m_StateFlag);
    // Wrecked 0.1 s after the explosion, unless it went first.
    EXPECT_EQ(plane->isWrecked(), !c.m_bDelete);
    std::int32_t state = 0;
    ASSERT_TRUE(plane->getCommandValue(CPlane::CMD_ENGINE_STATE, &state));
    // Bit 0x4000 of the engine state and bit 0x10 of the info flags are set after the explosion
    // whether or not the aircraft is removed.
    EXPECT_EQ(state & 0x4000, 0x4000);
    EXPECT_EQ(plane->getInfoFlags() & 0x10, 0x10);
  }
}

TEST_F(PlaneStepTest, AnAircraftWhosePilotLeftGoesOnceThePilotIsGone)
{
  struct SCase
  {
    const char* m_sName;
    int m_iStartMode;
    bool m_bRemovePilot;
    std::uint8_t m_StateFlag;
  };
  // In a single world only an aircraft on the ground for more than 30 s goes.
  for (const SCase& c : {SCase{"ground, pilot gone", 2, true, 1}, SCase{"ground, pilot still here", 2, false, 0},
                         SCase{"flying, pilot gone", 0, true, 0}})
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* plane = placed(c.m_iStartMode, 1000.0, "[attach 0]\n[end]\n");
    ASSERT_NE(plane, nullptr);
    CPhysicsBody* pilot = bot();
    ASSERT_NE(pilot, nullptr);
    ASSERT_TRUE(plane->attachChild(pilot, 0));
    // These steps let the flight model take up its pilot from the seated bot, so that the later
    // check can see him leave.
    steps(*plane, 2);
    EXPECT_NE(plane->getPilot(), nullptr);
    // Detaching only empties the seat. The bot is still an object of the world until removeObject,
    // and on the ground that difference decides whether the aircraft goes.
    plane->detachChild(pilot);
    if (c.m_bRemovePilot)
    {
      ASSERT_TRUE(m_World.removeObject(pilot));
    }
    steps(*plane, 1);
    EXPECT_EQ(plane->getStateFlag(), c.m_StateFlag);
    // A kept aircraft steps on: without a pilot bot the flight model's pilot leaves too.
    EXPECT_EQ(plane->getPilot() == nullptr, c.m_StateFlag == 0);
  }
}

TEST_F(PlaneStepTest, TheCraftReadingKeepsThePilotThatLeftTheAircraft)
{
  CPlane* plane = placed(0, 1000.0, "[attach 0]\n[end]\n");
  ASSERT_NE(plane, nullptr);
  SCraftReading empty;
  plane->readCraft(empty);
  // An aircraft in which nobody has sat yet reports 0, so a later id can only come from the bot
  // seated below.
  EXPECT_EQ(empty.m_iSeatedBotId, 0);
  CPhysicsBody* pilot = bot();
  ASSERT_NE(pilot, nullptr);
  ASSERT_TRUE(plane->attachChild(pilot, 0));
  steps(*plane, 2);
  SCraftReading seated;
  plane->readCraft(seated);
  EXPECT_EQ(seated.m_iBotId, pilot->getId());
  EXPECT_EQ(seated.m_iSeatedBotId, pilot->getId());
  // He bails out: the seat is empty, the aircraft still knows who flew it.
  plane->detachChild(pilot);
  // The reading is taken straight after the detachment with no step between. The current bot is
  // already 0, while the remembered one keeps his id.
  SCraftReading left;
  plane->readCraft(left);
  EXPECT_EQ(left.m_iBotId, 0);
  EXPECT_EQ(left.m_iSeatedBotId, pilot->getId());
}

TEST_F(PlaneStepTest, TheFlightModelsPilotFollowsTheCrewBotsConsciousness)
{
  CPlane* plane = placed(0, 1000.0, "[attach 0]\n[end]\n");
  ASSERT_NE(plane, nullptr);
  const std::string botFile = fileName(m_iFiles++);
  const std::string headFile = fileName(m_iFiles++);
  write(PLANES + botFile, "class_name = CBot\n[attach 0]\n[end]\n");
  write(PLANES + headFile, "class_name = CBotHead\n");
  auto* pilot = dynamic_cast<CBot*>(m_World.createObject((PLANES + botFile).c_str(), 0, nullptr));
  auto* head = dynamic_cast<CPhysicsBody*>(m_World.createObject((PLANES + headFile).c_str(), 0, nullptr));
  ASSERT_TRUE(pilot && head);
  ASSERT_TRUE(pilot->attachChild(head, 0));
  ASSERT_TRUE(plane->attachChild(pilot, 0));
  // Plane, pilot and head are separate bodies, and each is stepped here by hand, in that order,
  // because nothing steps the world itself in this test.
  const auto run = [&](int count) {
    for (int i = 0; i < count; ++i)
    {
      steps(*plane, 1);
      pilot->CPhysicsBody::update(PLANE_STEP_TIME);
      head->update(PLANE_STEP_TIME);
    }
  };
  run(5);
  ASSERT_NE(plane->getPilot(), nullptr);
  EXPECT_EQ(plane->getPilot()->getLossOfConsciousness(), 0.0);
  pilot->lossOfConsciousness(5.0, 10.0);
  // Sixty steps are 1.2 s, in which the bot's loss of consciousness must reach its full value of 1
  // and be passed on to the flight model's pilot.
  run(60);
  EXPECT_EQ(pilot->getLossOfConsciousness(), 1.0);
  EXPECT_EQ(plane->getPilot()->getLossOfConsciousness(), 1.0);
  EXPECT_TRUE(plane->getPilot()->isLOC());
}

TEST_F(PlaneStepTest, AnAirStartLongAfterTheSpawnIsNoAccelerationItsPilotFeels)
{
  // The shipped player's controller puts the figure on the aircraft's crew list.
  const char* controllers = "LuaScripts/WorldObjects/Controllers";
  // The controller files are linked into the test's data tree rather than copied, and load()
  // follows so that they are there when the bot names one of them.
  fs::create_directory_symlink(m_Source / controllers, m_Root / controllers);
  load();
  CPlane* plane = placed(2, 0.0, "[attach 0]\n[end]\n");
  ASSERT_NE(plane, nullptr);
  const std::string botFile = fileName(m_iFiles++);
  const std::string headFile = fileName(m_iFiles++);
  write(PLANES + botFile, "class_name = CBot\ncontroller = " + std::string(controllers) +
                            "/PlaneInputController.txt\n[attach 0]\n[end]\n");
  write(PLANES + headFile, "class_name = CBotHead\n");
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* pilot = dynamic_cast<CBot*>(m_World.createObject((PLANES + botFile).c_str(), 0, &attr));
  auto* head = dynamic_cast<CPhysicsBody*>(m_World.createObject((PLANES + headFile).c_str(), 0, nullptr));
  ASSERT_TRUE(pilot && head);
  ASSERT_TRUE(pilot->attachChild(head, 0));
  ASSERT_TRUE(plane->attachChild(pilot, 0));
  // Each step publishes the bodies' states as the world does.
  const auto run = [&](int count) {
    // The states are published only after all three bodies have been updated, so none is published
    // halfway through a step.
    for (int i = 0; i < count; ++i)
    {
      steps(*plane, 1);
      pilot->CPhysicsBody::update(PLANE_STEP_TIME);
      head->update(PLANE_STEP_TIME);
      for (CPhysicsBody* body : {static_cast<CPhysicsBody*>(plane), static_cast<CPhysicsBody*>(pilot), head})
        body->rotateWorldStates();
    }
  };
  // Parked long enough for the crew to feel accelerations, then started in the air by the same
  // calls as at the spawn.
  run(150);
  ASSERT_EQ(pilot->getHealth(), 1.0f);
  // The mode has to change before the position is set, as setPosition places the aircraft by the
  // mode in force. The height rises by about 1000 m at once, and the pilot's health must not
  // suffer from it.
  plane->setStartMode(0);
  plane->setPosition(0.0, 1000.0, 0.0);
  run(150);
  EXPECT_EQ(pilot->getHealth(), 1.0f);
  EXPECT_GT(plane->evaluateHealth(), 0.0f);
  EXPECT_GT(plane->getWorldPosition().y, 900.0);
  // The crew feels again: the flight model's own jump to three times the speed is deadly.
  const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {180.0, 0.0, 0.0}, rotation[3] = {};
  // This is the counter-check. The jump is made on the flight model directly, not through
  // setPosition, so the crew does feel it. Without it, a crew that never felt any acceleration
  // would pass the checks above as well.
  ASSERT_EQ(plane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true), TVK::RESULT_OK);
  run(5);
  EXPECT_LT(pilot->getHealth(), 1.0f);
}

TEST_F(PlaneStepTest, OnTheGroundTheAircraftRestsAtItsTypesAttitude)
{
  struct SCase
  {
    const char* m_sFile;
    int m_iType;
    double m_dPitch;
    double m_dHeight;
  };
  // The bundled aircraft; type 38 has no row of its own.
  for (const SCase& c : {SCase{"fighter_a.txt", 1, 12.0, 1.6}, SCase{"bomber_a.txt", 7, 12.5, 2.15},
                         SCase{"twin_a.txt", 30, 3.35, 2.272}, SCase{"drone_a.txt", 78, 0.0, 0.48},
                         SCase{"biplane_a.txt", 38, 10.0, 2.0}})
  {
    SCOPED_TRACE(c.m_sFile);
    CPlane* plane = make(c.m_sFile);
    ASSERT_NE(plane, nullptr);
    ASSERT_TRUE(plane->initTVK());
    plane->setStartMode(1);
    // The 500 m given here must not survive. No step is run afterwards, so the attitude and height
    // checked below come from the placement alone.
    plane->setPosition(0.0, 500.0, 0.0);
    EXPECT_EQ(plane->getPlaneType(), c.m_iType);
    EXPECT_NEAR(noseUpDegrees(*plane), c.m_dPitch, 1e-9);
    EXPECT_NEAR(plane->getAeroplane()->getDynamicBody().getPosition().y, c.m_dHeight, 1e-9);
  }
}

TEST_F(PlaneStepTest, TheStartModeSetsTheEnginesAndTheGoggles)
{
  struct SCase
  {
    const char* m_sName;
    int m_iStartMode;
    bool m_bHot;
    bool m_bRunning;
    bool m_bGoggles;
  };
  // The readings of the three cases are kept across the loop and compared after it, so the order
  // of the rows matters: running, parked hot, parked cold.
  double temperatures[3] = {};
  int index = 0;
  for (const SCase& c : {SCase{"running", 1, true, true, true}, SCase{"parked hot", 2, true, false, false},
                         SCase{"parked cold", 2, false, false, false}})
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* plane = make("fighter_a.txt");
    ASSERT_NE(plane, nullptr);
    ASSERT_TRUE(plane->initTVK());
    // The choice of a hot or cold engine has to be made before setPosition, which sets up the
    // engine for the start.
    plane->setHotEngine(c.m_bHot);
    plane->setStartMode(c.m_iStartMode);
    plane->setPosition(0.0, 0.0, 0.0);
    const TVK::CEngine* engine = plane->getAeroplane()->getPointerToEngine(1);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getState(), c.m_bRunning);
    EXPECT_EQ(plane->isGogglesOn(), c.m_bGoggles);
    temperatures[index++] = engine->getEngineTemperature();
  }
  // Running, then warmed for a start, then at the air's temperature.
  EXPECT_GT(temperatures[0], temperatures[1]);
  // The margin of 5 degrees makes sure that the parked hot engine was really warmed and does not
  // differ by mere rounding.
  EXPECT_GT(temperatures[1], temperatures[2] + 5.0);
}

TEST_F(PlaneStepTest, TheDetectionLevelFollowsShotsAndRunningEngines)
{
  const std::string levels = "DetectionLevelMin = 0.2\nDetectionLevelMax = 0.9\n";
  float level = 0.0f;
  // Engines stopped: nothing written.
  CPlane* parked = placed(2, 0.0, levels);
  ASSERT_NE(parked, nullptr);
  steps(*parked, 1);
  // A false result means that the command has never been written, which differs from a stored
  // level of 0.
  EXPECT_FALSE(parked->getCommand(DCMD_DETECTION, &level));
  // Engines running: the minimum.
  CPlane* running = placed(1, 0.0, levels);
  ASSERT_NE(running, nullptr);
  steps(*running, 1);
  ASSERT_TRUE(running->getCommand(DCMD_DETECTION, &level));
  EXPECT_FLOAT_EQ(level, 0.2f);
  // A visible emission of the flight model: the maximum.
  running->getAeroplane()->setDrawArgument(20100, 0.8f);
  // The level is worked out anew in the step, so a changed draw argument shows only after one more
  // update.
  steps(*running, 1);
  ASSERT_TRUE(running->getCommand(DCMD_DETECTION, &level));
  EXPECT_FLOAT_EQ(level, 0.9f);
}

TEST_F(PlaneStepTest, TheInfoFlagsChangeOnlyEvery57thStepAfterTheFirstTen)
{
  CPlane* plane = seated(0);
  ASSERT_NE(plane, nullptr);
  // The flags are refreshed during the first ten steps and then on every 57th. The change made
  // after step 10 is therefore still unseen after step 66 and appears at step 67; the next one
  // appears at step 124.
  steps(*plane, 10);
  EXPECT_EQ(plane->getInfoFlags() & 0xCF, 0x88);
  plane->setAirborne(true);
  steps(*plane, 56);
  EXPECT_EQ(plane->getInfoFlags() & 0xCF, 0x88);
  steps(*plane, 1);
  // 0xC8 is 0x88 with bit 0x40 added, the bit that follows setAirborne. The mask 0xCF leaves bits
  // 0x10 and 0x20 out of the comparison.
  EXPECT_EQ(plane->getInfoFlags() & 0xCF, 0xC8);
  plane->setAirborne(false);
  steps(*plane, 56);
  EXPECT_EQ(plane->getInfoFlags() & 0xCF, 0xC8);
  steps(*plane, 1);
  EXPECT_EQ(plane->getInfoFlags() & 0xCF, 0x88);
}

TEST_F(PlaneStepTest, TheBlinkerTogglesEveryTwentySeconds)
{
  CPlane* plane = placed(0);
  ASSERT_NE(plane, nullptr);
  auto blinker = [&] {
    std::int32_t state = 0;
    plane->getCommandValue(CPlane::CMD_ENGINE_STATE, &state);
    return (state & 0x8000) != 0;
  };
  // 20 s of summed 0.02 s steps reach 20 on the step after the thousandth.
  steps(*plane, 998);
  EXPECT_FALSE(blinker());
  steps(*plane, 3);
  EXPECT_TRUE(blinker());
  EXPECT_TRUE(plane->isBlinkerOn());
  // The same window is used for the second change: 1999 steps are 39.98 s and 2002 steps are 40.04
  // s.
  steps(*plane, 998);
  EXPECT_TRUE(blinker());
  steps(*plane, 3);
  EXPECT_FALSE(blinker());
}
} // namespace
} // namespace PlaneTest
