// The sound variables an owned aircraft writes each world step (commands 5001..9999): their
// encodings, the gear's wind noise by plane type, the engines' variables with and without a
// player, the rate classes of the shooting sounds and the silence after an explosion.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/flightmodel/Airframe.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/LandingGear.h"

#include <cmath>
#include <limits>

namespace PlaneTest
{
namespace
{
constexpr double SOUND_STEP = 0.02;

class PlaneSoundTest : public PlaneWorldTest
{
protected:
  // An aircraft with its flight model, placed by the start mode (0 in the air).
  CPlane* placed(CPlane* made, int startMode, double y = 0.0)
  {
    if (!made || !made->initTVK())
      return nullptr;
    made->setHotEngine(true);
    made->setStartMode(startMode);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, y, 0.0);
    return made;
  }
  static void steps(CPlane& plane, int count)
  {
    for (int i = 0; i < count; ++i)
      plane.CPhysicsBody::update(SOUND_STEP);
  }
  // The variable's value, NaN when it was never written.
  static float variable(const CPlane& plane, std::int32_t id)
  {
    float value = 0.0f;
    return plane.getCommand(id, &value) ? value : std::numeric_limits<float>::quiet_NaN();
  }
};

TEST(SoundValueTest, TriggersLieWithinTheirBandAndTogglesAlternate)
{
  for (int i = 0; i < 2000; ++i)
  {
    const float value = SoundValue::trigger();
    ASSERT_GE(value, 0.75f);
    ASSERT_LE(value, 0.85f);
  }
  SSoundEvent event;
  EXPECT_EQ(SoundValue::toggle(event), 0.8f);
  EXPECT_EQ(SoundValue::toggle(event), 0.9f);
  EXPECT_EQ(SoundValue::toggle(event), 0.8f);
}

TEST(RateOfFireClassTest, TheClassMovesOnlyOnAClearChangeOfRate)
{
  struct SCase
  {
    double m_dRate;
    std::int32_t m_iState;
    int m_iClass;
  };
  for (const SCase& c : {SCase{440.0, 3, 3}, SCase{440.0, 2, 2}, SCase{700.0, 0, 4}, SCase{441.5, 2, 2},
                         SCase{225.0, 0, 0}, SCase{2000.0, 5, 5}, SCase{850.0, 4, 5}, SCase{500.0, 2, 3}})
  {
    SCOPED_TRACE(c.m_dRate);
    std::int32_t state = c.m_iState;
    EXPECT_EQ(selectRateOfFireClass(c.m_dRate, &state), c.m_iClass);
    EXPECT_EQ(state, c.m_iClass);
  }
}

// 600 km/h in the air: the extended gear's wind noise is at its full base, 1.75 and 1.0; with the
// gear up 5343 falls to 0.5 and 5344 keeps its last value. A type of the quiet set never has it,
// one of the bomb-bay set still has the gear term.
TEST_F(PlaneSoundTest, GearWindNoiseFollowsTheGearAndThePlaneType)
{
  ASSERT_EQ(registerFighterTypes({1, 4, 21}), 3);
  struct SCase
  {
    const char* m_sClass;
    bool m_bNoise;
  };
  for (const SCase& c : {SCase{"t1", true}, SCase{"t4", false}, SCase{"t21", true}})
  {
    SCOPED_TRACE(c.m_sClass);
    CPlane* made = plane("class_name = CPlane\nplane_class = \"" + std::string(c.m_sClass) +
                         "\"\ncollisionbody = \"collision/fighter_a.col\"\nInitialSpeedInAir = 600\n");
    CPlane* p = placed(made, 0, 300.0);
    ASSERT_NE(p, nullptr);
    TVK::CLandingGear* gear = p->getAeroplane()->getPointerToLandingGear();
    ASSERT_NE(gear, nullptr);
    gear->setGearPosition(1.0);
    steps(*p, 2);
    if (!c.m_bNoise)
    {
      EXPECT_EQ(variable(*p, 5343), 0.5f);
      EXPECT_TRUE(std::isnan(variable(*p, 5344)));
      continue;
    }
    EXPECT_EQ(variable(*p, 5343), 1.75f);
    EXPECT_FLOAT_EQ(variable(*p, 5344), 1.0f);
    gear->setGearPosition(0.0);
    steps(*p, 1);
    EXPECT_EQ(variable(*p, 5343), 0.5f);
    EXPECT_FLOAT_EQ(variable(*p, 5344), 1.0f);
  }
}

// Without a player the internal engine and starter variables stay off while the external ones are
// on; an engine whose sound stops keeps its last rpm, load and pressure variables.
TEST_F(PlaneSoundTest, EngineVariablesWithoutAPlayerAndAfterTheEngineStops)
{
  CPlane* p = placed(make("twin_a.txt"), 1);
  ASSERT_NE(p, nullptr);
  for (int k = 1; k <= 2; ++k)
    p->getAeroplane()->getPointerToEngine(k)->setThrottle(0.8);
  steps(*p, 50);
  for (int i = 0; i < 2; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(variable(*p, 5040 + i), 0.75f);
    EXPECT_EQ(variable(*p, 5034 + i), 0.5f);
    EXPECT_GT(variable(*p, 5043 + i), 0.5f);
    EXPECT_FLOAT_EQ(variable(*p, 5046 + i), float(p->getEngineRecord(i).m_dRPM));
    EXPECT_EQ(variable(*p, 5049 + i), p->getEngineRecord(i).m_fLoadSound);
    EXPECT_EQ(variable(*p, 5022 + i), 0.5f);
    EXPECT_EQ(variable(*p, 5113 + i), 0.5f);
    EXPECT_EQ(variable(*p, 5134 + i), 0.75f) << "the airscrew turns";
  }
  EXPECT_TRUE(std::isnan(variable(*p, 5040 + 2))) << "no third engine";
  p->getAeroplane()->getPointerToEngine(1)->stopEngine();
  float rpm = 0.0f, load = 0.0f, pressure = 0.0f;
  for (int i = 0; i < 100; ++i)
  {
    steps(*p, 1);
    if (variable(*p, 5040) == 0.75f)
    {
      rpm = variable(*p, 5046), load = variable(*p, 5049), pressure = variable(*p, 5052);
      continue;
    }
    ASSERT_EQ(variable(*p, 5040), 0.5f);
    ASSERT_EQ(variable(*p, 5046), rpm) << i;
    ASSERT_EQ(variable(*p, 5049), load) << i;
    ASSERT_EQ(variable(*p, 5052), pressure) << i;
  }
  EXPECT_EQ(variable(*p, 5040), 0.5f);
  EXPECT_GT(rpm, 0.0f);
  EXPECT_LT(p->getEngineRecord(0).m_dRPM, double(rpm));
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_EQ(report.m_sMethod + ": " + report.m_sText, "SimulationSystem::CPlane::getAnimationState: ASSERTE!");
}

// The explosion silences every variable to its reset value and leaves the radio volume and the
// player's airflow alone; once the aircraft is wrecked nothing more is written.
TEST_F(PlaneSoundTest, AnExplosionSilencesTheAircraftForGood)
{
  CPlane* p = placed(make("twin_a.txt"), 1);
  ASSERT_NE(p, nullptr);
  steps(*p, 20);
  ASSERT_EQ(variable(*p, 5040), 0.75f);
  const float radio = variable(*p, 5004);
  EXPECT_EQ(radio, 0.0f);
  EXPECT_EQ(variable(*p, 5147), 0.5f);
  p->getAeroplane()->getAirframe().setExplosion();
  for (int i = 0; i < 10 && !p->isWrecked(); ++i)
    p->updateExplosion(SOUND_STEP);
  ASSERT_TRUE(p->isWrecked());
  for (std::int32_t id : {5040, 5041, 5028, 5134, 5135, 5343, 5351, 5334, 5282, 5298, 5309, 5349})
    EXPECT_EQ(variable(*p, id), 0.5f) << id;
  for (std::int32_t id : {5043, 5046, 5049, 5137, 5344, 5350, 5352, 5353})
    EXPECT_EQ(variable(*p, id), 0.0f) << id;
  EXPECT_TRUE(std::isnan(variable(*p, 5148))) << "never written without a player";
  EXPECT_EQ(variable(*p, 5236), 0.0f);
  for (std::int32_t id = 5235; id <= 5250; id += 3)
    EXPECT_EQ(variable(*p, id), 0.5f) << id;
  for (std::int32_t id = 5167; id <= 5210; ++id)
    EXPECT_EQ(variable(*p, id), 0.5f) << id;
  // Wrecked: the engines' state changes no variable any more.
  p->getAeroplane()->getPointerToEngine(1)->setThrottle(1.0);
  steps(*p, 10);
  EXPECT_EQ(variable(*p, 5040), 0.5f);
  EXPECT_EQ(variable(*p, 5046), 0.0f);
}
} // namespace
} // namespace PlaneTest
