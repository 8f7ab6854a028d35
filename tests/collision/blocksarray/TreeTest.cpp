// Block collision trees: the merge rule, the builder's steps and thread, the world spheres of a
// slot and the tree query.
#include "BlocksWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"

#include <cmath>

using namespace BlocksTest;

namespace
{
using SSphere = CBlocksArray::SSphere;

// A model record of leaves only, as a new model hands it to the builder.
std::unique_ptr<CBlocksArray::SModelRecord> leaves(const std::vector<SSphere>& spheres)
{
  auto model = std::make_unique<CBlocksArray::SModelRecord>();
  for (std::size_t i = 0; i < spheres.size(); ++i)
    model->m_Nodes.push_back({{spheres[i].x, spheres[i].y, spheres[i].z}, spheres[i].r, std::int16_t(i), -1, -1});
  return model;
}

CBlocksArray::CTreeBuilder::SJob jobOf(CBlocksArray::SModelRecord& model)
{
  CBlocksArray::CTreeBuilder::SJob job;
  job.m_pModel = &model;
  for (int i = 0; i < model.m_Nodes.size(); ++i)
    job.m_List.push_back(std::int16_t(i));
  return job;
}
} // namespace

TEST(BlockTreeTest, MergeRule)
{
  const struct
  {
    SSphere left, right, merged;
  } cases[] = {
    // Unit spheres 4 apart: radius 3 between them.
    {{0, 0, 0, 1}, {4, 0, 0, 1}, {2, 0, 0, 3}},
    // Nested spheres: the larger one unchanged, whichever side it is on.
    {{0, 0, 0, 1}, {0.5f, 0, 0, 3}, {0.5f, 0, 0, 3}},
    {{1, 2, 3, 5}, {1, 2, 4, 1}, {1, 2, 3, 5}},
    // Concentric and equal: the left one.
    {{7, 0, 0, 2}, {7, 0, 0, 2}, {7, 0, 0, 2}},
    // Different radii: the far points span the result.
    {{0, 0, 0, 1}, {0, 10, 0, 2}, {0, 5.5f, 0, 6.5f}},
  };
  for (const auto& c : cases)
  {
    const SSphere m = CBlocksArray::mergeSpheres(c.left, c.right);
    EXPECT_FLOAT_EQ(m.x, c.merged.x);
    EXPECT_FLOAT_EQ(m.y, c.merged.y);
    EXPECT_FLOAT_EQ(m.z, c.merged.z);
    EXPECT_FLOAT_EQ(m.r, c.merged.r);
  }
}

TEST(BlockTreeTest, OnePartIsItsOwnRootAtTheFirstStep)
{
  auto model = leaves({{1, 2, 3, 4}});
  auto job = jobOf(*model);
  EXPECT_FALSE(CBlocksArray::CTreeBuilder::mergeStep(job));
  EXPECT_EQ(model->m_TreeReady.load(), 1);
  EXPECT_EQ(model->m_Nodes.size(), 1);
}

TEST(BlockTreeTest, FiftyPartsTakeFortyNineMergesInThreeSteps)
{
  std::vector<SSphere> spheres;
  for (int i = 0; i < 50; ++i)
    spheres.push_back({float(i * i % 17), float(i % 5), float(i * 3), 0.5f});
  auto model = leaves(spheres);
  auto job = jobOf(*model);
  EXPECT_TRUE(CBlocksArray::CTreeBuilder::mergeStep(job));
  EXPECT_EQ(model->m_Nodes.size(), 70);
  EXPECT_TRUE(CBlocksArray::CTreeBuilder::mergeStep(job));
  EXPECT_EQ(model->m_TreeReady.load(), 0);
  EXPECT_FALSE(CBlocksArray::CTreeBuilder::mergeStep(job));
  EXPECT_EQ(model->m_TreeReady.load(), 1);
  ASSERT_EQ(model->m_Nodes.size(), 99);
  // Every leaf lies inside the root.
  const CBlocksArray::STreeNode& root = model->m_Nodes[98];
  for (const SSphere& s : spheres)
    EXPECT_LE(std::hypot(s.x - root.m_Centre[0], s.y - root.m_Centre[1], s.z - root.m_Centre[2]) + s.r,
              root.m_fRadius + 1e-3f);
}

TEST(BlockTreeTest, ClosestCentresMergeFirstLowerPositionsWinTies)
{
  // Spheres 0 and 2 are closest; then the tie between (0-2, 1) and (0-2, 3) goes to the first.
  auto model = leaves({{0, 0, 0, 1}, {-3, 0, 0, 1}, {1, 0, 0, 1}, {4, 0, 0, 0.1f}});
  auto job = jobOf(*model);
  EXPECT_FALSE(CBlocksArray::CTreeBuilder::mergeStep(job));
  ASSERT_EQ(model->m_Nodes.size(), 7);
  EXPECT_EQ(model->m_Nodes[4].m_iLeft, 0);
  EXPECT_EQ(model->m_Nodes[4].m_iRight, 2);
  EXPECT_EQ(model->m_Nodes[4].m_iPart, -1);
  EXPECT_EQ(model->m_Nodes[5].m_iLeft, 4);
  EXPECT_EQ(model->m_Nodes[5].m_iRight, 1);
  EXPECT_EQ(model->m_Nodes[6].m_iLeft, 5);
  EXPECT_EQ(model->m_Nodes[6].m_iRight, 3);
}

TEST(BlockTreeTest, BuilderThreadFinishesItsJobsAndStopsOnce)
{
  CBlocksArray::CTreeBuilder builder;
  std::vector<std::unique_ptr<CBlocksArray::SModelRecord>> models;
  for (int m = 0; m < 4; ++m)
  {
    std::vector<SSphere> spheres;
    for (int i = 0; i < 30 + 10 * m; ++i)
      spheres.push_back({float(i), float(m), 0, 0.5f});
    models.push_back(leaves(spheres));
    builder.addJob(models.back().get());
  }
  for (int i = 0; i < 5000 && builder.getActiveCount() > 0; ++i)
    usleep(1000);
  EXPECT_EQ(builder.getActiveCount(), 0);
  for (int m = 0; m < 4; ++m)
  {
    EXPECT_EQ(models[m]->m_TreeReady.load(std::memory_order_acquire), 1);
    EXPECT_EQ(models[m]->m_Nodes.size(), 2 * (30 + 10 * m) - 1);
  }
  // A finished record is reused by the next job.
  auto again = leaves({{0, 0, 0, 1}, {4, 0, 0, 1}});
  builder.addJob(again.get());
  for (int i = 0; i < 5000 && !again->m_TreeReady.load(std::memory_order_acquire); ++i)
    usleep(1000);
  ASSERT_EQ(again->m_Nodes.size(), 3);
  EXPECT_FLOAT_EQ(again->m_Nodes[2].m_fRadius, 3.0f);
  builder.stop();
  builder.stop();
}

TEST_F(BlocksWorldTest, QueryTreeGivesEveryPartUntilTheTreeIsReady)
{
  m_pArray->update(0.02);
  // The tree of a model made now is not built before the gathering reads it.
  m_pArray->gatherSlots({VILLAGE_X + 300, ground(VILLAGE_X + 300, VILLAGE_Z), VILLAGE_Z}, 1.0f);
  CBlocksArray::SSlot* slot = gathered(MANY);
  ASSERT_NE(slot, nullptr);
  const Vec3d far{VILLAGE_X + 300 + 1000, 0, VILLAGE_Z};
  if (!slot->m_pModel->m_TreeReady.load(std::memory_order_acquire))
  {
    EXPECT_EQ(m_pArray->queryTree(*slot, far, 1.0f).size(), 50);
  }
  ASSERT_TRUE(treesBuilt());
  // Refreshed before the tree was ready, the spheres do not belong to the placement yet.
  EXPECT_EQ(m_pArray->queryTree(*slot, far, 1.0f).size(), slot->m_iStamp == -1 ? 50 : 0);
  CBlocksArray::refreshSlotSpheres(*slot);
  EXPECT_EQ(slot->m_Spheres.size(), 99);
  EXPECT_EQ(m_pArray->queryTree(*slot, far, 1.0f).size(), 0);
  // Cube 10 stands at x + 20: the query near it gives the two leaves under the inner node that
  // passes, cube 10 one of them.
  const Vec3d near{VILLAGE_X + 320, ground(VILLAGE_X + 320, VILLAGE_Z) + 0.5, VILLAGE_Z};
  const auto& parts = m_pArray->queryTree(*slot, near, 0.2f);
  ASSERT_EQ(parts.size(), 2);
  EXPECT_TRUE(parts[0]->getNode()->getName() == "~cube_10" || parts[1]->getNode()->getName() == "~cube_10");
}

TEST_F(BlocksWorldTest, AHiddenPartGetsAZeroSphereAndIsNeverReported)
{
  m_pArray->update(0.02);
  const Vec3d at{VILLAGE_X, ground(VILLAGE_X, VILLAGE_Z) + 3, VILLAGE_Z};
  m_pArray->gatherSlots(at, 1.0f);
  ASSERT_TRUE(treesBuilt());
  CBlocksArray::SSlot* slot = gathered(HOUSE);
  ASSERT_NE(slot, nullptr);
  CBlocksArray::refreshSlotSpheres(*slot);
  ASSERT_EQ(slot->m_Spheres.size(), 5);
  EXPECT_GT(slot->m_Spheres[0].r, 0.0f);
  // Walls and roof merge first, the chimney joins them at the root: the leaves under a node that
  // passes are not tested again.
  const auto names = [&] {
    std::vector<std::string> found;
    for (const Collision::CConvexInstance* part : m_pArray->queryTree(*slot, at, 0.5f))
      found.push_back(part->getNode()->getName());
    return found;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"~walls_0", "r#roof_1", "chimney"}));

  // The walls destroyed: the slot, forgotten, shows them hidden when gathered again.
  block(HOUSE).setDamageLevel(0, 1.0f);
  m_pArray->forgetSlot(HOUSE);
  m_pArray->gatherSlots(at, 1.0f);
  slot = gathered(HOUSE);
  ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(slot->m_pObject->getInstance(0)->isCollidable());
  CBlocksArray::refreshSlotSpheres(*slot);
  EXPECT_EQ(slot->m_Spheres[0].r, 0.0f);
  EXPECT_GT(slot->m_Spheres[1].r, 0.0f);
  // The inner node over the walls and the roof is the roof's sphere now.
  EXPECT_EQ(slot->m_Spheres[3].r, slot->m_Spheres[1].r);
  EXPECT_EQ(names(), (std::vector<std::string>{"r#roof_1", "chimney"}));
}
