// The trails an aircraft lays on a world with a batch factory: the engines' contrails by speed and
// cold (never a wrapped byte), the ground trail under the aircraft, and the smoke generators an
// image takes from its owner's holders.
#include "tests/aircraft/network/PlaneNetWorld.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/batch/FreeEffect.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"

#include <algorithm>

namespace PlaneTest
{
namespace
{
using CArgs = CPhysicsBody::CCommandMap;
constexpr const char* TRASH = "LuaScripts/WorldObjects/Trash/";
constexpr std::int16_t CONTRAIL_KIND = std::int16_t(57100);
constexpr std::int16_t GROUND_TRAIL_KIND = std::int16_t(50460);

class PlaneTrailsTest : public PlaneNetWorldTest
{
protected:
  void SetUp() override
  {
    PlaneNetWorldTest::SetUp();
    write("LuaScripts/WorldObjects/BatchFactory.txt", "class_name = CBatchFactory\n");
    fs::create_directories(m_Root / TRASH);
    for (const char* script : {"PlaneTrailedEffect.txt", "PlaneTrailedInversion.txt", "PlaneTrailedShowSmoke.txt",
                               "PlaneTrailedFuselage.txt"})
      fs::copy_file(m_Source / TRASH / script, m_Root / TRASH / script, fs::copy_options::overwrite_existing);
    load();
    ASSERT_NE(m_World.getBatchFactory(), nullptr);
  }
  void TearDown() override
  {
    TVK::CAtmosphere::instance()->setTemperature(15.0f);
    PlaneNetWorldTest::TearDown();
  }

  // The bundled twin with its engines running, on the ground or started in the air at 1000 m.
  CPlane* twin(bool air)
  {
    CPlane* made = make("twin_a.txt");
    if (!made || !made->initTVK())
      return nullptr;
    made->setHotEngine(true);
    made->setStartMode(air ? 0 : 1);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, air ? 1000.0 : 0.0, 0.0);
    return made;
  }
  const SBatchFreeEffectRecord* record(const CFreeEffectHandle& handle) const
  {
    return handle.get(m_World.getBatchFactory());
  }
  // The contrail the air allows at the aircraft's speed and height: the cold term's random value
  // is 1 (the randomizer's range is held to 1..1).
  static double contrailFactor(const CPlane& plane)
  {
    const double c = std::min((double(plane.getTAS()) * 3.6 - 20.0) * 0.0030303030303030303, 1.0);
    const double celsius = plane.getAtmosphere()->getTemperatureAtAltitude(plane.getWorldMatrix().m[3][1]) +
                           TVK::g_AbsoluteNullTemperature;
    double k = std::min(-(celsius + 30.0) * 0.1, 1.0);
    if (k > 0.0)
      k = std::min(k + (k * k - 1.0), 1.0);
    return c <= 0.0 ? 0.0 : std::max(c * k, 0.0);
  }
};
} // namespace

// Cold enough (−40 °C) the contrail is the speed term times the engine's intensity; at −35 °C the
// random term takes the cold term below 0 and at −25 °C it is below 0 already: no contrail, and the
// byte stays 0 instead of wrapping to a dense trail.
TEST_F(PlaneTrailsTest, AContrailNeedsSpeedAndColdAndNeverWrapsItsByte)
{
  struct SCase
  {
    double m_dCelsius;
    bool m_bTrail;
  };
  for (const SCase& c : {SCase{-40.0, true}, SCase{-35.0, false}, SCase{-25.0, false}})
  {
    SCOPED_TRACE(c.m_dCelsius);
    // The sea-level temperature that gives the case's at 1000 m.
    TVK::CAtmosphere::instance()->setTemperature(float(c.m_dCelsius + 6.5));
    CPlane* p = twin(true);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 25; ++i)
      p->CPhysicsBody::update(STEP);
    const double intensity = p->getEffectsState().m_Contrails[0];
    ASSERT_GT(intensity, 0.2);
    const double factor = contrailFactor(*p);
    EXPECT_EQ(factor > 0.0, c.m_bTrail);
    const double value = p->getFragmentState().m_Engines[0].m_dContrail;
    EXPECT_NEAR(value, factor * intensity, 1e-6);
    const SBatchFreeEffectRecord* trail = record(p->getEngineRecord(0).m_Trails[1]);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->m_pHandler->getConfigPath(), "luascripts\\worldobjects\\trash\\planetrailedinversion.txt");
    EXPECT_EQ(trail->m_ArgIds[0], CONTRAIL_KIND);
    EXPECT_EQ(trail->m_ArgValues[0], std::uint8_t(int(value * 255.0)));
    if (!c.m_bTrail)
    {
      EXPECT_EQ(trail->m_ArgValues[0], 0);
    }
  }
}

// Standing on the ground: no contrail at all, and the ground trail lies under the aircraft with
// its three parameters and no strength.
TEST_F(PlaneTrailsTest, StandingStillLeavesNoContrailAndAnEmptyGroundTrailUnderTheAircraft)
{
  TVK::CAtmosphere::instance()->setTemperature(-60.0f);
  CPlane* p = twin(false);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 25; ++i)
    p->CPhysicsBody::update(STEP);
  EXPECT_EQ(p->getFragmentState().m_Engines[0].m_dContrail, 0.0);
  const SBatchFreeEffectRecord* trail = record(p->getEffectsState().m_GroundTrail);
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(trail->m_pHandler->getConfigPath(), "luascripts\\worldobjects\\trash\\planetrailedfuselage.txt");
  EXPECT_EQ(trail->m_fReleaseDelay, 30.0f);
  EXPECT_EQ(trail->m_Position[0], p->getWorldMatrix().m[3][0]);
  EXPECT_EQ(trail->m_Position[1], 0.0) << "on the flat ground";
  EXPECT_EQ(trail->m_Position[2], p->getWorldMatrix().m[3][2]);
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_EQ(trail->m_ArgIds[k], GROUND_TRAIL_KIND);
    EXPECT_EQ(trail->m_ArgValues[k], 0);
  }
  EXPECT_EQ(p->getGroundTrail(), 0.0f);
}

// An image shows the owner's trailing-smoke value in its ground trail.
TEST_F(PlaneTrailsTest, AnImagesGroundTrailShowsTheOwnersTrailingSmoke)
{
  CPlane* made = image(fighter(GUNS_0_3));
  ASSERT_NE(made, nullptr);
  armGuns(*made, 1);
  made->setNetworkActive(true);
  made->setCommandI(NET_CMD_STATE, 1u << 8, 2);
  made->setCommand(NET_CMD_TRAIL, 0.0f, 2);
  CArgs arguments;
  made->receiveNetArguments(arguments);
  const SBatchFreeEffectRecord* trail = record(made->getEffectsState().m_GroundTrail);
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(trail->m_ArgValues[0], std::uint8_t(int(0.2f * 255.0)));
  made->setCommand(NET_CMD_TRAIL, 0.6f, 2);
  made->receiveNetArguments(arguments);
  EXPECT_EQ(trail->m_ArgValues[2], std::uint8_t(int(0.6f * 255.0)));
}

// Of the owner's three generators only a holder 0..99 of a smoke kind gets a trail; its kind goes
// into the first parameter. An image older than 150 updates makes none.
TEST_F(PlaneTrailsTest, AnImageTakesOnlySmokeHoldersFromTheWireAndOnlyInItsFirstThreeSeconds)
{
  const std::string holders = "[BombHolder 2]\nAttachPos = 1, 0, 2\nIsSmokeGenerator = 3\n[end]\n"
                              "[BombHolder 4]\nAttachPos = 1, 0, -2\n[end]\n";
  for (int age : {0, 150})
  {
    SCOPED_TRACE(age);
    CPlane* made = image(fighter(std::string(GUNS_0_3) + holders));
    ASSERT_NE(made, nullptr);
    armGuns(*made, 1);
    made->setNetworkActive(true);
    while (made->getUpdateCount() < age)
      made->CPhysicsBody::update(STEP);
    for (int g = 0; g < 3; ++g)
      made->setCommand(2062 + g, 1.0f, 2);
    made->setCommandI(2065, 2u, 2);
    made->setCommandI(2066, 4u, 2);
    made->setCommandI(2067, 150u, 2);
    made->setCommand(2061, 1.0f, 2);
    CArgs arguments;
    made->receiveNetArguments(arguments);
    const SPlaneEffectsState& state = made->getEffectsState();
    if (age > 0)
    {
      EXPECT_EQ(record(state.m_SmokeTrails[0]), nullptr);
      continue;
    }
    const SBatchFreeEffectRecord* trail = record(state.m_SmokeTrails[0]);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->m_pHandler->getConfigPath(), "luascripts\\worldobjects\\trash\\planetrailedshowsmoke.txt");
    EXPECT_EQ(trail->m_ArgIds[0], std::int16_t(3 - 8436));
    EXPECT_EQ(record(state.m_SmokeTrails[1]), nullptr) << "holder 4 carries no smoke";
    EXPECT_EQ(record(state.m_SmokeTrails[2]), nullptr) << "no holder 150";
    EXPECT_TRUE(state.m_bSmokeActive);
  }
}
} // namespace PlaneTest
