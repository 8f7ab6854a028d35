/*
 * Answers contact, ray and damage queries for a whole forest with a handful of movable convex
 * shapes. A query point leads to a forest block, found or built in a most-recently-used cache; the
 * block's quadtree yields nearby trees, and the nearest standing ones get the block's instances,
 * scaled and bent to match. Body and ray tests then run against the gathered instances, so
 * gathering must come before either test, and each new gathering replaces the last. Bindings
 * recorded at the same time lead from an instance back to its database slot when a contact needs
 * the tree's strength.
 */
#include "collision/forest/ForestBody.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBForest.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace SimulationSystem
{
using namespace MissionManagerSpace;
using Collision::CConvexInstance;
using Collision::CForestConvexInstance;
using Mat3f = Math::Matrix<3, float>;

namespace
{
// Converts metres to the 1/32 m units of SForestTree; the added 0.5 rounds a non-negative value to
// the nearest unit, so 0.3 m becomes 10.1 and is stored as 10. Sixteen bits hold just under 1024
// m.
std::int16_t toSixteenths(double metres)
{
  return std::int16_t(metres * 32.0 + 0.5);
}

// Candidates of one gathering, nearest first; per thread, so that no two gatherings share them.
struct SCandidate
{
  // Squared horizontal distance in m²; it serves for ordering, so no root is taken.
  double m_dDistance;
  std::int16_t m_iTree;
};
// Both lists are scratch space that each gathering clears before filling; nothing in them may be
// relied on afterwards.
thread_local std::vector<SCandidate> g_Candidates;
thread_local CForestLeafList g_Leaves;
} // namespace

CForestBody::CForestBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBody(gid, typeId, world, GOT_STATICARRAY)
{
  // Collision class 2 and an empty mask: the forest only collides as the other side of a pair,
  // and the collision step asks it, not the other body, for the pair's contacts.
  m_ContactMask = 2;
  m_ControlState = 0;
  m_NoPhysics = 1;
  // Without a world or manager the database pointers stay null: block lookups then return null,
  // groundAt gives 0 and no tree is gathered.
  if (MissionManager* manager = world ? world->getMissionManager() : nullptr)
  {
    m_pForest = manager->getDBForest();
    m_pRoads = manager->getDBRoad();
    m_pLandscape = manager->getDBLandscape();
  }
}

CForestBody::~CForestBody()
{
  releaseInstances();
}

bool CForestBody::init(CFGREADER* config, const SObjectAttr* attr)
{
  // The gathered list and the slot map hold raw pointers into instances the blocks own, so they
  // are emptied before the blocks are thrown away.
  releaseInstances();
  m_Blocks.clear();
  m_Blocks.resize(BLOCK_COUNT);
  m_Order.resize(BLOCK_COUNT);
  for (int i = 0; i < BLOCK_COUNT; ++i)
    m_Order[std::size_t(i)] = std::int16_t(i);
  if (!CStaticBody::init(config, attr))
    return false;
  if (config)
  {
    m_fGradientPower = config->GetVarFloat("GradientPower", 0.1f);
    m_sBatchTrash = config->GetVarString("BatchTrash", "");
    m_sSoundBatchTrash = config->GetVarString("SoundBatchTrash", "");
    m_sSoundBatchBreak = config->GetVarString("SoundBatchBreak", "");
    m_fEnergyLossHeight = config->GetVarFloat("EnergyLossHeight", 3.0f);
  }
  // The lower bound also keeps the divisor in getArmorFor away from zero.
  m_fEnergyLossHeight = std::max(std::min(m_fEnergyLossHeight, 50.0f), 0.1f);
  const Collision::CAnimatedObjectTemplate* shape = m_MainShape ? m_MainShape->getTemplate() : nullptr;
  if (shape && !shape->getNodes().empty())
  {
    m_pTreeNode = shape->getNodes()[0];
    const auto& vertices = m_pTreeNode->getVertices();
    for (std::size_t v = 0; v < vertices.size(); ++v)
    {
      // The first vertex replaces the old bounds instead of being merged with them, so a second
      // init does not inherit the extent of an earlier shape.
      m_fModelLow = v ? std::min(m_fModelLow, vertices[v].y) : vertices[v].y;
      m_fModelHigh = v ? std::max(m_fModelHigh, vertices[v].y) : vertices[v].y;
    }
    const Math::Matrix4d identity = Math::Matrix4d::identity();
    for (int b = 0; b < BLOCK_COUNT; ++b)
      for (int i = 0; i < INSTANCES; ++i)
      {
        // Every cache record owns its four instances for good; rebuilding a record for another
        // block changes its trees but keeps these objects, so the slot map filled here stays
        // valid. Instance 2 of record 3 gets slot 3 * 4 + 2 = 14.
        auto& instance = m_Blocks[std::size_t(b)].m_Instances[std::size_t(i)];
        instance = std::make_unique<CForestConvexInstance>(m_MainShape, m_pTreeNode);
        m_pTreeNode->updateWorldGeometry(identity, *instance);
        m_InstanceSlots[instance.get()] = b * INSTANCES + i;
      }
  }
  m_Armour = getDefaultEnergyLoss();
  return true;
}

// Drops the raw pointers first and the owning ones after, so neither the gathered list nor the
// slot map outlives the instances. Calling it again, or before any block exists, does nothing.
void CForestBody::releaseInstances()
{
  m_Gathered.clear();
  m_InstanceSlots.clear();
  for (SBlock& block : m_Blocks)
    for (auto& instance : block.m_Instances)
      instance.reset();
}

bool CForestBody::deinit()
{
  releaseInstances();
  m_MovingTrees.clear();
  return CStaticBody::deinit();
}

double CForestBody::groundAt(double x, double z) const
{
  return m_pLandscape ? m_pLandscape->getHeight(x, z, nullptr, HEIGHT_QUERY_FLAGS) : 0.0;
}

// Turns world metres into block indices. The range test is written as a negation so that a NaN,
// such as 0 / 0 from a zero block size, also ends in null.
CForestBody::SBlock* CForestBody::findBlock(double x, double z)
{
  if (!m_pForest)
    return nullptr;
  const double size = m_pForest->getBlockSize();
  const double blockX = x / size, blockZ = z / size;
  // Truncation toward zero: −0.5 still lies in block 0. Indices are kept in 16 bits.
  if (!(blockX > -1.0 && blockZ > -1.0 && blockX < 32767.0 && blockZ < 32767.0))
    return nullptr;
  return findBlockAt(int(blockX), int(blockZ));
}

// Least-recently-used lookup over record indices. A hit moves its index to the front; a miss
// rebuilds the record at the back and moves that one. The result points into a reused record, so a
// later lookup may fill it with another block: hold it no longer than the current operation.
CForestBody::SBlock* CForestBody::findBlockAt(int blockX, int blockZ)
{
  if (blockX < 0 || blockZ < 0 || blockX > 32767 || blockZ > 32767 || !m_pForest || m_Order.empty())
    return nullptr;
  auto found = std::find_if(m_Order.begin(), m_Order.end(), [&](std::int16_t index) {
    const SBlock& block = m_Blocks[std::size_t(index)];
    // Unused records carry index −1, which cannot match here because negative requests were turned
    // away above.
    return block.m_iX == blockX && block.m_iZ == blockZ;
  });
  if (found == m_Order.end())
  {
    found = m_Order.end() - 1;
    buildBlock(m_Blocks[std::size_t(*found)], blockX, blockZ);
  }
  // Moves one index to the front and shifts those before it back by one: 5, 2, 9 with a hit on 9
  // becomes 9, 5, 2.
  std::rotate(m_Order.begin(), found, found + 1);
  return &m_Blocks[std::size_t(m_Order.front())];
}

// Refills a record in place. The lists are emptied before the early returns, so a block outside
// the render grid or without a renderer is cached as an empty one and not built again on each
// query.
void CForestBody::buildBlock(SBlock& block, int blockX, int blockZ)
{
  block.m_iX = blockX;
  block.m_iZ = blockZ;
  block.m_iColumn = blockZ;
  // The render grid swaps the axes and runs its rows against world x: with a render height of 64,
  // block x 0 lies in row 63 and block x 63 in row 0.
  block.m_iRow = m_pForest->getRenderHeight() - blockX - 1;
  block.m_fSize = m_pForest->getBlockSize();
  block.m_Trees.clear();
  block.m_iFirstRotatable = 0;
  block.m_iBindingCount = 0;
  block.m_QuadTree.clear();
  if (block.m_iColumn < 0 || block.m_iColumn >= m_pForest->getRenderWidth() || block.m_iRow < 0 ||
      block.m_iRow >= m_pForest->getRenderHeight())
    return;
  const int renderer = m_pForest->getRendererID(block.m_iColumn, block.m_iRow);
  if (renderer < 0)
    return;
  const std::vector<SForestSeed>* seeds = m_pForest->getDescSeeds(renderer);
  if (seeds && (m_pForest->getBlockFlags(block.m_iColumn, block.m_iRow) & 1))
    addSeededTrees(block, *seeds);
  // Splits the list: trees before this index come from seeds and have slot −1, those from it on
  // carry database slots. getTreeStrength searches the second part alone, so the two adding steps
  // must keep this order.
  block.m_iFirstRotatable = std::int16_t(block.m_Trees.size());
  addCachedTrees(block, seeds);
  buildForestQuadTree(block.m_Trees.data(), int(block.m_Trees.size()), block.m_fSize, block.m_QuadTree);
}

void CForestBody::addSeededTrees(SBlock& block, const std::vector<SForestSeed>& seeds)
{
  const float cut = m_pForest->getRoadsCutMul();
  for (const SForestSeed& seed : seeds)
  {
    if (block.m_Trees.size() >= MAX_TREES)
      break;
    const double x = seed.m_fX + double(block.m_fSize) * block.m_iX;
    const double z = seed.m_fZ + double(block.m_fSize) * block.m_iZ;
    // A seed stands where the global mask is at least 0.5 and no road, widened by the cut factor,
    // runs; the tests need world coordinates, while the stored tree keeps its offsets in the
    // block.
    if (m_pForest->getGlobalForestMask(x, z) < 0.5f || (m_pRoads && m_pRoads->isRoadsAt(x, z, cut) != 0))
      continue;
    block.m_Trees.push_back(SForestTree{toSixteenths(seed.m_fX), toSixteenths(seed.m_fZ),
                                        toSixteenths(seed.m_fHeight), toSixteenths(seed.m_fCrown), -1});
  }
}

// Adds the trees that have rotation words. Position comes from the cached tree, already in 1/32 m,
// but size comes from the seed that its own seed's type points to: if seed 7 has type 2, tree 7
// takes its height and crown from seed 2. The limit covers both kinds, so 1000 seeded trees leave
// room for 24 here.
void CForestBody::addCachedTrees(SBlock& block, const std::vector<SForestSeed>* seeds)
{
  const SForestCachedBlock* cached = m_pForest->getCachedBlock(block.m_iColumn, block.m_iRow, true);
  if (!cached || !seeds)
    return;
  for (std::size_t j = 0; j < cached->m_Trees.size() && block.m_Trees.size() < MAX_TREES; ++j)
  {
    // A cached tree past the description's seeds, or one whose seed names a missing type, has no
    // size: it is left out, and the slots of the others stay theirs.
    if (j >= seeds->size() || (*seeds)[j].m_iType < 0 || std::size_t((*seeds)[j].m_iType) >= seeds->size())
      continue;
    const SForestSeed& type = (*seeds)[std::size_t((*seeds)[j].m_iType)];
    // The slot is the index in the cached list and not the place in m_Trees, because it addresses
    // the rotation words. Appending in rising j keeps the slots sorted for the binary search in
    // getTreeStrength.
    block.m_Trees.push_back(SForestTree{cached->m_Trees[j].m_iX, cached->m_Trees[j].m_iZ,
                                        toSixteenths(type.m_fHeight), toSixteenths(type.m_fCrown),
                                        std::int16_t(j)});
  }
}

// Gathers around the point with the fixed GATHER_REACH; the radius and reference arguments are
// ignored. Only the block that holds the point is searched. With no point, tree shape or block the
// gathered list ends up empty, which callers take as no trees.
void CForestBody::syncCollisionShapes(const Vec3d* point, float, const Vec3f*)
{
  if (m_MainShape)
    m_MainShape->setFlags(std::uint32_t(m_UpdateCount));
  m_Gathered.clear();
  SBlock* block = point && m_pTreeNode ? findBlock(point->x, point->z) : nullptr;
  if (!block)
    return;
  block->m_iBindingCount = 0;
  const SDBTreeRotations* rotations = m_pForest->getBlockTreeRot(block->m_iColumn, block->m_iRow, false);
  const double originX = double(block->m_fSize) * block->m_iX, originZ = double(block->m_fSize) * block->m_iZ;
  // The quadtree and tree offsets are measured from the block's corner, so the query box is moved
  // there too.
  const float localX = float(point->x - originX), localZ = float(point->z - originZ);
  g_Leaves.clear();
  queryForestQuadTree(block->m_QuadTree, localX - GATHER_REACH, localZ - GATHER_REACH, localX + GATHER_REACH,
                      localZ + GATHER_REACH, g_Leaves);
  g_Candidates.clear();
  for (std::int16_t leaf : g_Leaves)
  {
    const SForestQuadNode& node = block->m_QuadTree[leaf];
    for (int t = 0; t < node.m_LeafCount && g_Candidates.size() < MAX_TREES; ++t)
    {
      const SForestTree& tree = block->m_Trees[std::size_t(node.m_Trees[t])];
      const double dx = originX + tree.m_iX / 32.0 - point->x, dz = originZ + tree.m_iZ / 32.0 - point->z;
      g_Candidates.push_back(SCandidate{dx * dx + dz * dz, node.m_Trees[t]});
    }
  }
  std::sort(g_Candidates.begin(), g_Candidates.end(),
            [](const SCandidate& a, const SCandidate& b) { return a.m_dDistance < b.m_dDistance; });
  int used = 0;
  for (const SCandidate& candidate : g_Candidates)
  {
    if (used == INSTANCES)
      break;
    const SForestTree& tree = block->m_Trees[std::size_t(candidate.m_iTree)];
    Mat3f bend = Mat3f::identity();
    if (tree.m_iSlot >= 0 && rotations)
    {
      float direction = 0, tilt = 0, sway = 0;
      // A tree for which unpack returns true is passed over without using up an instance, so the
      // next nearest takes its place.
      if (SDBTreeRotations::unpack(rotations->getAngle(tree.m_iSlot), direction, tilt, sway))
        continue;
      bend = forestBendMatrix(direction, tilt);
    }
    // Grows in step with used, so binding i always describes instance i; getContactCoefficients
    // depends on that pairing.
    if (block->m_iBindingCount < INSTANCES)
      block->m_Bindings[block->m_iBindingCount++] =
        SBinding{std::int16_t(block->m_iX), std::int16_t(block->m_iZ), tree.m_iSlot};
    placeTree(*block, tree, used, bend);
    m_Gathered.push_back(block->m_Instances[std::size_t(used)].get());
    ++used;
  }
}

// Shapes one instance into one tree by rewriting its world normals, vertices and centre. Scaling
// and bending happen in model space and the ground point is added last, so the tree bends about
// its foot.
void CForestBody::placeTree(SBlock& block, const SForestTree& tree, int index, const Mat3f& bend)
{
  CForestConvexInstance& instance = *block.m_Instances[std::size_t(index)];
  const double x = double(block.m_fSize) * block.m_iX + tree.m_iX / 32.0;
  const double z = double(block.m_fSize) * block.m_iZ + tree.m_iZ / 32.0;
  const Vec3d base{x, groundAt(x, z), z};
  const float height = float(tree.m_iHeight) / 32.0f;
  const float range = m_fModelHigh - m_fModelLow;
  // Stretches the model to the tree's height: a 10 m tree on a model 5 m tall gives 2. A flat
  // model gives 0 instead of a division by zero.
  const float vertical = range != 0.0f ? height / range : 0.0f;
  // One fifteenth of the crown size in metres: 6 m is stored as 192 and gives 0.4. Crowns of 3 m
  // and less share the floor of 0.2.
  const float crown = std::max(float(tree.m_iCrown) / 480.0f, 0.2f);
  // Near zero a sideways normal would shrink to almost nothing before being normalised, so the
  // normals are then left as they were.
  if (vertical > 0.01f)
  {
    const auto& faces = m_pTreeNode->getFaces();
    auto& normals = instance.treeFaceNormals();
    for (std::size_t f = 0; f < faces.size() && f < normals.size(); ++f)
    {
      const Vec3f& n = faces[f].m_Normal;
      // Normals need the inverse of the vertex scale. For a scale of (crown, vertical, crown) that
      // is proportional to (vertical, crown, vertical), which avoids dividing.
      normals[f] = Math::multiply(Math::normalized(Vec3f{vertical * n.x, crown * n.y, vertical * n.z}), bend);
    }
  }
  const float crownFrom = vertical * (m_fModelLow + m_fModelHigh) * 0.5f;
  const auto& model = m_pTreeNode->getVertices();
  auto& vertices = instance.treeVertices();
  for (std::size_t v = 0; v < model.size() && v < vertices.size(); ++v)
  {
    Vec3f p = model[v];
    if (p.y > crownFrom)
    {
      p.x *= crown;
      p.z *= crown;
    }
    // Scales about the model's lowest point, so the foot stays where it is while the top rises.
    p.y = (p.y - m_fModelLow) * vertical + m_fModelLow;
    vertices[v] = base + Math::convert<double>(Math::multiply(p, bend));
  }
  const Vec3f& centre = m_pTreeNode->getCentre();
  // The centre is put at half the tree's height whatever the model's own centre is; heightFraction
  // relies on this to find the top from the centre.
  instance.setWorldCentre(base + Math::convert<double>(Math::multiply(Vec3f{centre.x, height * 0.5f, centre.z}, bend)));
  instance.renewSerial();
  instance.setRadiusOverride(height * 0.5f);
}

// Undoes the slot formula of init: slot 14 gives record 14 / 4 = 3 and index 14 % 4 = 2. A null or
// foreign part returns null and leaves index untouched.
CForestBody::SBlock* CForestBody::blockOf(const CConvexInstance* part, int& index) const
{
  const auto found = part ? m_InstanceSlots.find(part) : m_InstanceSlots.end();
  if (found == m_InstanceSlots.end())
    return nullptr;
  index = found->second % INSTANCES;
  return const_cast<SBlock*>(&m_Blocks[std::size_t(found->second / INSTANCES)]);
}

std::uint16_t CForestBody::collideWithBody(CPhysicsBody* other, SBodyContact* results, std::uint16_t capacity)
{
  if (!other || !results || capacity == 0 || !other->getMainShape() || other->getUpdateCount() <= 0)
    return 0;
  const Vec3d centre = other->getWorldPointCached(0);
  if (!(centre.y < groundAt(centre.x, centre.z) + TREE_CEILING))
    return 0;
  // Trees are gathered around the body's first shape point, and the other body's shapes are then
  // brought up to date around the same point before parts are paired.
  syncCollisionShapes(&centre, 0.0f, nullptr);
  if (m_Gathered.empty())
    return 0;
  const Vec3f push = getPushAway(*other);
  // The push-away length widens the reach, so trees the body touches only once shifted are still
  // considered.
  const float reach = other->getShapeRadius(0) + Math::length(push);
  other->syncCollisionShapes(&centre, reach, &push);
  const Collision::CAnimatedObject& shape = *other->getMainShape();
  int filled = 0;
  for (CConvexInstance* tree : m_Gathered)
  {
    const float treeRadius = tree->getBoundingRadius(false);
    if (!tree->isCollidable() || !(Math::length(tree->getWorldCentre() - centre) < double(treeRadius + reach)))
      continue;
    for (int j = 0; j < shape.getInstanceCount() && filled < capacity; ++j)
    {
      CConvexInstance& part = *shape.getInstance(j);
      if (!part.isCollidable() ||
          !(Math::length(part.getWorldCentre() - tree->getWorldCentre()) < double(treeRadius + part.getBoundingRadius(true))))
        continue;
      // A failed pair may leave data in the record, but filled does not advance, so the next pair
      // writes over it.
      if (!pairContact(*tree, part, *other, results[filled]))
        continue;
      results[filled++].m_iFlags = FLAG_FOREST;
    }
  }
  return std::uint16_t(filled);
}

// Twice the centre's height above ground counts as the full height. With ground at 100 and the
// centre at 105, a point at 107.5 gives 7.5 * 0.5 / 5 = 0.75. A centre at or below ground gives 0.
double CForestBody::heightFraction(const CConvexInstance& part, const Vec3d& point) const
{
  const Vec3d& centre = part.getWorldCentre();
  const double ground = groundAt(centre.x, centre.z);
  const double span = centre.y - ground;
  return span > 0.0 ? std::clamp((point.y - ground) * 0.5 / span, 0.0, 1.0) : 0.0;
}

void CForestBody::getContactCoefficients(const CConvexInstance* part, const SBodyContact& contact, float* out) const
{
  if (!out)
    return;
  if (!part)
  {
    getContactCoefficients(out);
    return;
  }
  out[1] = 0.0f;
  const double h = heightFraction(*part, contact.m_Point);
  const Vec3d& centre = part->getWorldCentre();
  double half = 0.0;
  // Half the width of the square around the centre that encloses the placed vertices, so scaling
  // and bend both count.
  for (const Vec3d& v : part->getWorldVertices())
    half = std::max({half, std::fabs(v.x - centre.x), std::fabs(v.z - centre.z)});
  if (h >= 0.5)
  {
    // In a wide crown the value falls from 0.1 at the middle to about −1 at the top. With the
    // default power 0.1 it drops early: at fraction 0.75, 0.5 to the power 0.1 is about 0.933,
    // giving roughly −0.93. Narrow crowns keep 0.1.
    out[0] = 2.0 * half > WIDE_CROWN ? 0.1f - std::pow(float(2.0 * h - 1.0), m_fGradientPower) * 1.099f : 0.1f;
    return;
  }
  int index = 0;
  const SBlock* block = blockOf(part, index);
  // Trees without a database slot have no strength to look up and get the fixed value.
  if (!block || index >= block->m_iBindingCount || block->m_Bindings[index].m_iSlot < 0)
  {
    out[0] = 0.1f;
    return;
  }
  const SBinding& binding = block->m_Bindings[index];
  // Shifts the strength down by one, so 0 gives −1 and 1 gives 0. The const_cast is needed because
  // the lookup reorders the block cache and may rebuild a record.
  out[0] = const_cast<CForestBody*>(this)->getTreeStrength(
             STreeKey{binding.m_iBlockX, binding.m_iBlockZ, binding.m_iSlot}) -
           1.0f;
}

float CForestBody::getTreeStrength(const STreeKey& key)
{
  const SBlock* block = findBlockAt(key.m_iBlockX, key.m_iBlockZ);
  if (!block)
    return 0.1f;
  // Rotatable trees follow in slot order; one left out for want of a seed shifts the rest back.
  const auto first = block->m_Trees.begin() + block->m_iFirstRotatable;
  // Starting past the seeded trees keeps the range sorted by slot. Left-out trees make gaps, so
  // the slot found must still be compared; a missing one yields 0.
  const auto found = std::lower_bound(first, block->m_Trees.end(), key.m_iSlot,
                                      [](const SForestTree& tree, std::int16_t slot) { return tree.m_iSlot < slot; });
  if (found != block->m_Trees.end() && found->m_iSlot == key.m_iSlot)
    return forestTreeStrength(found->m_iHeight, found->m_iCrown);
  return 0.0f;
}

// Walks the ray in pieces of TREE_CEILING and gathers at each piece's middle: 60 m becomes 0–25,
// 25–50 and 50–60. The reach of 20 m covers the 12.5 m to either end with some to spare. It stops
// after the first piece with a hit; within it, hits follow the trees' distance from the middle,
// not their order along the ray.
std::uint16_t CForestBody::intersectRay(const Vec3d& start, const Vec3d& end, SBodyContact* results,
                                        std::int16_t capacity, std::int8_t side)
{
  if (!m_MainShape || !m_pTreeNode || !results || capacity <= 0)
    return 0;
  const double length = Math::length(end - start);
  if (!(length > 0.0))
    return 0;
  const Vec3d step = (end - start) / length;
  int filled = 0;
  for (double from = 0.0; from < length && filled == 0; from += TREE_CEILING)
  {
    const Vec3d a = start + step * from;
    const Vec3d b = start + step * std::min(from + TREE_CEILING, length);
    // A piece is skipped only if both ends are at least 25 m above their ground; one low end is
    // enough to test it.
    if (!(a.y - groundAt(a.x, a.z) < TREE_CEILING) && !(b.y - groundAt(b.x, b.z) < TREE_CEILING))
      continue;
    const Vec3d middle = (a + b) * 0.5;
    syncCollisionShapes(&middle, 0.0f, nullptr);
    for (CConvexInstance* tree : m_Gathered)
    {
      if (filled >= capacity)
        break;
      Vec3d points[2];
      Vec3d normals[2];
      // Asks for at most two points per tree and never more than the room left in results.
      const int found = tree->intersectSegment(a, b, points, normals, std::min(2, capacity - filled), side);
      for (int i = 0; i < found; ++i)
      {
        // Resets the caller's record first, so fields not set here hold defaults and not leftovers
        // from earlier use.
        SBodyContact& record = results[filled++];
        record = SBodyContact{};
        record.m_Point = points[i];
        record.m_Normal = Math::convert<float>(normals[i]);
        record.m_pOtherPart = tree;
        record.m_pOther = this;
      }
    }
  }
  return std::uint16_t(filled);
}

// Returns a pointer to a member that the next call overwrites, so the caller must use it before
// asking again.
const CDamage::energyLossRecord* CForestBody::getArmorFor(const SDamageHit& hit)
{
  // Full resistance up to E above the ground, falling to 0.1 at 2E and above.
  const double above = hit.m_Point[1] - groundAt(hit.m_Point[0], hit.m_Point[2]);
  const float e = m_fEnergyLossHeight;
  // With E = 3, a hit 4.5 m up gives 1 − 0.5 = 0.5: half the loss, and half the armour plus 0.1.
  // Hits below ground clamp to 1.
  const float f = 1.0f - std::clamp(float((above - e) / e), 0.0f, 1.0f);
  const energyLossRecord& own = getDefaultEnergyLoss();
  m_Armour = own;
  m_Armour.m_fArmor = f * own.m_fArmor + 0.1f;
  m_Armour.m_fLoss = f * own.m_fLoss;
  return &m_Armour;
}
} // namespace SimulationSystem
