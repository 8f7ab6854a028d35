// The engines' trail effects and the air wash their airscrews raise from the ground: made while an
// engine exists on a world with a batch factory, laid on the ground under the engine along the
// heading with the strength of its slipstream and height, and let go without a factory.
#include "tests/aircraft/systems/PilotControlsWorld.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/batch/FreeEffect.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Engine.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace PlaneTest
{
namespace
{
constexpr const char* TRASH = "LuaScripts/WorldObjects/Trash/";
constexpr std::int16_t WASH_KIND = std::int16_t(0xC512);

class PlaneAirWashTest : public PilotControlsTest
{
protected:
  void SetUp() override
  {
    PilotControlsTest::SetUp();
    write("LuaScripts/WorldObjects/BatchFactory.txt", "class_name = CBatchFactory\n");
    fs::create_directories(m_Root / TRASH);
    for (const char* script : {"PlaneTrailedEffect.txt", "PlaneTrailedInversion.txt", "PlaneTrailedFuselage.txt"})
      fs::copy_file(m_Source / TRASH / script, m_Root / TRASH / script);
    // The mission load makes the world's batch factory.
    load();
    ASSERT_NE(m_World.getBatchFactory(), nullptr);
  }

  // The twin on the ground with its engines running (or parked cold), after one step.
  CPlane* twinOnGround(bool running)
  {
    CPlane* twin = pilotedTwin();
    if (!twin)
      return nullptr;
    twin->setStartMode(running ? 1 : 2);
    twin->setPosition(0.0, 0.0, 0.0);
    twin->CPhysicsBody::update(0.02);
    return twin;
  }
  // The twin started in the air, level, its engines' discs at the height over the flat ground
  // at 0 m, after one step.
  CPlane* twinInAir(double discHeight)
  {
    CPlane* twin = pilotedTwin();
    if (!twin)
      return nullptr;
    twin->setStartMode(0);
    twin->setPosition(0.0, discHeight - twin->getEngineAirWash(0).m_Position[1], 0.0);
    twin->CPhysicsBody::update(0.02);
    return twin;
  }

  const SBatchFreeEffectRecord* wash(const CPlane* plane, int engine, int trail = 0) const
  {
    return plane->getEngineRecord(engine).m_Trails[trail].get(m_World.getBatchFactory());
  }

  // The alpha the wash takes from its height, its engine's slipstream and rpm.
  static std::uint8_t expectedAlpha(const CPlane* plane, int engine)
  {
    const CEngineAirWash& data = plane->getEngineAirWash(engine);
    if (std::fabs(plane->getEngineRecord(engine).m_pEngine->getRPM(1)) <= 120.0)
      return 0;
    const double h = data.m_WorldPosition[1];
    const double i = std::clamp(std::max(1.0 - 0.1 * h, 0.0) * data.m_dAxisWind * 0.05, -1.0, 1.0);
    return std::uint8_t(std::max(i, 0.05) * 255.0);
  }
};
} // namespace

TEST_F(PlaneAirWashTest, TheTwinsTwoWashesLieOnTheGroundUnderItsEnginesAlongItsHeading)
{
  CPlane* twin = twinOnGround(true);
  ASSERT_NE(twin, nullptr);
  // Nothing but the cockpit clock's report: the test world holds no mission.
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_EQ(report.m_sMethod + ": " + report.m_sText, "SimulationSystem::CPlane::getAnimationState: ASSERTE!");
  for (int e = 0; e < 2; ++e)
  {
    SCOPED_TRACE(e);
    const SBatchFreeEffectRecord* effect = wash(twin, e);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(wash(twin, e, 1), nullptr) << "the inversion trail too";
    EXPECT_EQ(effect->m_pHandler->getConfigPath(), "luascripts\\worldobjects\\trash\\planetrailedeffect.txt");
    const CEngineAirWash& data = twin->getEngineAirWash(e);
    // The slipstream the flight model's airscrew gives.
    EXPECT_EQ(data.m_dAxisWind, twin->getEngineRecord(e).m_pAirscrew->getAxisWind());
    double expected[3] = {};
    ASSERT_TRUE(twin->calcPosition_wcsByPosition_ocs(data.m_Position, expected));
    EXPECT_EQ(effect->m_Position[0], expected[0]);
    EXPECT_EQ(effect->m_Position[2], expected[2]);
    EXPECT_EQ(effect->m_Position[1], 0.0) << "on the ground";
    EXPECT_NEAR(data.m_WorldPosition[1], 2.0, 0.3);
    EXPECT_EQ(effect->m_ArgIds[0], WASH_KIND);
    EXPECT_GE(effect->m_ArgValues[0], 12);
    EXPECT_EQ(effect->m_ArgValues[0], expectedAlpha(twin, e));
    // Level along the nose (+x) whatever the twin's pitch on its wheels: no turn at all.
    EXPECT_NEAR(effect->m_Orientation[0], 0.0f, 1e-6f);
    EXPECT_NEAR(effect->m_Orientation[1], 0.0f, 1e-6f);
    EXPECT_NEAR(effect->m_Orientation[2], 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(effect->m_Orientation[3]), 1.0f, 1e-6f);
  }
  // Engine 1 on the left (−z), engine 2 on the right.
  EXPECT_LT(wash(twin, 0)->m_Position[2], -2.5);
  EXPECT_GT(wash(twin, 1)->m_Position[2], 2.5);
  EXPECT_FALSE(twin->getEngineRecord(2).m_Trails[0].isHeld());
  EXPECT_FALSE(twin->getEngineRecord(3).m_Trails[0].isHeld());
}

TEST_F(PlaneAirWashTest, TheWashFadesWithHeightToItsFloorWhileTheAirscrewTurns)
{
  // From 10 m up a turning airscrew raises the floor of 0.05 (alpha 12) at any height.
  for (double height : {12.0, 300.0})
  {
    SCOPED_TRACE(height);
    CPlane* twin = twinInAir(height);
    ASSERT_NE(twin, nullptr);
    ASSERT_GT(twin->getEngineRecord(0).m_pEngine->getRPM(1), 120.0);
    const SBatchFreeEffectRecord* effect = wash(twin, 0);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_Position[1], 0.0);
    EXPECT_EQ(effect->m_ArgValues[0], 12);
  }

  // Parked cold: the still airscrew raises nothing, whatever air passes it.
  CPlane* cold = twinOnGround(false);
  ASSERT_NE(cold, nullptr);
  ASSERT_LT(std::fabs(cold->getEngineRecord(0).m_pEngine->getRPM(1)), 1.0);
  ASSERT_NE(wash(cold, 0), nullptr);
  EXPECT_EQ(wash(cold, 0)->m_ArgValues[0], 0);

  // At full throttle on the ground the slipstream counts, two metres up at 0.8 of itself.
  CPlane* twin = twinOnGround(true);
  ASSERT_NE(twin, nullptr);
  set("RPC_ALL_ENGINES_THROTTLES", 1.0);
  for (int step = 0; step < 150; ++step)
  {
    closeStep();
    twin->CPhysicsBody::update(0.02);
  }
  for (int e = 0; e < 2; ++e)
  {
    SCOPED_TRACE(e);
    ASSERT_NE(wash(twin, e), nullptr);
    EXPECT_EQ(wash(twin, e)->m_ArgValues[0], expectedAlpha(twin, e));
    EXPECT_GT(wash(twin, e)->m_ArgValues[0], 50) << twin->getEngineAirWash(e).m_dAxisWind;
  }
}

TEST_F(PlaneAirWashTest, OverWaterTheWashShowsNothingWhateverTheAirscrew)
{
  // The flat map 20 m under the sea.
  m_World.unloadMission();
  std::ofstream("kalvex_sea.mission") << TestSupport::flatMissionText(-20);
  ASSERT_TRUE(m_World.loadMission("kalvex_sea.mission"));
  m_Factory = m_World.getFactory();
  CCFGPool::inst()->free();
  CPlane* twin = twinInAir(5.0);
  ASSERT_NE(twin, nullptr);
  const SBatchFreeEffectRecord* effect = wash(twin, 0);
  ASSERT_NE(effect, nullptr);
  // The surface is looked at within the timer's half second.
  for (int step = 0; step < 25 && !twin->getEngineAirWash(0).m_bWater; ++step)
    twin->CPhysicsBody::update(0.02);
  ASSERT_EQ(twin->getEngineAirWash(0).m_bWater, 1);
  ASSERT_GT(twin->getEngineRecord(0).m_pEngine->getRPM(1), 120.0);
  EXPECT_EQ(effect->m_Position[1], 0.0) << "on the water's surface";
  EXPECT_EQ(effect->m_ArgValues[0], 0);
}

TEST_F(PlaneAirWashTest, WithoutABatchFactoryTheTrailsAreLetGoAndNoneIsMade)
{
  CPlane* twin = twinOnGround(true);
  ASSERT_NE(twin, nullptr);
  SBatchFreeEffectRecord* effect = const_cast<SBatchFreeEffectRecord*>(wash(twin, 0));
  ASSERT_NE(effect, nullptr);
  // The plane's stop of all effects lets the washes go: an aircraft leaving the world.
  ASSERT_TRUE(m_World.removeObject(twin));
  EXPECT_EQ(effect->m_uReleased, 1);
  EXPECT_EQ(effect->m_ArgValues[0], 0);

  CBatchFactory* factory = m_World.getBatchFactory();
  ASSERT_TRUE(m_World.removeObject(factory));
  m_World.simulateFrame(0.02f);
  ASSERT_EQ(m_World.getBatchFactory(), nullptr);
  CPlane* other = twinOnGround(true);
  ASSERT_NE(other, nullptr);
  for (int e = 0; e < CPlane::MAX_ENGINES; ++e)
    for (int k = 0; k < 2; ++k)
      EXPECT_FALSE(other->getEngineRecord(e).m_Trails[k].isHeld()) << e << " " << k;
}

TEST_F(PlaneAirWashTest, EachEnginesAirspeedIsTakenBehindItsDiscOrAheadOfAJet)
{
  CPlane* twin = twinOnGround(true);
  ASSERT_NE(twin, nullptr);
  double tas = -1.0, wind = -1.0;
  ASSERT_EQ(twin->calcEngineTrueAirSpeedAndWindComponent(2, tas, wind), TVK::RESULT_OK);
  const CEngineAirWash& data = twin->getEngineAirWash(1);
  const double behind[3] = {data.m_Position[0] - 1.0, data.m_Position[1], data.m_Position[2]};
  double atTas = -2.0, atWind = -2.0;
  ASSERT_EQ(twin->calcTrueAirSpeedAndWindComponent(behind, atTas, atWind), TVK::RESULT_OK);
  EXPECT_EQ(tas, atTas);
  EXPECT_EQ(wind, atWind);
  takeReports();
  EXPECT_EQ(twin->calcEngineTrueAirSpeedAndWindComponent(3, tas, wind), TVK::RESULT_OUT_OF_RANGE);
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, TVK::RESULT_OUT_OF_RANGE);
  EXPECT_EQ(reports[0].second, "Input numEngine is out of range: [1...2]! numEngine = 3\n\nAirplane model name: \"Twin A\"");
}
} // namespace PlaneTest
