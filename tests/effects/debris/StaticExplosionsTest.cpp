// The ambient explosion emitter made through the object factory: its emitter blocks, a spawn
// check every tenth update, the probability, the distance range, the sector ahead of the view,
// the height above the ground, the forest renderer check, and no spawning on a replica.
#include "effects/scenery/DummyObject.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "simulation/StaticExplosions.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace SimulationSystem;

namespace
{
// A check at every tenth update therefore comes each 0.2 s.
constexpr float STATIC_EXPLOSIONS_STEP = 0.02f;
// The point from which the distances and headings of the bursts are measured; SetUp places the
// view here.
constexpr double VIEW[3] = {2000.0, 50.0, 2000.0};

class StaticExplosionsTest : public TestSupport::CObjectFolderTest
{
protected:
  StaticExplosionsTest() : CObjectFolderTest("kalvex_ambient_") {}
  CSimulationThread& world() override { return m_World; }

  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    // A burst is a plain dummy object, so bursts() can find the spawned ones by their class.
    write("Burst.txt", "class_name = CDummyObject\n");
    // Never, Forest and Empty each differ from this one in a single thing: the probability, the
    // missing renderid or the missing object. A lack of bursts there has that one cause.
    write("Always.txt", emitter("renderid = 200\n", "p = 1\nobject = \"LuaScripts/WorldObjects/Burst.txt\"\n"));
    write("Never.txt", emitter("renderid = 200\n", "p = 0\nobject = \"LuaScripts/WorldObjects/Burst.txt\"\n"));
    write("Forest.txt", emitter("", "p = 1\nobject = \"LuaScripts/WorldObjects/Burst.txt\"\n"));
    write("Empty.txt", emitter("renderid = 200\n", "p = 1\n"));
    // No p is given, so the default probability applies. The lone range value is ignored and the
    // distances stay at 0 to 1000.
    write("Single.txt", emitter("renderid = 200\n", "object = \"LuaScripts/WorldObjects/Burst.txt\"\nrange = 300\n"
                                                    "alt = 100\n"));
    write("Two.txt", emitter("renderid = 200\n",
                             "object = \"LuaScripts/WorldObjects/Burst.txt\"\nrange = 200, 300\n") +
                       "[emitter]\n  p = 0\n  waterobject = \"LuaScripts/WorldObjects/Burst.txt\"\n[end]\n");
    ASSERT_TRUE(m_World.loadFlatMission());
    m_Factory = m_World.getFactory();
    m_Factory->registerCreator("CStaticExplosions", new CNetCreator<CStaticExplosions>);
    m_Factory->registerCreator("CDummyObject", new CNetCreator<CDummyObject>);
    // The server's own camera, looking along +x.
    SViewState& view = m_World.getViewState();
    for (int i = 0; i < 3; ++i)
      view.m_Position[i] = VIEW[i];
    // The first three elements are the view direction. With (1, 0, 0) the heading is zero, so
    // atan2(dz, dx) of a burst is directly its angle off the view.
    view.m_Matrix[0] = 1.0;
    view.m_Matrix[1] = view.m_Matrix[2] = 0.0;
  }

  // The head lines must stand before the block, as they belong to the object and not to an
  // emitter. More blocks can be appended to the result, as Two.txt does.
  static std::string emitter(const std::string& head, const std::string& block)
  {
    return "class_name = CStaticExplosions\n" + head + "[emitter]\n" + block + "[end]\n";
  }
  CStaticExplosions* make(const char* name)
  {
    auto* made = dynamic_cast<CStaticExplosions*>(
      m_World.createObject((std::string("LuaScripts/WorldObjects/") + name).c_str(), 0, nullptr));
    EXPECT_NE(made, nullptr) << name;
    return made;
  }
  // Collects the dummy objects from the factory's whole list; the count stands for the bursts
  // because the tests make no other object of that class.
  std::vector<CDummyObject*> bursts()
  {
    std::vector<CDummyObject*> found;
    for (CGameObject* object : m_Factory->getObjectList())
      if (auto* burst = dynamic_cast<CDummyObject*>(object))
        found.push_back(burst);
    return found;
  }
  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
      m_World.simulateFrame(STATIC_EXPLOSIONS_STEP);
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
};
} // namespace

TEST_F(StaticExplosionsTest, EmitterBlocksAreReadInFileOrder)
{
  CStaticExplosions* two = make("Two.txt");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->getObjectType(), GOT_NONE);
  // 200 - 256 = -56, the value that a signed byte holds for 200.
  EXPECT_EQ(two->getRenderId(), std::int8_t(200 - 256)) << "8 bits: 200 is negative";
  ASSERT_EQ(two->getEmitters().size(), 2u);
  EXPECT_EQ(two->getEmitters()[0].m_fProbability, 1.0f);
  EXPECT_EQ(two->getEmitters()[0].m_fLeast, 200.0f);
  EXPECT_EQ(two->getEmitters()[0].m_fGreatest, 300.0f);
  EXPECT_EQ(two->getEmitters()[1].m_fProbability, 0.0f);
  EXPECT_EQ(two->getEmitters()[1].m_sWaterObject, "LuaScripts/WorldObjects/Burst.txt");
  CStaticExplosions* single = make("Single.txt");
  EXPECT_EQ(single->getEmitters()[0].m_fLeast, 0.0f) << "a single range value is no range";
  EXPECT_EQ(single->getEmitters()[0].m_fGreatest, 1000.0f);
  EXPECT_EQ(single->getEmitters()[0].m_fAltitude, 100.0f);
  EXPECT_EQ(make("Forest.txt")->getRenderId(), 0);
}

TEST_F(StaticExplosionsTest, ProbabilityOneSpawnsEveryTenthUpdateAndZeroNever)
{
  CStaticExplosions* always = make("Always.txt");
  CStaticExplosions* never = make("Never.txt");
  CStaticExplosions* empty = make("Empty.txt");
  ASSERT_TRUE(always && never && empty);
  // The frames at which a burst comes: ten apart (twenty when rand() gave 32767).
  std::vector<int> at;
  for (int frame = 1; frame <= 210; ++frame)
  {
    // Stepping one frame at a time ties each burst to its frame and shows that no update makes
    // more than one.
    const std::int32_t before = always->getSpawnCount();
    frames(1);
    ASSERT_LE(always->getSpawnCount(), before + 1);
    if (always->getSpawnCount() > before)
      at.push_back(frame);
  }
  // 210 frames hold 21 checks; asking for 19 leaves room for a missed one.
  ASSERT_GE(at.size(), 19u);
  for (std::size_t i = 1; i < at.size(); ++i)
    EXPECT_TRUE(at[i] - at[i - 1] == 10 || at[i] - at[i - 1] == 20) << at[i];
  EXPECT_EQ(never->getSpawnCount(), 0);
  EXPECT_EQ(empty->getSpawnCount(), 0) << "no script: nothing made";
  // Bursts are not removed during the run, and the other two emitters add none, so the objects in
  // the world match this one's count.
  EXPECT_EQ(int(bursts().size()), always->getSpawnCount());
}

// Every burst lies in the range from the view, within ±0.785 rad of its heading, and at alt to
// alt × 1.2 above the ground.
TEST_F(StaticExplosionsTest, BurstsLieAheadOfTheViewInTheRangeAndAboveTheGround)
{
  ASSERT_NE(make("Single.txt"), nullptr);
  // 300 frames give 30 checks, of which at least 20 must have made a burst for the ranges below to
  // be well sampled.
  frames(300);
  const std::vector<CDummyObject*> made = bursts();
  ASSERT_GE(made.size(), 20u);
  const MissionManagerSpace::DBLandscape* landscape = m_World.getMissionManager()->getDBLandscape();
  for (CDummyObject* burst : made)
  {
    const Vec3d p = burst->getPhysModel()->m_Position;
    const double dx = p[0] - VIEW[0], dz = p[2] - VIEW[2];
    EXPECT_LE(std::sqrt(dx * dx + dz * dz), 1000.0 + 1e-3);
    // The limit is a hair above 0.785 to allow for rounding.
    EXPECT_LE(std::fabs(std::atan2(dz, dx)), 0.786) << "the sector ahead";
    // The ground is taken under the burst itself, not under the view, since the altitude counts
    // from there.
    const double above = p[1] - landscape->getHeight(p[0], p[2], nullptr, 6);
    EXPECT_GE(above, 100.0 - 1e-3);
    // With alt = 100 the top is 100 × 1.2 = 120.
    EXPECT_LE(above, 120.0 + 1e-3);
  }
}

TEST_F(StaticExplosionsTest, WithoutAForestRendererTheDefaultIdSpawnsNothing)
{
  CStaticExplosions* forest = make("Forest.txt");
  ASSERT_NE(forest, nullptr);
  // Ten checks pass in this time, and with p = 1 the probability cannot be what holds the bursts
  // back.
  frames(100);
  EXPECT_EQ(forest->getSpawnCount(), 0) << "the flat map has no forest: no point has renderer 0";
}

TEST_F(StaticExplosionsTest, AReplicaSpawnsNothing)
{
  // Built by hand so that it is already a replica when init() runs. The test owns it, and so has
  // to step it and call deinit() itself before the pointer deletes it.
  auto replica = std::make_unique<CStaticExplosions>(std::int32_t(9u << 10 | 2u), 0, &m_World);
  replica->setNetworkReplica();
  // Uses the configuration that spawns at nearly every check on an owner, so only the replica
  // state can explain a count of zero.
  ASSERT_TRUE(replica->init(m_World.getObjectConfig("LuaScripts/WorldObjects/Always.txt"), nullptr));
  for (int i = 0; i < 100; ++i)
    replica->update(STATIC_EXPLOSIONS_STEP);
  EXPECT_EQ(replica->getSpawnCount(), 0);
  EXPECT_TRUE(bursts().empty());
  replica->deinit();
}
