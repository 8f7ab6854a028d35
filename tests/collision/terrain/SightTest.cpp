// The line-of-sight service on the bundled mission, its worker passes driven by the test.
#include "TerrainWorld.h"

#include <chrono>
#include <thread>

using namespace TerrainTest;

namespace
{
constexpr std::uint8_t TERRAIN = CTerrainArray::LOS_TERRAIN;
constexpr std::uint8_t FOREST = CTerrainArray::LOS_FOREST;

class SightTest : public TerrainWorldTest
{
protected:
  CProbeBody* probe(std::int32_t gid)
  {
    m_Probes.push_back(std::make_unique<CProbeBody>(gid, 10));
    return m_Probes.back().get();
  }
  std::vector<std::unique_ptr<CProbeBody>> m_Probes;
};
} // namespace

TEST_F(SightTest, AcrossTheHillBlockedOnOneSlopeClear)
{
  CProbeBody* west = probe(0x801);
  CProbeBody* east = probe(0x401);
  const Vec3d a{1400.0, ground(1400, 7003) + 2.0, 7003.0};
  const Vec3d b{4600.0, ground(4600, 7003) + 2.0, 7003.0};
  Vec3d hit{};
  EXPECT_EQ(m_pTerrain->queryVisibility(west, east, a, b, &hit, TERRAIN), CTerrainArray::LOS_UNDECIDED);
  m_pTerrain->runOcclusionPass();
  EXPECT_EQ(m_pTerrain->queryVisibility(west, east, a, b, &hit, TERRAIN), CTerrainArray::LOS_BLOCKED);
  // The walk runs from the lower id's end, the eastern one: the hit is on the eastern slope.
  EXPECT_GT(hit.x, 3000.0);
  EXPECT_LT(hit.x, 4500.0);
  EXPECT_NEAR(hit.y, ground(hit.x, hit.z), 2.0);

  // Two on the northern slope, the upper one higher up: clear, as the landscape's own test says.
  const Vec3d low{3000.0, ground(3000, 6000) + 2.0, 6000.0};
  const Vec3d high{3000.0, ground(3000, 6200) + 10.0, 6200.0};
  const double from[3] = {low.x, low.y, low.z}, to[3] = {high.x, high.y, high.z};
  ASSERT_TRUE(m_pTerrain->getLandscape()->isVisible(from, to));
  CProbeBody* third = probe(0xC01);
  m_pTerrain->queryVisibility(west, third, low, high, nullptr, TERRAIN);
  m_pTerrain->runOcclusionPass();
  EXPECT_EQ(m_pTerrain->queryVisibility(west, third, low, high, nullptr, TERRAIN), CTerrainArray::LOS_CLEAR);
}

TEST_F(SightTest, RequestsByPairAndFlags)
{
  CProbeBody* a = probe(0x401);
  CProbeBody* b = probe(0x801);
  const Vec3d pa{5000, 40, 3000}, pb{5100, 40, 3000};
  // No test bit: clear, and nothing recorded.
  EXPECT_EQ(m_pTerrain->queryVisibility(a, b, pa, pb, nullptr, 0), CTerrainArray::LOS_CLEAR);
  EXPECT_EQ(m_pTerrain->queryVisibility(a, b, pa, pb, nullptr, 4), CTerrainArray::LOS_CLEAR);
  EXPECT_EQ(m_pTerrain->getRequestCount(), 0u);
  CTerrainArray::SOcclusionRequest copy;
  ASSERT_TRUE(m_pTerrain->peekVisibility(a, b, copy, 0));
  EXPECT_EQ(copy.m_Blocked, CTerrainArray::LOS_CLEAR);

  m_pTerrain->queryVisibility(a, b, pa, pb, nullptr, TERRAIN);
  m_pTerrain->queryVisibility(b, a, pb, pa, nullptr, TERRAIN);
  EXPECT_EQ(m_pTerrain->getRequestCount(), 1u);
  m_pTerrain->queryVisibility(a, b, pa, pb, nullptr, TERRAIN | FOREST);
  EXPECT_EQ(m_pTerrain->getRequestCount(), 2u);
  // Pending: nothing to peek yet; answered: the lower id's position is endpoint A.
  EXPECT_FALSE(m_pTerrain->peekVisibility(b, a, copy, TERRAIN) && copy.m_iRequests != copy.m_iAnswered);
  m_pTerrain->runOcclusionPass();
  ASSERT_TRUE(m_pTerrain->peekVisibility(b, a, copy, TERRAIN));
  EXPECT_EQ(copy.m_iLowerId, 0x401);
  EXPECT_EQ(copy.m_iHigherId, 0x801);
  EXPECT_EQ(copy.m_EndA.x, 5000.0);
  EXPECT_EQ(copy.m_Blocked, CTerrainArray::LOS_CLEAR);
  EXPECT_EQ(copy.m_Flags, TERRAIN);
}

TEST_F(SightTest, ForestBlocksAfterFiftyMetresInside)
{
  // The dense stand (0.8) west of the hill: its canopy stands 15 m over flat ground.
  const double g = ground(1000, 7000);
  ASSERT_NEAR(m_pTerrain->getForestTop(1000, 7000), g + 15.0, 1e-6);
  const Vec3d start{1000.0, g + 5.0, 7000.0};
  Vec3d hit{};
  EXPECT_FALSE(m_pTerrain->rayHitsForest(start, start + Vec3d{40, 0, 0}, &hit));
  ASSERT_TRUE(m_pTerrain->rayHitsForest(start, start + Vec3d{60, 0, 0}, &hit));
  EXPECT_NEAR(hit.x, 1050.0, 1e-6);
  // Above the canopy: clear.
  EXPECT_FALSE(m_pTerrain->rayHitsForest(start + Vec3d{0, 20, 0}, start + Vec3d{200, 20, 0}, nullptr));

  // Through the service: the hit point only into a given buffer.
  CProbeBody* a = probe(0x401);
  CProbeBody* b = probe(0x801);
  m_pTerrain->queryVisibility(a, b, start, start + Vec3d{60, 0, 0}, nullptr, FOREST);
  m_pTerrain->runOcclusionPass();
  Vec3d untouched{-1, -1, -1};
  EXPECT_EQ(m_pTerrain->queryVisibility(a, b, start, start + Vec3d{60, 0, 0}, nullptr, FOREST),
            CTerrainArray::LOS_BLOCKED);
  EXPECT_EQ(m_pTerrain->queryVisibility(a, b, start, start + Vec3d{60, 0, 0}, &untouched, FOREST),
            CTerrainArray::LOS_BLOCKED);
  EXPECT_NEAR(untouched.x, 1050.0, 1e-6);
  CTerrainArray::SOcclusionRequest copy;
  m_pTerrain->runOcclusionPass();
  ASSERT_TRUE(m_pTerrain->peekVisibility(a, b, copy, FOREST));
  EXPECT_EQ(copy.m_Blocker, 2);
}

TEST_F(SightTest, SightLinesLeavingTheMapStopClear)
{
  // From inside the map towards a point far outside beyond the hill's flank: the walk ends at the edge.
  EXPECT_FALSE(m_pTerrain->rayHitsTerrain({100.0, 200.0, 100.0}, {-5000.0, 200.0, -5000.0}, nullptr));
  EXPECT_FALSE(m_pTerrain->rayHitsTerrain({9900.0, 25.0, 9000.0}, {20000.0, 25.0, 9000.0}, nullptr));
}

TEST_F(SightTest, ARecreatedObjectMakesTheAnswerUndecidedAndAPeekErasesIt)
{
  CProbeBody* a = probe(0x401);
  CProbeBody* b = probe(0x801);
  const Vec3d pa{5000, 40, 3000}, pb{5100, 40, 3000};
  m_pTerrain->queryVisibility(a, b, pa, pb, nullptr, TERRAIN);
  m_pTerrain->runOcclusionPass();
  EXPECT_EQ(m_pTerrain->queryVisibility(a, b, pa, pb, nullptr, TERRAIN), CTerrainArray::LOS_CLEAR);
  // Object 0x801 removed, its id given to a new object that has stepped less.
  b->setUpdateCount(3);
  EXPECT_EQ(m_pTerrain->queryVisibility(a, b, pa, pb, nullptr, TERRAIN), CTerrainArray::LOS_UNDECIDED);
  m_pTerrain->runOcclusionPass();
  EXPECT_EQ(m_pTerrain->queryVisibility(a, b, pa, pb, nullptr, TERRAIN), CTerrainArray::LOS_CLEAR);
  m_pTerrain->runOcclusionPass();
  b->setUpdateCount(1);
  CTerrainArray::SOcclusionRequest copy;
  EXPECT_FALSE(m_pTerrain->peekVisibility(a, b, copy, TERRAIN));
  EXPECT_EQ(m_pTerrain->getRequestCount(), 0u);
}

TEST_F(SightTest, DestroyingTheTerrainWithPendingRequestsJoinsTheWorker)
{
  auto terrain = std::make_unique<CTerrainArray>(0x1401, 0, &m_World);
  CProbeBody* a = probe(0x401);
  CProbeBody* b = probe(0x801);
  for (int i = 0; i < 50; ++i)
    terrain->queryVisibility(a, b, {100.0 + i, 30, 100}, {9000, 30, 9000.0 - i}, nullptr, TERRAIN | FOREST);
  const auto before = std::chrono::steady_clock::now();
  terrain.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

TEST_F(SightTest, TheWorkerWakesForARequestAndAnswersItAlone)
{
  CProbeBody* a = probe(0x401);
  CProbeBody* b = probe(0x801);
  const Vec3d pa{5000, 40, 3000}, pb{5100, 40, 3000};
  for (int round = 0; round < 2; ++round)
  {
    SCOPED_TRACE(round);
    m_pTerrain->queryVisibility(a, b, pa, pb, nullptr, TERRAIN);
    // No pass from the test: the worker thread sleeping on its condition takes the request.
    CTerrainArray::SOcclusionRequest copy;
    bool answered = false;
    for (int i = 0; i < 5000 && !answered; ++i)
    {
      answered = m_pTerrain->peekVisibility(a, b, copy, TERRAIN);
      if (!answered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(copy.m_Blocked, CTerrainArray::LOS_CLEAR);
  }
}
