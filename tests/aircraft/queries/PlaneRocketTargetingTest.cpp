// The first rocket's impact prediction as the payload step keeps it and the AI reads it: a new
// simulated flight every 0.2 to 0.26 s, the point gliding in between, a far first result taken
// but not trusted until the next one.
#include "tests/aircraft/object/PlaneWorld.h"

#include <cmath>
#include <string>

using namespace PlaneTest;

namespace
{
constexpr double ROCKET_TARGETING_STEP = 0.02;
constexpr int ROCKET_HOLDER = 2;

class PlaneRocketTargetingTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    for (const char* folder : {"Bombs", "Rockets"})
      fs::copy(m_Source / "LuaScripts/WorldObjects" / folder, m_Root / "LuaScripts/WorldObjects" / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    load();
  }

  // The aircraft in a 10° dive at 1000 m and 100 m/s with the payload variant and ordnance control.
  CPlane* diving(CPlane* made, int variant)
  {
    if (!made || !made->initTVK())
      return nullptr;
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {0.0, -10.0 * M_PI / 180.0, 0.0},
                 speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
    EXPECT_EQ(made->getAeroplane()->setInTheFlight(position, angles, speed, rotation, false), TVK::RESULT_OK);
    made->setPayloadVariant(variant);
    made->setOrdnanceControlEnabled(true);
    takeReports();
    return made;
  }

  static const SBombHolder& rocketHolder(const CPlane& made) { return made.getBombHolder(ROCKET_HOLDER); }
};

TEST_F(PlaneRocketTargetingTest, AFarFirstResultIsTakenButOnlyTheNextOneIsValid)
{
  CPlane* made = diving(make("fighter_a.txt"), 2);
  ASSERT_NE(made, nullptr);
  // The first step hangs the rockets, the second predicts from the never-set point (0, 0, 0).
  made->payloadSimulate(ROCKET_TARGETING_STEP);
  made->payloadSimulate(ROCKET_TARGETING_STEP);
  const SBombHolder& holder = rocketHolder(*made);
  ASSERT_EQ(holder.m_iStatus, BHS_LOADED);
  EXPECT_FALSE(holder.m_PredictionValid[0]);
  const double first[3] = {holder.m_ImpactPoint[0], holder.m_ImpactPoint[1], holder.m_ImpactPoint[2]};
  EXPECT_GT(std::hypot(first[0], first[1], first[2]), 200.0);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(holder.m_ImpactRate[k], 0.0);
  double point[3] = {}, value = 0.0;
  EXPECT_FALSE(made->findActiveOrdnanceRecord(point, value, true));
  // The next step predicts again, close to the first result: now it is valid.
  made->payloadSimulate(ROCKET_TARGETING_STEP);
  EXPECT_TRUE(holder.m_PredictionValid[0]);
  EXPECT_GE(holder.m_PredictionTimer[0], 0.2f);
  EXPECT_LE(holder.m_PredictionTimer[0], 0.26f);
  // The impact lies ahead of the aircraft, on the ground.
  EXPECT_GT(holder.m_ImpactPoint[0], 500.0);
  EXPECT_NEAR(holder.m_ImpactPoint[1], 0.0, 5.0);
  ASSERT_TRUE(made->findActiveOrdnanceRecord(point, value, true));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(point[k], holder.m_ImpactPoint[k]);
}

TEST_F(PlaneRocketTargetingTest, AValidPointGlidesByItsVelocityUntilTheTimerRunsOut)
{
  CPlane* made = diving(make("fighter_a.txt"), 2);
  ASSERT_NE(made, nullptr);
  for (int i = 0; i < 3; ++i)
    made->payloadSimulate(ROCKET_TARGETING_STEP);
  const SBombHolder& holder = rocketHolder(*made);
  ASSERT_TRUE(holder.m_PredictionValid[0]);
  for (int i = 0; i < 30; ++i)
  {
    SCOPED_TRACE(i);
    const float timer = holder.m_PredictionTimer[0];
    const double before[3] = {holder.m_ImpactPoint[0], holder.m_ImpactPoint[1], holder.m_ImpactPoint[2]};
    const double rate[3] = {holder.m_ImpactRate[0], holder.m_ImpactRate[1], holder.m_ImpactRate[2]};
    made->payloadSimulate(ROCKET_TARGETING_STEP);
    if (timer > 0.0f)
    {
      for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(holder.m_ImpactPoint[k], before[k] + rate[k] * ROCKET_TARGETING_STEP);
      EXPECT_FLOAT_EQ(holder.m_PredictionTimer[0], timer - float(ROCKET_TARGETING_STEP));
    }
    else
    {
      // A new prediction: the timer starts again and the point keeps its place.
      EXPECT_GE(holder.m_PredictionTimer[0], 0.2f);
      EXPECT_LE(holder.m_PredictionTimer[0], 0.26f);
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(holder.m_ImpactPoint[k], before[k]);
    }
    EXPECT_TRUE(holder.m_PredictionValid[0]);
  }
}

TEST_F(PlaneRocketTargetingTest, ARocketWithoutPushRangeFliesWithTheAircraftsVelocity)
{
  const std::string rocket = "LuaScripts/WorldObjects/Rockets/RS82.txt";
  CPlane* made = diving(plane(fighter("[Ammunition 0]\nname = \"One\"\nBomb0 = 0, \"" + rocket +
                                     "\"\n[end]\n[BombHolder 0]\nAttachIdx = 20\nPushRange = 0, 0, 0.005\n[end]\n"
                                     "[attach 20]\nposition = 0, -1, 0\n[end]\n")),
                        0);
  ASSERT_NE(made, nullptr);
  for (int i = 0; i < 3; ++i)
    made->payloadSimulate(ROCKET_TARGETING_STEP);
  const SBombHolder& holder = made->getBombHolder(0);
  ASSERT_EQ(holder.m_iStatus, BHS_LOADED);
  EXPECT_TRUE(holder.m_PredictionValid[0]);
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(std::isfinite(holder.m_ImpactPoint[k]) && std::isfinite(holder.m_ImpactRate[k])) << k;
}

TEST_F(PlaneRocketTargetingTest, WithoutOrdnanceControlNoRocketIsPredicted)
{
  CPlane* made = diving(make("fighter_a.txt"), 2);
  ASSERT_NE(made, nullptr);
  made->setOrdnanceControlEnabled(false);
  for (int i = 0; i < 5; ++i)
    made->payloadSimulate(ROCKET_TARGETING_STEP);
  EXPECT_FALSE(rocketHolder(*made).m_PredictionValid[0]);
  double point[3] = {}, value = 0.0;
  EXPECT_FALSE(made->findActiveOrdnanceRecord(point, value, true));
}
} // namespace
