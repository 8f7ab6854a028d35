#pragma once
// The cooperative example loaded in a world that made its terrain through the factory, as the
// program does, and bodies of the bundled unit box to touch it.
#include "collision/AnimationLibrary.h"
#include "collision/terrain/TerrainArray.h"
#include "tests/collision/terrain/ProbeBody.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TerrainTest
{
using namespace SimulationSystem;

inline void registerTerrainClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CTerrainArray", new CNetCreator<CTerrainArray>);
}

class TerrainWorldTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerTerrainClasses);
    const SMissionRecord record = makeRecord(missionPath().c_str(), SNM_SERVER);
    ASSERT_EQ(m_World.load(&record, sizeof(record)), 1);
    // The mission's world setup made the terrain.
    m_pTerrain = dynamic_cast<CTerrainArray*>(m_World.getTerrainArray());
    ASSERT_NE(m_pTerrain, nullptr);
    ASSERT_NE(m_pTerrain->getLandscape(), nullptr);
  }
  void TearDown() override
  {
    m_Bodies.clear();
    m_World.close();
    // The library keeps templates with the outliner of the world that loaded them first.
    Collision::CAnimationLibrary::instance().clear();
  }

  virtual std::string missionPath() { return COOP_MISSION; }

  double ground(double x, double z) const { return m_pTerrain->getLandscape()->getHeight(x, z, nullptr, 768); }

  // The unit box (half size 0.5) with its centre at the point.
  CProbeBody* box(const Vec3d& at, std::int32_t updateCount = 0)
  {
    auto config = std::make_unique<CFGREADER>();
    EXPECT_TRUE(config->LoadFromText("collisionbody = collision/box.col\n", "Box.txt"));
    auto body = std::make_unique<CProbeBody>(0x400 * (10 + int(m_Bodies.size())) + 1, updateCount);
    EXPECT_TRUE(body->init(config.get(), nullptr));
    body->place(at);
    m_Configs.push_back(std::move(config));
    m_Bodies.push_back(std::move(body));
    return m_Bodies.back().get();
  }

  void steps(int count)
  {
    for (int i = 0; i < count; ++i)
      m_pTerrain->update(0.02);
  }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
  CTerrainArray* m_pTerrain = nullptr;
  std::vector<std::unique_ptr<CFGREADER>> m_Configs;
  std::vector<std::unique_ptr<CProbeBody>> m_Bodies;
};
} // namespace TerrainTest
