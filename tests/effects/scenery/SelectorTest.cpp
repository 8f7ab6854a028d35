// The ray probe made through the server's class table in a world with a hill, a lake, a house and
// the ground's line-of-sight worker: what the ray meets first, when it casts again, the owner
// check and the lock on the nearest live object.
#include "RegisteredClasses.h"
#include "collision/terrain/TerrainArray.h"
#include "crew/bot/Bot.h"
#include "effects/scenery/Selector.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/StaticBody.h"
#include "simulation/SimulationThread.h"
#include "tests/collision/Shapes.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr float SELECTOR_STEP = 0.02f;
constexpr const char* SELECTOR = "LuaScripts/WorldObjects/selector.txt";

// Ground at 20 m; a 100-m hill of 300 m radius about (2000, 3000); a lake 10 m deep over x 3000..4000,
// z 0..1000.
const char* MISSION = "[Options]\n  Name = \"Probe\"\n  Type = 0\n  Date = 1942 8 15\n  Time = 12 0 0\n"
                      "  Season = su\n  Country = 101 1\n  Country = 201 2\n[end]\n"
                      "[Landscape]\n  Size = 4000 4000\n  PixelSize = 10\n  BaseHeight = 20\n  Slope = 0 0\n"
                      "  StaticsCellSize = 500\n  Hill = 2000 3000 300 100\n  Water = 3000 0 4000 1000 30\n[end]\n";

class SelectorTest : public TestSupport::CObjectFolderTest
{
protected:
  SelectorTest() : CObjectFolderTest("kalvex_selector_") {}
  CSimulationThread& world() override { return m_World; }

  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    std::filesystem::copy_file(sourceData(SELECTOR), m_Root / SELECTOR);
    write("Short.txt", "class_name = CSelector\nRayLength = 10\n");
    write("Long.txt", "class_name = CSelector\nRayLength = 5000\n");
    write("Terrain.txt", "class_name = CTerrainArray\n");
    write("BatchFactory.txt", "class_name = CBatchFactory\n");
    write("Bot.txt", "class_name = CBot\n");
    write("house.col", "allobjects = 1\n[object 0]\nname = house\n" + CollisionTest::cubeLines(80) + "[end]\n");
    write("crate.col", "allobjects = 1\n[object 0]\nname = crate\n" + CollisionTest::cubeLines(4) + "[end]\n");
    write("House.txt", "class_name = CStaticBody\ncollisionbody = LuaScripts/WorldObjects/house.col\n");
    write("Figure.txt", "class_name = CBot\ncollisionbody = LuaScripts/WorldObjects/crate.col\n");
    std::ofstream("probe.mission") << MISSION;
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    load(m_World, "probe.mission");
    m_Factory->registerCreator("CStaticBody", new CNetCreator<CStaticBody>);
    m_pTerrain = dynamic_cast<CTerrainArray*>(m_World.createObject("LuaScripts/WorldObjects/Terrain.txt", 0, nullptr));
    ASSERT_NE(m_pTerrain, nullptr);
    ASSERT_NE(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, nullptr), nullptr);
    m_pOwner = make<CBot>("Bot.txt");
    ASSERT_NE(m_pOwner, nullptr);
    m_pOwner->setPosition(100.0, 20.0, 100.0);
  }
  void TearDown() override
  {
    CObjectFolderTest::TearDown();
    CGameObjectFactory::setClassTable(nullptr);
  }

  template <class T>
  T* make(const std::string& name)
  {
    auto* made = dynamic_cast<T*>(m_World.createObject(("LuaScripts/WorldObjects/" + name).c_str(), 0, nullptr));
    EXPECT_NE(made, nullptr) << name;
    return made;
  }
  CSelector* selector(const char* name = "selector.txt")
  {
    CSelector* made = make<CSelector>(name);
    if (made)
      made->setOwner(m_pOwner->getId());
    return made;
  }
  // Frames on the world's own thread, where the grid reads the body list; the thread starts
  // with the first of them and runs no frames of its own (the mission was loaded, not started).
  void frames(int count)
  {
    if (!m_bStarted)
    {
      ASSERT_TRUE(m_bStarted = m_World.startSimulation(nullptr, 1.0f));
    }
    m_World.onThread([&] {
      for (int i = 0; i < count; ++i)
        m_World.simulateFrame(SELECTOR_STEP);
    });
  }
  // Aims the probe and steps until the ray of that aim has come back from the ground's worker. A
  // ray still out (the still probe's every fourth update) is let back first: while one is out the
  // probe keeps its place and its answer would be taken for the new aim's.
  const CSelector::SSelection& aim(CSelector* probe, const Vec3d& from, const Vec3f& direction)
  {
    settle(probe);
    probe->setPosition(from.x, from.y, from.z);
    probe->setRayDirection(direction.x, direction.y, direction.z);
    frames(1);
    settle(probe);
    EXPECT_FALSE(probe->isRayInFlight());
    return probe->getSelection();
  }
  void settle(CSelector* probe)
  {
    for (int i = 0; i < 5000 && (probe->isRayInFlight() || probe->getPending() != 0); ++i)
    {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  static Vec3f unit(float x, float y, float z)
  {
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
  }

  TOnThreadWorld<TestSupport::TLoadedWorld<CSimulationThread>> m_World{nullptr, false, true};
  bool m_bStarted = false;
  CTerrainArray* m_pTerrain = nullptr;
  CBot* m_pOwner = nullptr;
};
} // namespace

TEST_F(SelectorTest, TheShippedProbeAndTheRayLengthLimits)
{
  const struct
  {
    const char* m_Name;
    float m_fLength;
  } cases[] = {{"selector.txt", 2000.0f}, {"Short.txt", 50.0f}, {"Long.txt", 3000.0f}};
  for (const auto& c : cases)
  {
    CSelector* probe = selector(c.m_Name);
    ASSERT_NE(probe, nullptr) << c.m_Name;
    EXPECT_EQ(probe->getObjectType(), GOT_SELECTOR);
    EXPECT_EQ(probe->getImageAttrs(), 9);
    EXPECT_EQ(probe->getChannelCount(), 0);
    EXPECT_EQ(probe->getRayLength(), c.m_fLength) << c.m_Name;
    EXPECT_EQ(probe->getNearestRange(), 25.0f);
  }
}

TEST_F(SelectorTest, AirGroundAndWater)
{
  CSelector* probe = selector();
  ASSERT_NE(probe, nullptr);
  // Level over the plain: nothing within 2000 m; the hit point is the ray's end.
  const CSelector::SSelection& air = aim(probe, {100.0, 60.0, 500.0}, {1.0f, 0.0f, 0.0f});
  EXPECT_EQ(air.m_iKind, CSelector::SEL_NOTHING);
  EXPECT_EQ(air.m_iObject, -1);
  EXPECT_NEAR(air.m_Point[0], 2100.0, 1e-3);
  EXPECT_NEAR(air.m_Point[1], 60.0, 1e-3);
  CQuickVector<SAnimationVal> list;
  probe->getAnimationState(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_iId, 0);
  EXPECT_EQ(list[0].getValue(), 0.0f);

  // Down at 45° onto the plain: the ground 40 m ahead, the terrain's own id.
  const CSelector::SSelection& ground = aim(probe, {500.0, 60.0, 500.0}, unit(1.0f, -1.0f, 0.0f));
  EXPECT_EQ(ground.m_iKind, CSelector::SEL_GROUND);
  EXPECT_EQ(ground.m_iObject, m_pTerrain->getId());
  EXPECT_NEAR(ground.m_Point[0], 540.0, 0.5);
  EXPECT_NEAR(ground.m_Point[1], 20.0, 0.5);
  list.clear();
  probe->getAnimationState(list);
  EXPECT_FLOAT_EQ(list[0].getValue(), 0.2f);
  SWorldState state;
  probe->getWorldState(state);
  EXPECT_NEAR(state.m_Position.x, 540.0, 0.5);
  EXPECT_EQ(state.m_Orientation.w, 1.0f);

  const CSelector::SSelection& water = aim(probe, {3500.0, 60.0, 500.0}, unit(1.0f, -1.0f, 0.0f));
  EXPECT_EQ(water.m_iKind, CSelector::SEL_WATER);
  EXPECT_NEAR(water.m_Point[0], 3540.0, 0.5);
}

TEST_F(SelectorTest, AHouseBeforeTheHillIsAnObjectTheHillBeforeAHouseIsGround)
{
  auto* before = make<CStaticBody>("House.txt");
  auto* behind = make<CStaticBody>("House.txt");
  ASSERT_TRUE(before && behind);
  before->setPosition(1600.0, 0.0, 3000.0);
  behind->setPosition(2400.0, 0.0, 3000.0);
  frames(2);
  CSelector* probe = selector();
  ASSERT_NE(probe, nullptr);
  // At 50 m the hill's side is met near x 1810; the near house's wall at x 1560.
  const CSelector::SSelection& house = aim(probe, {1500.0, 50.0, 3000.0}, {1.0f, 0.0f, 0.0f});
  EXPECT_EQ(house.m_iKind, CSelector::SEL_LIVE);
  EXPECT_EQ(house.m_iObject, before->getId());
  EXPECT_NEAR(house.m_Point[0], 1560.0, 0.01);

  // From beyond the near house the hill stands before the far one.
  const CSelector::SSelection& hill = aim(probe, {1700.0, 50.0, 3000.0}, {1.0f, 0.0f, 0.0f});
  EXPECT_EQ(hill.m_iKind, CSelector::SEL_GROUND);
  EXPECT_EQ(hill.m_iObject, m_pTerrain->getId());
  EXPECT_GT(hill.m_Point[0], 1750.0);
  EXPECT_LT(hill.m_Point[0], 1900.0);
}

TEST_F(SelectorTest, ADeadFigureIsKindFourWithoutAnId)
{
  auto* figure = make<CBot>("Figure.txt");
  ASSERT_NE(figure, nullptr);
  figure->setPosition(600.0, 22.0, 1500.0);
  frames(2);
  CSelector* probe = selector();
  ASSERT_NE(probe, nullptr);
  const CSelector::SSelection& live = aim(probe, {500.0, 22.0, 1500.0}, {1.0f, 0.0f, 0.0f});
  EXPECT_EQ(live.m_iKind, CSelector::SEL_LIVE);
  EXPECT_EQ(live.m_iObject, figure->getId());
  figure->applyDamage(1.0f);
  frames(2);
  // A metre back along the same line: more than the move that casts a new ray (0.5 m alone does
  // not, and the answer was then the live one unless the every-fourth-update ray came first).
  const CSelector::SSelection& dead = aim(probe, {499.0, 22.0, 1500.0}, {1.0f, 0.0f, 0.0f});
  EXPECT_EQ(dead.m_iKind, CSelector::SEL_DEAD);
  EXPECT_EQ(dead.m_iObject, -1);
  EXPECT_NEAR(dead.m_Point[0], 598.0, 0.01);
}

// A probe that neither moves nor turns casts again on every fourth update, and only then.
TEST_F(SelectorTest, AStillProbeCastsEveryFourthUpdate)
{
  CSelector* probe = selector();
  ASSERT_NE(probe, nullptr);
  aim(probe, {100.0, 60.0, 500.0}, {1.0f, 0.0f, 0.0f});
  std::vector<std::int32_t> casts;
  for (int i = 0; i < 400 && casts.size() < 5; ++i)
  {
    const bool before = probe->isRayInFlight();
    frames(1);
    if (!before && probe->isRayInFlight())
      casts.push_back(probe->getUpdateCount());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(casts.size(), 3u);
  for (std::int32_t at : casts)
    EXPECT_EQ(at % CSelector::RAY_PERIOD, 0) << at;
  // Small moves and turns are no change.
  aim(probe, {100.0, 60.0, 500.0}, {1.0f, 0.0f, 0.0f});
  probe->setPosition(100.4, 60.0, 500.0);
  probe->setRayDirection(1.0f, 0.00005f, 0.0f);
  EXPECT_EQ(probe->getPending(), 0);
}

TEST_F(SelectorTest, LockNearestLocksOnceOnTheNearestLiveBodyAndFollowsIt)
{
  auto* near = make<CBot>("Figure.txt");
  auto* far = make<CBot>("Figure.txt");
  ASSERT_TRUE(near && far);
  near->setPosition(560.0, 20.0, 510.0);
  far->setPosition(560.0, 20.0, 530.0);
  frames(2);
  CSelector* probe = selector();
  ASSERT_NE(probe, nullptr);
  const CSelector::SSelection& ground = aim(probe, {500.0, 60.0, 500.0}, unit(1.0f, -1.0f, 0.0f));
  ASSERT_EQ(ground.m_iKind, CSelector::SEL_GROUND);
  // The commander's selector asks on the world's thread, where the body list is read.
  bool first = false, second = true;
  m_World.onThread([&] {
    first = probe->lockNearest();
    second = probe->lockNearest();
  });
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(probe->isLocked());
  EXPECT_EQ(probe->getSelection().m_iObject, near->getId());
  // Locked on another kind nothing follows and no ray goes out.
  frames(8);
  EXPECT_FALSE(probe->isRayInFlight());
  EXPECT_EQ(probe->getSelection().m_iKind, CSelector::SEL_GROUND);
}

TEST_F(SelectorTest, ALockedObjectIsFollowedUntilItGoes)
{
  auto* figure = make<CBot>("Figure.txt");
  ASSERT_NE(figure, nullptr);
  figure->setPosition(600.0, 22.0, 1500.0);
  frames(2);
  CSelector* probe = selector();
  ASSERT_NE(probe, nullptr);
  ASSERT_EQ(aim(probe, {500.0, 22.0, 1500.0}, {1.0f, 0.0f, 0.0f}).m_iKind, CSelector::SEL_LIVE);
  bool locked = false;
  m_World.onThread([&] { locked = probe->lockNearest(); });
  EXPECT_TRUE(locked);
  EXPECT_EQ(probe->getSelection().m_iObject, figure->getId());
  figure->setPosition(650.0, 22.0, 1500.0);
  frames(2);
  EXPECT_NEAR(probe->getSelection().m_Point[0], figure->getWorldPosition().x, 1e-6);
  m_World.onThread([&] { m_World.removeObject(figure); });
  frames(2);
  EXPECT_EQ(probe->getSelection().m_iObject, -1);
  EXPECT_EQ(probe->getSelection().m_iKind, CSelector::SEL_NOTHING);
}

// A probe whose owner is gone, or is no crew figure, marks itself for removal.
TEST_F(SelectorTest, AProbeWithoutItsFigureGoes)
{
  CSelector* probe = selector();
  ASSERT_NE(probe, nullptr);
  probe->setOwner(m_pTerrain->getId());
  const std::int32_t id = probe->getId();
  frames(3);
  EXPECT_EQ(m_World.getObject(id), nullptr);
  CSelector* orphan = selector();
  ASSERT_NE(orphan, nullptr);
  const std::int32_t orphanId = orphan->getId();
  m_World.onThread([&] { m_World.removeObject(m_pOwner); });
  m_pOwner = nullptr;
  frames(3);
  EXPECT_EQ(m_World.getObject(orphanId), nullptr);
}
