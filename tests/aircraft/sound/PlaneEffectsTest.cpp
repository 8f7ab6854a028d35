// The engines' effects of an owned aircraft's step: heavy smoke's ramp, a WWI aircraft's smoke
// kept off the effect commands, engine fire with its bits, bytes and sound, and the smoke curve
// the images share.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/Engine.h"

#include <cmath>
#include <limits>

namespace PlaneTest
{
namespace
{
constexpr double STEP = 0.02;
constexpr std::int32_t ENGINE_EFFECTS = 2002;
constexpr std::int32_t SMOKE_BYTES = 2025;
constexpr std::int32_t FIRE_BYTES = 2026;

class PlaneEffectsTest : public PlaneWorldTest
{
protected:
  // A bundled aircraft on the ground with its engines running.
  CPlane* running(const char* file)
  {
    CPlane* made = make(file);
    if (!made || !made->initTVK())
      return nullptr;
    made->setHotEngine(true);
    made->setStartMode(1);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 0.0, 0.0);
    return made;
  }
  static void steps(CPlane& plane, int count)
  {
    for (int i = 0; i < count; ++i)
      plane.CPhysicsBody::update(STEP);
  }
  static std::uint32_t word(const CPlane& plane, std::int32_t id)
  {
    std::int32_t value = 0;
    return plane.getCommandValue(id, &value) ? std::uint32_t(value) : 0xDEADBEEFu;
  }
  static float variable(const CPlane& plane, std::int32_t id)
  {
    float value = 0.0f;
    return plane.getCommand(id, &value) ? value : std::numeric_limits<float>::quiet_NaN();
  }
};

TEST(EngineSmokeCurveTest, TheShownValueFollowsTheAirflowAndHoldsOnTheGround)
{
  struct SCase
  {
    const char* m_sName;
    bool m_bAirborne;
    double m_dTAS, m_dWind, m_dIntensity, m_dIn, m_dOut;
  };
  for (const SCase& c : {SCase{"fast", true, 120.0, 0.0, 0.5, 0.0, 0.375},
                         SCase{"slow in the air", true, 50.0, 0.0, 1.0, 0.0, 0.26 + 0.23 * (40.0 * 0.7 / 90.0 + 0.3)},
                         SCase{"standing", false, 0.0, 0.0, 0.5, 0.0, 0.5 * 0.161 + 0.01},
                         SCase{"settling", false, 0.0, 0.0, 0.5, 0.4, 0.4 - 0.23 * STEP},
                         SCase{"taxiing past the switch speed", false, 20.0, 0.0, 0.0, 0.0, 0.26}})
  {
    SCOPED_TRACE(c.m_sName);
    double value = c.m_dIn;
    EXPECT_EQ(CPlane::engineSmokeSimulation(c.m_bAirborne, c.m_dTAS, c.m_dWind, c.m_dIntensity, value, STEP), 0);
    EXPECT_NEAR(value, c.m_dOut, 1e-12);
  }
  TVK::CDebugInfo::clearReports();
  double value = 0.3;
  CPlane::engineSmokeSimulation(true, -1.0, 0.0, 0.5, value, STEP);
  CPlane::engineSmokeSimulation(true, 10.0, 0.0, 1.5, value, STEP);
  EXPECT_EQ(value, 0.3);
  const auto& reports = TVK::CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].m_iLevel, TVK::RESULT_BAD_INPUT);
  EXPECT_EQ(reports[0].m_sText, "Input fTAS < 0!\n\nfTAS = -1.000000 m/sec");
  EXPECT_EQ(reports[1].m_iLevel, TVK::RESULT_OUT_OF_RANGE);
  EXPECT_EQ(reports[1].m_sText, "Input fSmokeIntensity is out of range: [0...1]!\n\nfSmokeIntensity = 1.500000");
  TVK::CDebugInfo::clearReports();
}

// An engine at 0.4 of its life smokes heavily: the shown value jumps to 0.51 and grows by
// 0.16333 a second up to 1; the heavy bit is set, the light one clear, the byte the smoke.
TEST_F(PlaneEffectsTest, HeavySmokeJumpsTo051AndRampsToOneInAboutThreeSeconds)
{
  CPlane* p = running("twin_a.txt");
  ASSERT_NE(p, nullptr);
  steps(*p, 5);
  TVK::CEngine* engine = p->getAeroplane()->getPointerToEngine(1);
  engine->getDamageModel().setLife(0.4);
  steps(*p, 1);
  ASSERT_TRUE(engine->getState());
  ASSERT_GT(engine->getSmoke(), 0.5);
  const SAeroplaneFragment::SEngine& shown = p->getFragmentState().m_Engines[0];
  EXPECT_DOUBLE_EQ(shown.m_dSmoke, 0.51);
  steps(*p, 50);
  EXPECT_NEAR(shown.m_dSmoke, 0.51 + 0.16333333333333333, 1e-9);
  EXPECT_EQ(word(*p, ENGINE_EFFECTS) & 0x7238u, 0x8u) << "heavy for engine 0 only";
  EXPECT_EQ(word(*p, SMOKE_BYTES) & 0xFFu, std::uint32_t(std::lround(engine->getSmoke() * 255.0)));
  steps(*p, 99);
  EXPECT_LT(shown.m_dSmoke, 1.0);
  steps(*p, 2);
  EXPECT_EQ(shown.m_dSmoke, 1.0);
}

// Smoke just below the heavy threshold scales past 1 ((0.495 - 0.01) x 2.0833): the target stops
// at 1 and the smoke curve takes it without an error report each step.
TEST_F(PlaneEffectsTest, LightSmokeAtTheTopOfItsRangeStopsAtOne)
{
  CPlane* p = running("twin_a.txt");
  ASSERT_NE(p, nullptr);
  steps(*p, 5);
  TVK::CEngine* engine = p->getAeroplane()->getPointerToEngine(1);
  engine->getDamageModel().setLife(0.505);
  TVK::CDebugInfo::clearReports();
  steps(*p, 200);
  ASSERT_NEAR(engine->getSmoke(), 0.495, 1e-9);
  EXPECT_EQ(p->getFragmentState().m_Engines[0].m_dSmokeTarget, 1.0);
  EXPECT_EQ(word(*p, SMOKE_BYTES) & 0xFFu, 255u);
  EXPECT_EQ(word(*p, ENGINE_EFFECTS) & 0x7238u, 0x200u) << "light for engine 0 only";
  for (const auto& report : TVK::CDebugInfo::getReports())
    EXPECT_EQ(report.m_sText.find("fSmokeIntensity"), std::string::npos) << report.m_sText;
  TVK::CDebugInfo::clearReports();
}

// A WWI aircraft shows its engine's smoke but writes no smoke bits or bytes; its fire bits and
// bytes it writes.
TEST_F(PlaneEffectsTest, AWWIAircraftKeepsItsSmokeOffTheCommands)
{
  CPlane* p = running("biplane_a.txt");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->getContentType(), 2);
  TVK::CEngine* engine = p->getAeroplane()->getPointerToEngine(1);
  ASSERT_NE(engine, nullptr);
  engine->getDamageModel().setLife(0.4);
  engine->getDamageModel().setFire(1.0);
  steps(*p, 20);
  EXPECT_GT(p->getFragmentState().m_Engines[0].m_dSmoke, 0.5);
  EXPECT_EQ(word(*p, ENGINE_EFFECTS) & 0xE38u, 0u);
  EXPECT_EQ(word(*p, SMOKE_BYTES), 0xDEADBEEFu) << "never written";
  EXPECT_EQ(word(*p, ENGINE_EFFECTS) & 0x7000u, 0x1000u);
}

// A burning engine on the ground (no airflow to blow it out): the fire level follows at 0.3 a
// second, the fire bit and byte are set, and the engine's fire sound with the aircraft's speed.
TEST_F(PlaneEffectsTest, AnEngineFireSetsItsBitByteAndSound)
{
  CPlane* p = running("twin_a.txt");
  ASSERT_NE(p, nullptr);
  steps(*p, 5);
  TVK::CEngine* engine = p->getAeroplane()->getPointerToEngine(2);
  engine->getDamageModel().setFire(1.0);
  steps(*p, 50);
  const SAeroplaneFragment::SEngine& shown = p->getFragmentState().m_Engines[1];
  EXPECT_EQ(engine->getDamageModel().getFire(), 1.0) << "no airflow blows it out";
  EXPECT_NEAR(shown.m_dFireLevel, 0.3, 1e-9);
  EXPECT_GT(shown.m_dFire, 0.0);
  EXPECT_TRUE(p->isEngineBurning(2));
  EXPECT_FALSE(p->isEngineBurning(1));
  EXPECT_EQ(word(*p, ENGINE_EFFECTS) & 0x7000u, 0x2000u);
  EXPECT_EQ((word(*p, FIRE_BYTES) >> 8) & 0xFFu, 255u);
  EXPECT_EQ(variable(*p, 5084), 0.75f);
  EXPECT_FLOAT_EQ(variable(*p, 5087), float(shown.m_dFireLevel));
  EXPECT_EQ(variable(*p, 5083), 0.5f);
  engine->getDamageModel().setFire(0.0);
  steps(*p, 100);
  EXPECT_EQ(shown.m_dFireLevel, 0.0);
  EXPECT_EQ(shown.m_dFire, 0.0);
  EXPECT_EQ(word(*p, ENGINE_EFFECTS) & 0x7000u, 0u);
  EXPECT_EQ(variable(*p, 5084), 0.5f);
}
} // namespace
} // namespace PlaneTest
