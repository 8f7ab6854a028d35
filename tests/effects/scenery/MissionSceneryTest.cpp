// The bundled dogfight mission on the server's class table: the cloud sky drifting with the wind
// at the cloud level, on the owner and on a replica alike; and a distant stand-in following a
// radar track, easing its state arguments and lifting its float hooks onto the ground.
#include "RegisteredClasses.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetPacket.h"
#include "mission/CloudSky.h"
#include "mission/DistantLOD.h"
#include "mission/GameMission.h"
#include "mission/Radar.h"
#include "objects/GameObjectFactory.h"
#include "tests/support/LoadedWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace SimulationSystem;

namespace
{
constexpr float MISSION_SCENERY_STEP = 0.02f;
constexpr std::int32_t CRAFT = 4242;

class MissionSceneryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = std::filesystem::current_path();
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::current_path(std::filesystem::path(source) / "data");
    CCFGPool::inst()->free();
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    ASSERT_TRUE(m_World.loadMission("Multiplayer/Dogfight/example.mission", SNM_SINGLE, true));
    ASSERT_NE(m_World.getMission(), nullptr);
  }
  void TearDown() override
  {
    m_World.unloadMission();
    CGameObjectFactory::setClassTable(nullptr);
    CCFGPool::inst()->free();
    std::filesystem::current_path(m_Old);
  }
  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
      m_World.simulateFrame(MISSION_SCENERY_STEP);
  }
  template <class T>
  T* find()
  {
    for (CGameObject* object : m_World.getFactory()->getObjectList())
      if (auto* found = dynamic_cast<T*>(object))
        return found;
    return nullptr;
  }
  // One radar record of the craft at rest at (x, y, z), turned by nothing, with its state byte.
  void radar(float x, double y, float z, std::uint8_t state, std::int32_t craft = CRAFT)
  {
    CNetPacket packet;
    packet.open();
    const std::int32_t head[2] = {++m_iCounter, 0};
    packet.add(sizeof(head), head);
    packet.add(4, &craft);
    packet.add(4, &x);
    const std::int16_t height = CRadar::packAltitude(y);
    packet.add(2, &height);
    packet.add(4, &z);
    const std::int8_t motion[7] = {0, 0, 0, 0, 0, 0, 127};
    packet.add(sizeof(motion), motion);
    packet.add(1, &state);
    packet.close();
    m_World.getMission()->getRadar().onRadarPacket(&packet);
  }

  std::filesystem::path m_Old;
  TestSupport::CLoadedWorld m_World;
  std::int32_t m_iCounter = 1 << 24;
};

std::vector<SAnimationVal> arguments(const CPhysicsBody& body)
{
  CQuickVector<SAnimationVal> list;
  body.getAnimationState(list);
  return std::vector<SAnimationVal>(list.begin(), list.end());
}
} // namespace

TEST_F(MissionSceneryTest, TheCloudsDriftWithTheWindAtTheCloudLevelOnEveryNode)
{
  CCloudSky* sky = find<CCloudSky>();
  ASSERT_NE(sky, nullptr) << "the mission makes its cloud sky";
  EXPECT_EQ(sky->getObjectType(), GOT_CLOUDSKY);
  EXPECT_EQ(sky->getImageAttrs() & CCloudSky::IMAGE_ATTRS, CCloudSky::IMAGE_ATTRS);
  EXPECT_EQ(sky->getChannelCount(), 0);
  double wind[3];
  const double cloud[3] = {0.0, 1800.0, 0.0};
  TVK::CAtmosphere::instance()->getWind(cloud, wind);
  EXPECT_EQ(sky->getWind()[0], float(wind[0]));
  EXPECT_EQ(sky->getWind()[2], float(wind[2]));
  ASSERT_GT(std::fabs(wind[0]) + std::fabs(wind[2]), 1.0);

  // A peer's copy: never sent anything, it works the same offset out from the same clock.
  auto replica = std::make_unique<CCloudSky>(std::int32_t(9u << 10 | 3u), 0, &m_World);
  replica->setNetworkReplica();
  ASSERT_TRUE(replica->init(m_World.getObjectConfig("LuaScripts/WorldObjects/CloudSky.txt"), nullptr));
  for (int i = 0; i < 100; ++i)
  {
    frames(1);
    replica->update(MISSION_SCENERY_STEP);
  }
  const double t = m_World.getMission()->getMissionTime();
  ASSERT_GT(t, 1.9);
  const double* offset = sky->getSkyOffset();
  EXPECT_DOUBLE_EQ(offset[0], double(float(wind[0])) * t);
  EXPECT_EQ(offset[1], 0.0) << "the vertical wind is not used";
  EXPECT_DOUBLE_EQ(offset[2], double(float(wind[2])) * t);
  double set[3];
  m_World.getMissionManager()->getDBSky()->getOffset(set);
  EXPECT_EQ(set[0], replica->getSkyOffset()[0]);
  EXPECT_EQ(replica->getSkyOffset()[0], offset[0]);
  EXPECT_EQ(replica->getSkyOffset()[2], offset[2]);
  SWorldState state;
  sky->getWorldState(state);
  EXPECT_EQ(state.m_Position[0], offset[0]);
  EXPECT_EQ(state.m_Inertia, (Vec3f{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(state.m_Orientation.w, 1.0f);
  replica->deinit();
}

TEST_F(MissionSceneryTest, ADistantStandInFollowsItsRadarTrack)
{
  auto* lod = dynamic_cast<CDistantLOD*>(m_World.createObject("LuaScripts/WorldObjects/Planes/distant_fighter.txt", 0, nullptr));
  ASSERT_NE(lod, nullptr);
  EXPECT_EQ(lod->getObjectType(), GOT_DISTANT_LOD);
  EXPECT_EQ(lod->getStateArgs()[0], 10);
  EXPECT_EQ(lod->getStateArgs()[1], 11);
  ASSERT_EQ(lod->getFloatHooks().size(), 2u);
  EXPECT_EQ(lod->getFloatHooks()[1].m_fX, -1.5f);
  EXPECT_EQ(lod->getFloatHooks()[1].m_iArg, 21);
  EXPECT_TRUE(lod->getFloatHooks()[1].m_bWater);
  static_cast<IDistantLOD*>(lod)->linkCraft(CRAFT);
  EXPECT_EQ(lod->getTrackedId(), CRAFT);

  // No track yet: nothing of its own, and the world state is left as it is.
  frames(2);
  EXPECT_FALSE(lod->hasTrackedRecord());
  const std::size_t base = arguments(*lod).size();
  SWorldState untouched;
  untouched.m_Position = Vec3d{1.0, 2.0, 3.0};
  lod->getWorldState(untouched);
  EXPECT_EQ(untouched.m_Position, (Vec3d{1.0, 2.0, 3.0}));

  const double ground =
    m_World.getMissionManager()->getDBLandscape()->getHeight(5001.5, 3000.5, nullptr, 14);
  const struct
  {
    double m_dAbove;
    float m_fHook;
    std::int32_t m_iCraft;
  } cases[] = {{-12.0, 1.0f, CRAFT}, {12.0, 0.0f, CRAFT + 1}};
  for (const auto& c : cases)
  {
    // A fresh track each: the hook hangs 1 m below the body, its ground point 11 m above or below.
    lod->setTrackedId(c.m_iCraft);
    radar(5000.0f, ground + 1.0 + c.m_dAbove, 3000.0f, 0x5A, c.m_iCraft);
    frames(2);
    ASSERT_TRUE(lod->hasTrackedRecord());
    const SRadarTrack* track = m_World.getMission()->getRadar().findTrack(c.m_iCraft);
    ASSERT_NE(track, nullptr);
    SWorldState state;
    lod->getWorldState(state);
    EXPECT_EQ(state.m_Position, track->m_Position);
    const std::vector<SAnimationVal> list = arguments(*lod);
    ASSERT_EQ(list.size(), base + 4);
    EXPECT_EQ(list[base].m_iId, 10);
    EXPECT_GT(list[base].getValue(), 0.0f);
    EXPECT_EQ(list[base + 1].m_iId, 11);
    EXPECT_LT(list[base + 1].getValue(), list[base].getValue()) << "5/15 against 10/15";
    EXPECT_EQ(list[base + 2].m_iId, 20);
    EXPECT_EQ(list[base + 2].getValue(), c.m_fHook) << c.m_dAbove;
  }
}

// Each query of the arguments eases the state values by 0.005 of the way to the nibble's share.
TEST_F(MissionSceneryTest, TheStateArgumentsEaseTowardTheNibbles)
{
  auto* lod = dynamic_cast<CDistantLOD*>(m_World.createObject("LuaScripts/WorldObjects/Planes/distant_fighter.txt", 0, nullptr));
  ASSERT_NE(lod, nullptr);
  lod->setTrackedId(CRAFT);
  radar(4000.0f, 500.0, 4000.0f, 0xF3);
  frames(1);
  ASSERT_TRUE(lod->hasTrackedRecord());
  const std::vector<SAnimationVal> first = arguments(*lod);
  const std::size_t base = first.size() - 4;
  // Each query eases on from the last one's values: 3/15 and 15/15.
  const std::vector<SAnimationVal> second = arguments(*lod);
  const float was0 = first[base].getValue(), was1 = first[base + 1].getValue();
  EXPECT_GT(was0, 0.0f);
  EXPECT_FLOAT_EQ(second[base].getValue(), was0 + (3.0f / 15.0f - was0) * CDistantLOD::STATE_EASING);
  EXPECT_FLOAT_EQ(second[base + 1].getValue(), was1 + (1.0f - was1) * CDistantLOD::STATE_EASING);
}
