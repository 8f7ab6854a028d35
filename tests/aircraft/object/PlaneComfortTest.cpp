// The crew's comfort devices of the owner's step: the sirens' rpm hysteresis on the bundled bomber's
// airstream impellers, and the goggles' and mask's 3-second wear timer.
#include "PlaneWorld.h"

#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Impeller.h"

namespace PlaneTest
{
namespace
{
constexpr double COMFORT_STEP = 0.02;
constexpr std::int32_t CMD_SIREN = 2058;
constexpr std::int32_t CMD_WEAR = 20012;
// The bundled bomber's siren impellers are 0.35 m across.
constexpr double SIREN_DIAMETER = 0.35;

class PlaneComfortTest : public PlaneWorldTest
{
protected:
  void TearDown() override
  {
    TVK::CAtmosphere::createInstance()->setGroundWind(0.0f, 0.0f);
    PlaneWorldTest::TearDown();
  }

  CPlane* parked(const char* file, int startMode)
  {
    CPlane* made = make(file);
    if (!made || !made->initTVK())
      return nullptr;
    made->setStartMode(startMode);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 0.0, 0.0);
    return made;
  }

  // The ground wind that turns the parked bomber's impellers at this rpm once they settle.
  static void blowFor(double rpm)
  {
    const double speed = rpm * TVK::g_Pi * SIREN_DIAMETER / (60.0 * TVK::CImpeller::SLIP);
    TVK::CAtmosphere::createInstance()->setGroundWind(0.0f, float(speed));
  }

  static void steps(CPlane& plane, int count)
  {
    for (int i = 0; i < count; ++i)
      plane.CPhysicsBody::update(COMFORT_STEP);
  }

  static std::int32_t commandBits(CPlane& plane, std::int32_t command)
  {
    std::int32_t state = 0;
    plane.getCommandValue(command, &state);
    return state;
  }
};

TEST_F(PlaneComfortTest, ASirenSoundsAboveThreeRpmStopsBelowTwoAndKeepsItsFlagBetween)
{
  struct SCase
  {
    const char* m_sName;
    double m_dBefore;
    double m_dRpm;
    bool m_bSound;
  };
  for (const SCase& c : {SCase{"down to 2.5", 10.0, 2.5, true}, SCase{"up to 2.5", 0.0, 2.5, false},
                         SCase{"down to 1.5", 10.0, 1.5, false}, SCase{"up to 3.5", 0.0, 3.5, true}})
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* plane = parked("bomber_a.txt", 2);
    ASSERT_NE(plane, nullptr);
    blowFor(c.m_dBefore);
    steps(*plane, 750);
    EXPECT_EQ(commandBits(*plane, CPlane::CMD_ENGINE_STATE) & 0x1800, c.m_dBefore > 3.0 ? 0x1800 : 0);
    blowFor(c.m_dRpm);
    steps(*plane, 750);
    EXPECT_EQ(commandBits(*plane, CPlane::CMD_ENGINE_STATE) & 0x1800, c.m_bSound ? 0x1800 : 0);
    // Both sirens report their rpm plus a draw below 1.
    for (std::int32_t command : {CMD_SIREN, CMD_SIREN + 1})
    {
      float rpm = -1.0f;
      ASSERT_TRUE(plane->getCommand(command, &rpm));
      EXPECT_GT(rpm, c.m_dRpm - 0.05);
      EXPECT_LT(rpm, c.m_dRpm + 1.05);
    }
  }
}

TEST_F(PlaneComfortTest, AnAircraftWithoutSirensWritesNoSirenCommand)
{
  CPlane* plane = parked("fighter_a.txt", 2);
  ASSERT_NE(plane, nullptr);
  blowFor(10.0);
  steps(*plane, 5);
  float rpm = 0.0f;
  EXPECT_FALSE(plane->getCommand(CMD_SIREN, &rpm));
  EXPECT_EQ(commandBits(*plane, CPlane::CMD_ENGINE_STATE) & 0x1800, 0);
}

TEST_F(PlaneComfortTest, TheWearTimerSwitchesAfterMoreThanThreeSecondsAndALostReasonResetsItAtOnce)
{
  struct SStep
  {
    bool m_bReason;
    double m_dTimer;
    bool m_bOn;
  };
  // Steps of 0.5 s, exact in binary.
  const SStep sequence[] = {
    {true, 0.5, false},  {true, 1.0, false},   {true, 1.5, false},   {true, 2.0, false},  {true, 2.5, false},
    // The reason goes at 2.5 s: the timer is 0 at once, and counting starts again from there.
    {false, 0.0, false}, {true, 0.5, false},   {true, 1.0, false},   {true, 1.5, false},  {true, 2.0, false},
    {true, 2.5, false},  {true, 3.0, false},   {true, 3.5, true},
    // On: without a reason the positive timer resets, then falls.
    {false, 0.0, true},  {false, -0.5, true},  {false, -1.0, true},  {false, -1.5, true}, {false, -2.0, true},
    {false, -2.5, true}, {false, -3.0, true},  {false, -3.5, false},
    // A reason back while the timer is negative restarts it at 0.
    {true, 0.0, false},  {true, 0.5, false},
  };
  SWearTimer timer;
  bool on = false;
  int index = 0;
  for (const SStep& s : sequence)
  {
    SCOPED_TRACE(index++);
    timer.step(s.m_bReason, 0.5, on);
    EXPECT_EQ(timer.m_dTimer, s.m_dTimer);
    EXPECT_EQ(on, s.m_bOn);
  }
}

TEST_F(PlaneComfortTest, GogglesPutOnForTheStartComeOffAfterMoreThanThreeSecondsWithoutAReason)
{
  CPlane* plane = parked("fighter_a.txt", 1);
  ASSERT_NE(plane, nullptr);
  ASSERT_TRUE(plane->isGogglesOn());
  // A running engine is a reason: stopped, the parked aircraft has none from the step it stops.
  const TVK::CEngine* engine = plane->getAeroplane()->getPointerToEngine(1);
  plane->getAeroplane()->getPointerToEngine(1)->stopEngine();
  for (int i = 0; i < 500 && engine->getState(); ++i)
    steps(*plane, 1);
  ASSERT_FALSE(engine->getState());
  EXPECT_EQ(commandBits(*plane, CMD_WEAR) & 0x01, 0x01);
  // Summed 0.02 s steps pass −3 s on the 151st step or the one after.
  steps(*plane, 148);
  EXPECT_TRUE(plane->isGogglesOn());
  EXPECT_EQ(commandBits(*plane, CMD_WEAR) & 0x01, 0x01);
  steps(*plane, 3);
  EXPECT_FALSE(plane->isGogglesOn());
  EXPECT_EQ(commandBits(*plane, CMD_WEAR), 0);
}
} // namespace
} // namespace PlaneTest
