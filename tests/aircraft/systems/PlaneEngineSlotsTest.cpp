// The engine slots, the airscrew discs of the aircraft types and the engines' rotation phases
// and events.
#include "tests/aircraft/systems/PilotControlsWorld.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Mathematics.h"

#include <cmath>

namespace PlaneTest
{
class AirWashTypesTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    ASSERT_EQ(registerFighterTypes({1, 5, 12, 29, 30, 38, 55}), 7);
  }
};

TEST_F(AirWashTypesTest, DiscsOfTheTypes)
{
  struct SDisc
  {
    double m_dRadius;
    double m_Position[3];
  };
  constexpr SDisc NONE = {-1.0, {0.0, 0.0, 0.0}};
  struct SCase
  {
    const char* m_sClass;
    SDisc m_Discs[CPlane::AIR_WASHES];
    bool m_bReported;
  };
  const SCase cases[] = {
    {"t1", {{1.5, {2.706, 0.0, 0.0}}, NONE, NONE, NONE}, false},
    {"t29", {{1.275, {2.342, -0.352, -1.9}}, {1.275, {2.342, -0.352, 1.9}}, NONE, NONE}, false},
    {"t12", {{1.45, {3.029, -0.329, -4.136}}, {1.45, {5.203, 0.285, 0.0}}, {1.45, {3.029, -0.329, 4.136}}, NONE}, false},
    {"t30", {{1.6, {1.5, -0.2, -2.6}}, {1.6, {1.5, -0.2, 2.6}}, NONE, NONE}, false},
    {"t38", {{1.3, {1.1, 0.0, 0.0}}, NONE, NONE, NONE}, false},
    // Jets: discs of radius 0.
    {"t55", {{0.0, {-0.592, -0.72, -2.231}}, {0.0, {-0.592, -0.72, 2.231}}, NONE, NONE}, false},
    // A covered type whose row is not known here has no wash and no text; an unknown class does.
    {"t5", {NONE, NONE, NONE, NONE}, false},
    {"none", {NONE, NONE, NONE, NONE}, true},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sClass);
    TVK::CDebugInfo::clearReports();
    CPlane* made = plane(std::string("class_name = CPlane\nplane_class = \"") + c.m_sClass + "\"\n");
    ASSERT_NE(made, nullptr);
    for (int i = 0; i < CPlane::AIR_WASHES; ++i)
    {
      const CEngineAirWash& wash = made->getEngineAirWash(i);
      EXPECT_EQ(wash.m_dRadius, c.m_Discs[i].m_dRadius) << i;
      for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(wash.m_Position[axis], c.m_Discs[i].m_Position[axis]) << i << " " << axis;
      EXPECT_GE(wash.m_Timer.getTime(), 0.0);
      EXPECT_LT(wash.m_Timer.getTime(), 0.5);
      EXPECT_EQ(wash.m_Timer.getPeriod(), 0.5);
      EXPECT_EQ(wash.m_bWater, 0);
    }
    int unknown = 0;
    for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
      if (report.m_sMethod == "SimulationSystem::CPlane::initEnginesAirWashData")
      {
        EXPECT_EQ(report.m_iLevel, 2);
        EXPECT_EQ(report.m_sText, "Unknoun plane type! m_planeType = 0");
        ++unknown;
      }
    EXPECT_EQ(unknown, c.m_bReported ? 1 : 0);
  }
}

class EngineRotationTest : public PilotControlsTest
{
};

TEST_F(EngineRotationTest, SlotsPhasesAndEventsOfTheTwinsEngines)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  twin->setStartMode(1);
  twin->setPosition(0.0, 0.0, 0.0);
  twin->CPhysicsBody::update(0.02);
  for (int i = 0; i < 2; ++i)
  {
    const SPlaneEngine& record = twin->getEngineRecord(i);
    ASSERT_NE(record.m_pEngine, nullptr) << i;
    EXPECT_EQ(record.m_pPistonEngine, static_cast<void*>(record.m_pEngine)) << i;
    EXPECT_EQ(record.m_pTurboJetEngine, nullptr);
    EXPECT_EQ(record.m_pPulseJetEngine, nullptr);
    EXPECT_NE(record.m_pAirscrew, nullptr);
    ASSERT_TRUE(record.m_pEngine->getState()) << "placed running";
  }
  for (int i = 2; i < 4; ++i)
    EXPECT_EQ(twin->getEngineRecord(i).m_pEngine, nullptr);

  // At idle (600 rpm and more) the phase moves on at 500 rpm: 500 / 120 × 0.1 revolutions.
  const double rpm = twin->getEngineRecord(0).m_pEngine->getRPM(1);
  ASSERT_GT(rpm, 500.0);
  const double before = twin->getEngineRecord(0).m_dPhase;
  twin->advanceEnginePhases(0.1);
  const double after = twin->getEngineRecord(0).m_dPhase;
  EXPECT_NEAR(after, TVK::CMathematics::reduceToRange(before + 500.0 / 120.0 * 0.1, 0.0, 1.0), 1e-12);
  EXPECT_GE(after, 0.0);
  EXPECT_LT(after, 1.0);

  // A running engine raises no event however its angles turn.
  for (int step = 0; step < 50; ++step)
    twin->advanceEngineRotationEvents(2, 0.02);
  EXPECT_EQ(twin->getEngineRecord(1).m_Events[0], 0);
  EXPECT_LT(twin->getEngineRecord(1).m_Angles[0], twin->getEngineRecord(1).m_dPeriod);

  // Engine 1 stopped, still turning: the step's engine animation runs its cylinder step, whose
  // event comes at a wrap of the angle once the timer has passed 0.2 s; the sound step of the same
  // update emits it (the suction and exhaust toggles, 5056 and 5057) and clears it.
  twin->getEngineRecord(0).m_pEngine->stopEngine();
  const SPlaneEngine& stopped = twin->getEngineRecord(0);
  double timer = stopped.m_Timers[0];
  float suction = 0.0f;
  for (int step = 0; step < 500 && !twin->getCommand(5056, &suction); ++step)
  {
    timer = stopped.m_Timers[0];
    twin->CPhysicsBody::update(0.02);
  }
  ASSERT_FALSE(twin->isEngineRunning(0));
  ASSERT_GT(stopped.m_pEngine->getRPM(1), 0.0);
  ASSERT_EQ(suction, 0.8f);
  float exhaust = 0.0f;
  EXPECT_TRUE(twin->getCommand(5057, &exhaust));
  EXPECT_EQ(exhaust, 0.8f);
  EXPECT_EQ(stopped.m_Events[0], 0);
  EXPECT_EQ(stopped.m_Events[1], 0);
  EXPECT_GT(timer + 0.02, 0.2);
  EXPECT_LT(stopped.m_Timers[0], 0.2);
  EXPECT_LT(stopped.m_Angles[0], stopped.m_dPeriod);
}
} // namespace PlaneTest
