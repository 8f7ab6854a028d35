// The engine animation of an owned aircraft's step (the commands images rebuild its engines from)
// and the shared effect curve.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Engine.h"

namespace PlaneTest
{
namespace
{
constexpr double STEP = 0.02;

class PlaneEnginesAnimationTest : public PlaneWorldTest
{
protected:
  // The bundled twin with its flight model on the ground, its engines warm (start mode 2) or
  // running (start mode 1).
  CPlane* twin(int startMode)
  {
    CPlane* made = make("twin_a.txt");
    if (!made || !made->initTVK())
      return nullptr;
    made->setHotEngine(true);
    made->setStartMode(startMode);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 0.0, 0.0);
    return made;
  }

  static void step(CPlane& plane) { plane.CPhysicsBody::update(STEP); }
  static std::uint32_t bits(const CPlane& plane)
  {
    std::int32_t value = 0;
    EXPECT_TRUE(plane.getCommandValue(NET_CMD_ENGINES, &value));
    return std::uint32_t(value);
  }
  // The command's value, NaN when it was never written.
  static float command(const CPlane& plane, std::int32_t id)
  {
    float value = 0.0f;
    return plane.getCommand(id, &value) ? value : std::numeric_limits<float>::quiet_NaN();
  }
};

// While the starter turns, bit 1 << k and its rpm in 2015 + k; once it stops, 2015 + k keeps its
// last value. While the engine runs, bit 0x40 << k and its load in 2009 + k; stopped, 2009 + k keeps
// its last. The rpm, turbo and air wash always.
TEST_F(PlaneEnginesAnimationTest, StarterAndLoadAreWrittenOnlyWhileTheirBitsAreSet)
{
  CPlane* plane = twin(2);
  ASSERT_NE(plane, nullptr);
  step(*plane);
  EXPECT_EQ(bits(*plane) & 0x381C7u, 0u);
  for (int k = 0; k < 2; ++k)
  {
    EXPECT_TRUE(std::isnan(command(*plane, NET_CMD_STARTER + k))) << k;
    EXPECT_TRUE(std::isnan(command(*plane, NET_CMD_LOAD + k))) << k;
    EXPECT_TRUE(std::isnan(command(*plane, NET_CMD_STALL + k))) << k;
    EXPECT_EQ(command(*plane, NET_CMD_RPM + k), 0.0f) << k;
    EXPECT_EQ(command(*plane, NET_CMD_TURBO + k), 0.0f) << k;
    EXPECT_EQ(command(*plane, NET_CMD_AIR_WASH + k), 0.0f) << k;
  }
  EXPECT_TRUE(std::isnan(command(*plane, NET_CMD_IGNITION))) << "type 69 only";
  TVK::CEngine* engine = plane->getAeroplane()->getPointerToEngine(1);
  ASSERT_NE(engine, nullptr);
  engine->startEngine();
  const SPlaneEngine& record = plane->getEngineRecord(0);
  bool started = false, caught = false, starterStopped = false;
  float lastStarterRPM = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 50 * 30 && !starterStopped; ++i)
  {
    step(*plane);
    const std::uint32_t word = bits(*plane);
    const bool starter = record.m_dStarterVolume > 0.001 || record.m_dStarterStartVolume > 0.001;
    ASSERT_EQ((word & 1u) != 0, starter) << i;
    ASSERT_EQ((word & 0x40u) != 0, engine->getState()) << i;
    ASSERT_EQ(word & 0x82u, 0u) << "engine 2 stays off";
    if (starter)
      lastStarterRPM = float(record.m_dStarterRPM);
    ASSERT_EQ(command(*plane, NET_CMD_STARTER), lastStarterRPM) << i;
    if (engine->getState())
    {
      ASSERT_EQ(command(*plane, NET_CMD_LOAD), record.m_fLoadSound) << i;
    }
    ASSERT_EQ(command(*plane, NET_CMD_RPM), float(engine->getRPM(1))) << i;
    started = started || starter;
    caught = caught || engine->getState();
    starterStopped = caught && !starter;
  }
  ASSERT_TRUE(started && caught && starterStopped);
  EXPECT_GT(lastStarterRPM, 0.0f);
  EXPECT_NE(command(*plane, NET_CMD_STARTER), float(record.m_dStarterRPM)) << "no longer written";
  // Stopped: the load is left at its last value while the rpm falls.
  engine->stopEngine();
  float lastLoad = command(*plane, NET_CMD_LOAD);
  for (int i = 0; i < 50 * 10; ++i)
  {
    step(*plane);
    if (engine->getState())
      lastLoad = record.m_fLoadSound;
    EXPECT_EQ(command(*plane, NET_CMD_LOAD), lastLoad) << i;
  }
  EXPECT_FALSE(engine->getState());
  EXPECT_EQ(bits(*plane) & 0x41u, 0u);
  EXPECT_LT(command(*plane, NET_CMD_RPM), 100.0f);
}

// Both engines running: their bits and values, and the airscrew members of the step.
TEST_F(PlaneEnginesAnimationTest, RunningEnginesPublishTheirBitsAndValues)
{
  CPlane* plane = twin(1);
  ASSERT_NE(plane, nullptr);
  step(*plane);
  for (int k = 1; k <= 2; ++k)
    plane->getAeroplane()->getPointerToEngine(k)->setThrottle(0.8);
  for (int i = 0; i < 50; ++i)
    step(*plane);
  EXPECT_EQ(bits(*plane) & 0x381C7u, 0xC0u);
  for (int k = 0; k < 2; ++k)
  {
    SCOPED_TRACE(k);
    const SPlaneEngine& record = plane->getEngineRecord(k);
    EXPECT_GT(record.m_dRPM, 500.0);
    EXPECT_EQ(command(*plane, NET_CMD_RPM + k), float(record.m_dRPM));
    EXPECT_EQ(command(*plane, NET_CMD_LOAD + k), record.m_fLoadSound);
    EXPECT_GT(record.m_fLoadSound, 0.0f);
    const TVK::CAirscrew* airscrew = plane->getAeroplane()->getPointerToAirscrew(k + 1);
    ASSERT_NE(airscrew, nullptr);
    EXPECT_EQ(record.m_dPropellerRPM, airscrew->getRPM());
    EXPECT_EQ(record.m_dPropellerPhaseAngle, airscrew->getPhaseAngle());
    EXPECT_EQ(record.m_dPropellerBladeAngle, airscrew->getPitch().m_dBladeAngle);
    EXPECT_EQ(record.m_dTurboRPM, 0.0) << "no turbo-supercharger";
  }
  // Nothing but the cockpit clock's report: the test world holds no mission.
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_EQ(report.m_sMethod + ": " + report.m_sText, "SimulationSystem::CPlane::getAnimationState: ASSERTE!");
}

// A piston engine's turbo-supercharger spins up with the power, and its rpm goes out as 2018 + k.
TEST_F(PlaneEnginesAnimationTest, TheTurboSuperchargersRpmIsPublished)
{
  ASSERT_EQ(registerFighterTypes({1}, "TurboSupercharger = 1\n"), 1);
  CPlane* plane = this->plane("class_name = CPlane\nplane_class = \"t1\"\ncollisionbody = \"collision/fighter_a.col\"\n");
  ASSERT_TRUE(plane && plane->initTVK());
  plane->setStartMode(1);
  plane->setMissionAngles(0.0f, 0.0f, 0.0f);
  plane->setPosition(0.0, 0.0, 0.0);
  step(*plane);
  plane->getAeroplane()->getPointerToEngine(1)->setThrottle(1.0);
  for (int i = 0; i < 100; ++i)
    step(*plane);
  const double rpm = plane->getEngineRecord(0).m_dTurboRPM;
  EXPECT_GT(rpm, 1000.0);
  EXPECT_EQ(command(*plane, NET_CMD_TURBO), float(rpm));
}

TEST(PlaneEffectCurve, TheIntensityAtAirspeedAndTheRefusedInputs)
{
  struct SCase
  {
    bool m_bForced;
    double m_dSwitch, m_dTAS, m_dIntensity;
    TVK::RESULT m_iResult;
    double m_dOut;
    const char* m_sText;
  };
  const SCase cases[] = {
    {false, 10.0, 5.0, 1.0, 0, 0.09, ""},
    {true, 10.0, 130.0, 1.0, 0, 0.555, ""},
    {false, 10.0, 250.0, 1.0, 0, 1.0, ""},
    {false, 10.0, 10.0, 0.5, 0, 0.05, ""},
    {false, 250.0, 100.0, 0.5, 21, -5.0,
     "Input fSwitchTAS is out of range: [0 ... 250.000000 m/sec)!\n\nfSwitchTAS = 250.000000 m/sec"},
    {false, -1.0, 100.0, 0.5, 21, -5.0,
     "Input fSwitchTAS is out of range: [0 ... 250.000000 m/sec)!\n\nfSwitchTAS = -1.000000 m/sec"},
    {false, 10.0, -1.0, 0.5, 20, -5.0, "Input fTAS < 0!\n\nfTAS = -1.000000 m/sec"},
    {false, 10.0, 100.0, 1.5, 21, -5.0, "Input fIntensity is out of range: [0...1]!\n\nfIntensity = 1.500000"},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sText);
    TVK::CDebugInfo::clearReports();
    double out = -5.0;
    EXPECT_EQ(CPlane::FX_animation(c.m_bForced, c.m_dSwitch, c.m_dTAS, c.m_dIntensity, out), c.m_iResult);
    EXPECT_NEAR(out, c.m_dOut, 1e-12);
    const std::vector<TVK::CDebugInfo::SReport> reports = TVK::CDebugInfo::getReports();
    if (c.m_iResult == 0)
    {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].m_iLevel, c.m_iResult);
    EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::FX_animation");
    EXPECT_EQ(reports[0].m_sText, c.m_sText);
  }
}
} // namespace
} // namespace PlaneTest
