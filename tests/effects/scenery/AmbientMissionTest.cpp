// The bundled dogfight mission on the server's class table: its ambient-explosion service object is
// made, reads the data's two emitters, and spawns only ahead of the server's own view, in range.
#include "RegisteredClasses.h"
#include "effects/debris/StaticEmitter.h"
#include "interfaces/common/CfgPool.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "simulation/StaticExplosions.h"
#include "tests/support/LoadedWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

using namespace SimulationSystem;

// The test loads a real mission file instead of building one, so the numbers checked below come
// from the data folder and change with it. Spawning depends on probability, so the test waits for
// bursts up to a limit and then checks where they are, not when they came.
TEST(AmbientMissionTest, TheDogfightMissionsServiceObjectSpawnsAheadOfTheServersView)
{
  // The mission and its scripts are named relative to the working directory, so the test moves
  // into the data folder and goes back to this path on its last line.
  const std::filesystem::path old = std::filesystem::current_path();
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::filesystem::current_path(std::filesystem::path(source) / "data");
  // The pool is one object for the whole process. It is emptied here and again at the end, so that
  // configurations are not carried from one test into another.
  CCFGPool::inst()->free();
  CGameObjectFactory::setClassTable(&registerObjectClasses);
  {
    // The inner scope ends the world's life before the class table is set back to null below.
    TestSupport::CLoadedWorld world;
    ASSERT_TRUE(world.loadMission("Multiplayer/Dogfight/example.mission", SNM_SINGLE, true));
    std::vector<CStaticExplosions*> found;
    // The objects that exist right after loading. Whatever is missing from this set later was made
    // while the mission ran.
    std::set<CGameObject*> before;
    for (CGameObject* object : world.getFactory()->getObjectList())
    {
      before.insert(object);
      if (auto* ambient = dynamic_cast<CStaticExplosions*>(object))
        found.push_back(ambient);
    }
    ASSERT_EQ(found.size(), 1u) << "one service object";
    const CStaticExplosions& ambient = *found[0];
    // 200 does not fit a signed byte, so it is expected as 200 − 256 = −56.
    EXPECT_EQ(ambient.getRenderId(), std::int8_t(200 - 256)) << "any forest";
    ASSERT_EQ(ambient.getEmitters().size(), 2u);
    EXPECT_EQ(ambient.getEmitters()[0].m_fProbability, 0.02f);
    EXPECT_EQ(ambient.getEmitters()[0].m_fLeast, 1500.0f);
    EXPECT_EQ(ambient.getEmitters()[0].m_fGreatest, 4000.0f);
    EXPECT_EQ(ambient.getEmitters()[0].m_sWaterObject, "LuaScripts/WorldObjects/Emitters/WaterSpray4.txt");
    EXPECT_EQ(ambient.getEmitters()[1].m_fAltitude, 30.0f);
    EXPECT_EQ(ambient.getEmitters()[1].m_fGreatest, 6000.0f);

    // The server's own camera, looking along +x from the red field.
    SViewState& view = world.getViewState();
    // Distances and bearings of the bursts are measured from this point.
    const double at[3] = {1560.0, 100.0, 1950.0};
    for (int i = 0; i < 3; ++i)
      view.m_Position[i] = at[i];
    view.m_Matrix[0] = 1.0;
    view.m_Matrix[1] = view.m_Matrix[2] = 0.0;
    // At most 3000 frames of 0.02 s, one simulated minute. The loop leaves as soon as two spawns
    // are counted.
    for (int i = 0; i < 3000 && ambient.getSpawnCount() < 2; ++i)
      world.simulateFrame(0.02f);
    ASSERT_GE(ambient.getSpawnCount(), 2) << "some 0.3 bursts every 200 updates";
    int bursts = 0;
    for (CGameObject* object : world.getFactory()->getObjectList())
      if (auto* emitter = dynamic_cast<CStaticEmitter*>(object); emitter && !before.count(object))
      {
        ++bursts;
        // Elements 12 to 14 of the placement matrix are the position. Height is left out, since
        // range is measured on the ground plane.
        const double* p = emitter->getPlacement().m_Matrix + 12;
        const double dx = p[0] - at[0], dz = p[2] - at[2];
        // The search does not tell which emitter made a burst, so the band is a joint one: 1500 m
        // is the first emitter's least distance, 6000 m the second's greatest.
        EXPECT_GE(std::sqrt(dx * dx + dz * dz), 1500.0 - 1e-3);
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 6000.0 + 1e-3);
        // 0.786 is just above a quarter of pi (0.7854), so a burst may lie up to 45 degrees to
        // either side of +x.
        EXPECT_LE(std::fabs(std::atan2(dz, dx)), 0.786) << "the sector ahead";
      }
    EXPECT_GE(bursts, 1) << "the last burst is still there";
    world.unloadMission();
  }
  CGameObjectFactory::setClassTable(nullptr);
  CCFGPool::inst()->free();
  std::filesystem::current_path(old);
}
