// The forest body: its quadtree, trees that bend and break, rays and bodies among them, and the
// broken trees on channel 27.
#include "ForestWorld.h"
#include "collision/AnimationLibrary.h"
#include "collision/ConvexInstance.h"
#include "collision/forest/ForestBody.h"
#include "collision/terrain/TerrainArray.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/mission/DBForest.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetPacket.h"
#include "simulation/GridDB.h"
#include "tests/collision/terrain/ProbeBody.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace SimulationSystem;
using MissionManagerSpace::SDBTreeRotations;

using ForestWorld::ForestTest;

namespace
{
// Positions are 16-bit counts of 1/32 m, so a coordinate must stay below 1024 m: 900 gives 28800,
// still under 32767. The 480 and 384 are a height of 15 m and a crown of 12 m in the same unit.
SForestTree tree(float x, float z)
{
  return SForestTree{std::int16_t(x * 32), std::int16_t(z * 32), 480, 384, -1};
}
} // namespace

TEST(ForestQuadTree, FiveTreesSplitFourMakeALeaf)
{
  const SForestTree trees[5] = {tree(10, 10), tree(10, 900), tree(900, 900), tree(900, 10), tree(400, 400)};
  CForestQuadTree nodes;
  buildForestQuadTree(trees, 4, 1000, nodes);
  ASSERT_EQ(nodes.size(), 1);
  EXPECT_EQ(nodes[0].m_LeafCount, 4);

  buildForestQuadTree(trees, 5, 1000, nodes);
  // Five trees are one more than a leaf takes, so the 1000 m square is quartered at 500: trees 0
  // and 4, at (10, 10) and (400, 400), share a quadrant and the others stand alone. Four leaves
  // and the root make 5 nodes.
  ASSERT_EQ(nodes.size(), 5);
  const SForestQuadNode& root = nodes[nodes.size() - 1];
  EXPECT_EQ(root.m_LeafCount, 0);
  ASSERT_EQ(root.m_ChildCount, 4);
  // Quadrants (low x, low z), (low x, high z), (high x, high z), (high x, low z); children first.
  EXPECT_EQ(nodes[root.m_Children[0]].m_LeafCount, 2);
  EXPECT_EQ(nodes[root.m_Children[1]].m_Trees[0], 1);
  EXPECT_EQ(nodes[root.m_Children[2]].m_Trees[0], 2);
  EXPECT_EQ(nodes[root.m_Children[3]].m_Trees[0], 3);

  CForestLeafList leaves;
  // The 40 m window around (900, 900) lies wholly in the high-high quadrant. The list receives
  // node indices, not tree indices, so the tree is read through the leaf.
  queryForestQuadTree(nodes, 880, 880, 920, 920, leaves);
  ASSERT_EQ(leaves.size(), 1);
  EXPECT_EQ(nodes[leaves[0]].m_Trees[0], 2);
}

TEST(ForestQuadTree, TreesAtOnePositionStopAtTheSmallestSquare)
{
  std::vector<SForestTree> trees(7, tree(123.5f, 77.25f));
  CForestQuadTree nodes;
  // No split can part trees at one point, so the halving has to end on the size of the square. The
  // one leaf left then takes MAX_LEAF of the seven trees, and the others are in no leaf.
  buildForestQuadTree(trees.data(), int(trees.size()), 250, nodes);
  ASSERT_FALSE(nodes.empty());
  int leaves = 0;
  for (const SForestQuadNode& node : nodes)
    if (node.m_LeafCount)
    {
      ++leaves;
      EXPECT_EQ(node.m_LeafCount, SForestQuadNode::MAX_LEAF);
      EXPECT_LE(node.m_fMaxX - node.m_fMinX, FOREST_MIN_SQUARE);
    }
  EXPECT_EQ(leaves, 1);
}

TEST(ForestTrees, StrengthAndBend)
{
  // Arguments are height and crown width in 1/32 m. Either one alone can bring the strength to 0:
  // the height in 12 by 12 m, the crown in 20 by 10 m.
  EXPECT_NEAR(forestTreeStrength(15 * 32, 12 * 32), 0.1296f, 1e-6f);
  EXPECT_EQ(forestTreeStrength(12 * 32, 12 * 32), 0.0f);
  EXPECT_EQ(forestTreeStrength(20 * 32, 10 * 32), 0.0f);
  EXPECT_FLOAT_EQ(forestTreeStrength(20 * 32, 20 * 32), 1.0f);
  const float theta = 0.7f, phi = 0.3f;
  // Row 1 is the tree's up axis, tilted by phi from the vertical toward the heading theta, which
  // turns from x to z. Here it is about (0.226, 0.955, 0.190); with phi 0 it would be (0, 1, 0).
  const Vec3f up = forestBendMatrix(theta, phi).getRow3(1);
  EXPECT_NEAR(up.x, std::cos(theta) * std::sin(phi), 1e-6f);
  EXPECT_NEAR(up.y, std::cos(phi), 1e-6f);
  EXPECT_NEAR(up.z, std::sin(theta) * std::sin(phi), 1e-6f);
}

TEST_F(ForestTest, BlocksTruncateTowardZero)
{
  // The cell is the position over the 1000 m block size, cast to an integer: -0.5 gives 0 where a
  // floor would give -1, so a strip below zero belongs to block 0. At -1500 the cell is -1, which
  // has no block.
  CForestBody::SBlock* block = m_pForest->findBlock(-0.5, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->m_iX, 0);
  EXPECT_EQ(block->m_iZ, 0);
  EXPECT_EQ(m_pForest->findBlock(-1500, 10), nullptr);
  // A cell outside the forest is an empty block.
  ASSERT_NE(m_pForest->findBlockAt(5, 5), nullptr);
  EXPECT_TRUE(m_pForest->findBlockAt(5, 5)->m_Trees.empty());
  EXPECT_TRUE(m_pForest->findBlockAt(5, 5)->m_QuadTree.empty());
}

TEST_F(ForestTest, InstancesStandOnTheNearestTreesScaled)
{
  Collision::CConvexInstance* part = instanceAt(0);
  ASSERT_NE(part, nullptr);
  // The block's one leaf holds both trees: the far one takes the second instance.
  EXPECT_EQ(m_pForest->getGathered().size(), 2);
  const Vec3d at = foot(0);
  // Centre half the 15 m height above the foot; the radius is that half height.
  EXPECT_NEAR(part->getWorldCentre().y - at.y, 7.5, 1e-4);
  EXPECT_NEAR(part->getWorldCentre().x, at.x, 1e-4);
  EXPECT_FLOAT_EQ(part->getBoundingRadius(false), 7.5f);
  double top = -1e9;
  for (const Vec3d& v : part->getWorldVertices())
    top = std::max(top, v.y);
  EXPECT_NEAR(top - at.y, 15.0, 1e-4);
  ASSERT_EQ(m_pBlock->m_iBindingCount, int(m_pForest->getGathered().size()));
  // Binding i names the tree slot that gathered instance i stands for, nearest tree first. Other
  // tests rely on this when they take the first instance for the tree they gathered around.
  EXPECT_EQ(m_pBlock->m_Bindings[0].m_iSlot, 0);
  EXPECT_EQ(m_pBlock->m_Bindings[1].m_iSlot, 1);
}

TEST_F(ForestTest, ContactCoefficientsFollowHeightAndStrength)
{
  Collision::CConvexInstance* part = instanceAt(0);
  ASSERT_NE(part, nullptr);
  const Vec3d at = foot(0);
  float pair[2] = {};
  // One metre up, the first value is the strength less 1: 0.1296 - 1 = -0.8704.
  m_pForest->getContactCoefficients(part, contactOn(part, at + Vec3d{0, 1, 0}), pair);
  EXPECT_NEAR(pair[0], -0.8704f, 1e-5f);
  EXPECT_EQ(pair[1], 0.0f);
  // The wide crown at its top: 0.1 − 1.099.
  m_pForest->getContactCoefficients(part, contactOn(part, at + Vec3d{0, 15, 0}), pair);
  EXPECT_NEAR(pair[0], -0.999f, 1e-5f);
  m_pForest->getContactCoefficients(part, contactOn(part, at + Vec3d{0, 7.5, 0}), pair);
  EXPECT_NEAR(pair[0], 0.1f, 1e-6f);
  m_pForest->getContactCoefficients(nullptr, contactOn(nullptr, at), pair);
  EXPECT_EQ(pair[0], 0.1f);
  EXPECT_EQ(pair[1], 0.9f);

  // The strongest tree yields nothing and is not pushed.
  Collision::CConvexInstance* strong = instanceAt(1);
  ASSERT_NE(strong, nullptr);
  // Strength 1 gives 1 - 1 = 0 by the same sum.
  m_pForest->getContactCoefficients(strong, contactOn(strong, foot(1) + Vec3d{0, 1, 0}), pair);
  EXPECT_EQ(pair[0], 0.0f);
  EXPECT_TRUE(m_pForest->handleContact(contactOn(strong, foot(1) + Vec3d{0, 1, 0}), 1));
  EXPECT_TRUE(m_pForest->getMovingTrees().empty());
  // The weaker one is.
  part = instanceAt(0);
  // Gathering around tree 1 bound the instances anew, so tree 0 has to be gathered again before
  // its contact. The result is true for both trees; only the map of moving trees tells them apart.
  EXPECT_TRUE(m_pForest->handleContact(contactOn(part, at + Vec3d{0, 1, 0}), 1));
  ASSERT_EQ(m_pForest->getMovingTrees().size(), 1u);
  EXPECT_EQ(m_pForest->getMovingTrees().begin()->first.m_iSlot, 0);
  EXPECT_NEAR(m_pForest->getMovingTrees().begin()->second.m_fInertia, (0.1296f + 1) * 0.2f, 1e-6f);
}

TEST_F(ForestTest, ATreePastThirtyFiveDegreesBreaksAndLeavesTheGathering)
{
  // The tilt is set straight into the rotation word, one degree past the break limit, so a single
  // contact and step are enough instead of a long push.
  rotations()->setAngle(0, SDBTreeRotations::pack(1.0f, 36.0f * float(M_PI) / 180.0f, 0.0f, false));
  Collision::CConvexInstance* part = instanceAt(0);
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(m_pBlock->m_Bindings[0].m_iSlot, 0);
  m_pForest->handleContact(contactOn(part, foot(0) + Vec3d{0, 1, 0}), 1);
  m_pForest->update(0.02);

  ASSERT_EQ(m_pForest->getBrokenTrees().size(), 1u);
  const auto& [key, broken] = *m_pForest->getBrokenTrees().begin();
  EXPECT_EQ(key, (CForestBody::STreeKey{0, 0, 0}));
  // The full turn is spread over 1023 codes: 1 / 6.2832 × 1023 = 162.8, rounded to 163.
  EXPECT_EQ(broken.m_iCode, 163) << "a direction of 1 rad is code 163";
  // The moment of the break travels with it in the packet, and a reader tells from its age whether
  // the tree has already fallen or must still fall.
  EXPECT_FLOAT_EQ(broken.m_fTime, float(m_World.getSimTime()));
  float direction = 0, tilt = 0, sway = 0;
  // The return value is the broken flag of the word; a tree that is merely bent gives false.
  EXPECT_TRUE(SDBTreeRotations::unpack(rotations()->getAngle(0), direction, tilt, sway));

  instanceAt(0);
  ASSERT_EQ(m_pBlock->m_iBindingCount, 1);
  EXPECT_EQ(m_pBlock->m_Bindings[0].m_iSlot, 1);
  EXPECT_EQ(m_pForest->getGathered().size(), 1);
}

TEST_F(ForestTest, ABodyNearTheGroundMeetsTreesAndAboveTwentyFiveMetresNone)
{
  const Vec3d at = foot(0);
  TerrainTest::CProbeBody* low = box(at + Vec3d{0.5, 1.0, 0.0});
  SBodyContact contacts[16];
  const int count = m_pForest->collideWithBody(low, contacts, 16);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i)
  {
    EXPECT_EQ(contacts[i].m_iFlags & CForestBody::FLAG_FOREST, CForestBody::FLAG_FOREST);
    EXPECT_EQ(contacts[i].m_pOther, low);
  }
  TerrainTest::CProbeBody* high = box(at + Vec3d{0.0, 25.5, 0.0});
  EXPECT_EQ(m_pForest->collideWithBody(high, contacts, 16), 0);
}

TEST_F(ForestTest, TheFramesCollisionStepPushesATreeABodyLeansOn)
{
  const Vec3d at = foot(0);
  auto config = std::make_unique<CFGREADER>();
  ASSERT_TRUE(config->LoadFromText("collisionbody = collision/box.col\n", "Box.txt"));
  TerrainTest::CProbeBody body(0x400 * 63 + 1, 0, &m_World);
  ASSERT_TRUE(body.init(config.get(), nullptr));
  body.place(at + Vec3d{0.5, 3.0, 0.0});
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    ASSERT_TRUE(m_World.addObject(&body, true));
  }
  m_World.getGridDB()->insertBody(&body, body.getStateBlock());
  m_World.runCollisions(0.02f);
  ASSERT_FALSE(body.m_Handled.empty());
  for (const SBodyContact& c : body.m_Handled)
  {
    EXPECT_EQ(c.m_pOther, m_pForest);
    EXPECT_EQ(c.m_iFlags & CForestBody::FLAG_FOREST, CForestBody::FLAG_FOREST);
  }
  ASSERT_EQ(m_pForest->getMovingTrees().size(), 1u);
  EXPECT_EQ(m_pForest->getMovingTrees().begin()->first.m_iSlot, 0);
  // The body is a local and the world outlives it, so it must be taken out before the test
  // returns.
  m_World.removeObject(&body);
}

TEST_F(ForestTest, RaysMeetTrunksNearTheGround)
{
  const Vec3d at = foot(0);
  SBodyContact hits[8];
  const int count = m_pForest->intersectRay(at + Vec3d{-60, 2, 0}, at + Vec3d{60, 2, 0}, hits, 8, 0);
  ASSERT_GT(count, 0);
  EXPECT_EQ(hits[0].m_pOther, m_pForest);
  EXPECT_NEAR(hits[0].m_Point.z, at.z, 1.0);
  EXPECT_EQ(m_pForest->intersectRay(at + Vec3d{-60, 200, 0}, at + Vec3d{60, 200, 0}, hits, 8, 0), 0);
  // Even a 5 m sphere round the foot itself gives no contact: the forest does not answer this
  // query.
  EXPECT_EQ(m_pForest->intersectSphere(at, 5.0f, hits, 8), 0);
}

TEST_F(ForestTest, ArmourFadesAboveTheEnergyLossHeight)
{
  const CDamage::energyLossRecord own = m_pForest->getDefaultEnergyLoss();
  const Vec3d at = foot(0);
  SDamageHit hit;
  hit.m_Point[0] = at.x;
  hit.m_Point[1] = at.y + 2.0;
  hit.m_Point[2] = at.z;
  EXPECT_FLOAT_EQ(m_pForest->getArmorFor(hit)->m_fArmor, own.m_fArmor + 0.1f);
  hit.m_Point[1] = at.y + 4.5;
  // Both values scale with a factor that is 1 at 2 m, one half at 4.5 m and 0 at 60 m. The armour
  // has 0.1 added after the scaling, which is what remains high up; the loss has no such addition.
  EXPECT_FLOAT_EQ(m_pForest->getArmorFor(hit)->m_fArmor, 0.5f * own.m_fArmor + 0.1f);
  EXPECT_FLOAT_EQ(m_pForest->getArmorFor(hit)->m_fLoss, 0.5f * own.m_fLoss);
  hit.m_Point[1] = at.y + 60.0;
  EXPECT_FLOAT_EQ(m_pForest->getArmorFor(hit)->m_fArmor, 0.1f);
}

namespace
{
// One broken tree as the packet carries it. The block is sent only when m_Word has BLOCK_CHANGE
// set; without it the entry belongs to the block of the entry before.
struct SEntry
{
  std::uint16_t m_Word;
  std::int16_t m_iBlockX, m_iBlockZ;
  std::int16_t m_iCode;
  float m_fTime;
};

// The count is given apart from the entries, so a test can announce more than the packet holds.
void addEntries(CNetPacket& packet, std::int16_t count, const std::vector<SEntry>& entries)
{
  packet.open();
  packet.add(2, &count);
  for (const SEntry& e : entries)
  {
    packet.add(2, &e.m_Word);
    if (e.m_Word & CForestBody::BLOCK_CHANGE)
    {
      packet.add(2, &e.m_iBlockX);
      packet.add(2, &e.m_iBlockZ);
    }
    packet.add(2, &e.m_iCode);
    packet.add(4, &e.m_fTime);
  }
  packet.close();
}
} // namespace

TEST_F(ForestTest, OldReplicatedBreaksAreFallenAtOnceAndWrittenBackAlike)
{
  // Ten seconds back is longer than a fall lasts, so the trees have to lie down on reading, with
  // no step in between.
  const float old = float(m_World.getSimTime()) - 10.0f;
  CNetPacket packet(SNetPacketHeader{});
  addEntries(packet, 3,
             {{0x4000 | 1, 0, 0, 100, old}, {5, 0, 0, 300, old}, {0x4000 | 2, 1, 0, 7, old}});
  m_pForest->readPlacement(&packet);
  ASSERT_EQ(m_pForest->getBrokenTrees().size(), 3u);
  EXPECT_TRUE(m_pForest->getMovingTrees().empty());
  float direction = 0, tilt = 0, sway = 0;
  EXPECT_TRUE(SDBTreeRotations::unpack(rotations()->getAngle(1), direction, tilt, sway));
  EXPECT_NEAR(tilt, CForestBody::FALLEN_TILT, 2e-3f);
  EXPECT_NEAR(direction, 100 * 2 * M_PI / 1023, 2e-3);

  CNetPacket written(SNetPacketHeader{});
  written.open();
  m_pForest->writePlacement(&written);
  written.close();
  ASSERT_EQ(written.size(), packet.size());
  // Equal bytes need the writer to go through the trees by block and then slot, and to set
  // BLOCK_CHANGE only where the block differs from the entry before. The second entry therefore
  // has no block words, and the sizes are 2 + 12 + 8 + 12 = 34.
  EXPECT_EQ(std::memcmp(written.data(), packet.data(), std::size_t(packet.size())), 0);
  EXPECT_EQ(packet.size(), 2 + (2 + 4 + 2 + 4) + (2 + 2 + 4) + (2 + 4 + 2 + 4));
}

TEST_F(ForestTest, ARecentReplicatedBreakFallsThroughTheStep)
{
  CFGREADER config;
  ASSERT_TRUE(config.LoadFromText("collisionbody = collision/forest_tree.col\n", "Forest.txt"));
  // A second forest on the same world works on the same rotation words, so rotations() shows what
  // the replica writes.
  CForestBody replica(0x400 * 60 + 3, 0, &m_World);
  replica.setNetworkReplica();
  ASSERT_TRUE(replica.init(&config, nullptr));
  CNetPacket packet(SNetPacketHeader{});
  // The count says three; the packet ends after two, and slot 600 lies past the rotation words.
  addEntries(packet, 3, {{0x4000 | 0, 0, 0, 200, float(m_World.getSimTime())}, {600, 0, 0, 1, 0.0f}});
  replica.readPlacement(&packet);
  EXPECT_TRUE(replica.getBrokenTrees().empty()) << "the owner keeps the broken trees";
  ASSERT_EQ(replica.getMovingTrees().size(), 1u);
  EXPECT_TRUE(replica.getMovingTrees().begin()->second.m_bBroken);
  float direction = 0, tilt = 0, sway = 0;
  SDBTreeRotations::unpack(rotations()->getAngle(0), direction, tilt, sway);
  // Reading only starts the fall; the tilt is left to the steps, and the 100 below of 0.02 s make
  // 2 s.
  EXPECT_EQ(tilt, 0.0f);
  for (int i = 0; i < 100; ++i)
    replica.update(0.02);
  EXPECT_TRUE(SDBTreeRotations::unpack(rotations()->getAngle(0), direction, tilt, sway));
  EXPECT_GT(tilt, 0.5f);
  EXPECT_NEAR(direction, 200 * 2 * M_PI / 1023, 2e-2);
  replica.deinit();
}

TEST_F(ForestTest, APushedTreeBendsSpringsBackAndIsForgotten)
{
  Collision::CConvexInstance* part = instanceAt(0);
  ASSERT_NE(part, nullptr);
  SBodyContact push = contactOn(part, foot(0) + Vec3d{0, 3, 0});
  push.m_fDepth = 0.5f;
  float direction = 0, tilt = 0, sway = 0;
  for (int i = 0; i < 10; ++i)
  {
    ASSERT_TRUE(m_pForest->handleContact(push, 1));
    m_pForest->update(0.02);
  }
  EXPECT_FALSE(SDBTreeRotations::unpack(rotations()->getAngle(0), direction, tilt, sway));
  const float bent = tilt;
  EXPECT_GT(bent, 0.01f);
  EXPECT_LT(bent, CForestBody::BREAK_TILT);
  // The spin stays within 2 rad/s.
  EXPECT_LE(Math::length(m_pForest->getMovingTrees().begin()->second.m_Spin), CForestBody::MAX_SPIN + 1e-5f);
  // It swings on, then springs back.
  for (int i = 0; i < 200; ++i)
    m_pForest->update(0.02);
  SDBTreeRotations::unpack(rotations()->getAngle(0), direction, tilt, sway);
  EXPECT_LT(tilt, bent);
  EXPECT_TRUE(m_pForest->getBrokenTrees().empty());
  // The lifetime counts from the last contact, so with the 200 steps above this loop runs well
  // past it, and the entry is dropped though the tree did not break.
  for (int i = 0; i < CForestBody::TREE_LIFETIME; ++i)
    m_pForest->update(0.02);
  EXPECT_TRUE(m_pForest->getMovingTrees().empty()) << "300 updates after the last contact";
}

TEST_F(ForestTest, FastBodiesThroughTreeTopsMakeDebrisAndATearingSound)
{
  const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("kalvex_forest_batch_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string trash = (folder / "trash.txt").string(), tear = (folder / "tear.txt").string();
  std::ofstream(trash) << "class_name = CBatchTrash\n";
  std::ofstream(tear) << "class_name = CBatchTrash\n";
  auto factory = std::make_unique<CBatchFactory>(0x400 * 61 + 1, 0, &m_World);
  m_World.join(factory.get());
  // The forest is given the same script paths below, so the pieces it makes are counted in these
  // two handlers.
  CBatchHandler* debris = factory->findHandlerByScript(trash.c_str());
  CBatchHandler* tearing = factory->findHandlerByScript(tear.c_str());
  ASSERT_NE(debris, nullptr);
  ASSERT_NE(tearing, nullptr);
  CFGREADER config;
  ASSERT_TRUE(config.LoadFromText("collisionbody = collision/forest_tree.col\nBatchTrash = \"" + trash +
                                    "\"\nSoundBatchTrash = \"" + tear + "\"\n",
                                  "Forest.txt"));
  CForestBody forest(0x400 * 62 + 1, 0, &m_World);
  ASSERT_TRUE(forest.init(&config, nullptr));
  const Vec3d at = foot(0);
  forest.syncCollisionShapes(&at, 0.0f, nullptr);
  ASSERT_FALSE(forest.getGathered().empty());
  TerrainTest::CProbeBody* body = box(at + Vec3d{0, 14, 0});
  SBodyContact top = contactOn(forest.getGathered()[0], at + Vec3d{0, 14, 0});
  top.m_pOther = body;
  top.m_OtherVelocity = {15.0f, 0.0f, 0.0f};
  forest.handleContact(top, 1);
  EXPECT_EQ(debris->getObjectCount(), 0) << "15 m/s is not above the limit";
  top.m_OtherVelocity = {20.0f, 0.0f, 0.0f};
  // Ten fast contacts in a row with no step between: the debris stops at MAX_DEBRIS and the sound
  // is made once.
  for (int i = 0; i < 10; ++i)
    forest.handleContact(top, 1);
  EXPECT_EQ(debris->getObjectCount(), CForestBody::MAX_DEBRIS);
  EXPECT_EQ(tearing->getObjectCount(), 1);
  // One update short of the re-arm: a piece of debris is allowed again, but the sound is still
  // held back until the next update.
  for (int i = 0; i < CForestBody::SOUND_REARM - 1; ++i)
    forest.update(0.02);
  forest.handleContact(top, 1);
  EXPECT_EQ(debris->getObjectCount(), CForestBody::MAX_DEBRIS + 1);
  EXPECT_EQ(tearing->getObjectCount(), 1);
  forest.update(0.02);
  forest.handleContact(top, 1);
  EXPECT_EQ(tearing->getObjectCount(), 2) << "re-armed 26 updates after the entry";
  forest.deinit();
  // The factory is a local while the world belongs to the fixture, so it leaves before it is
  // destroyed.
  m_World.leave(factory.get());
  std::filesystem::remove_all(folder);
}
