// The terrain body's life, its ground-mesh block cache, the query preparations, hit materials and
// ground images.
#include "collision/terrain/TerrainArray.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/AnimationLibrary.h"
#include "collision/ConvexInstance.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
using Collision::CAnimatedObject;
using Collision::CConvexInstance;
using MissionManagerSpace::SDBGroundMeshDesc;

// A convex's centre at rest in its object's frame.
Vec3f restCentre(const Collision::CConvex& node)
{
  Math::Matrix4f frame;
  node.calcTransform(frame);
  return Math::transformPoint(node.getCentre(), frame);
}

// The sphere of the tree's rule over two spheres: the first's centre when the centres meet.
CTerrainArray::SBlockSphere mergeSpheres(const Vec3f& ci, float ri, const Vec3f& cj, float rj)
{
  // Half of the distance plus both radii: centres 10 apart with radii 2 and 4 give radius 8,
  // centred 6 from the first, which spans both when neither contains the other.
  const Vec3f offset = cj - ci;
  const float d = Math::vectorLength3f(offset);
  const float radius = (d + ri + rj) * 0.5f;
  if (!(d > 0.0f))
    return {ci, radius};
  return {ci + offset * ((radius - ri) / d), radius};
}

// Rows of a quarter-turn about the vertical: sine and cosine of r × 90°.
void quarterTurn(int r, Math::Matrix4d& m)
{
  // Tables keep the quarter turns exact where computed sines would leave rounding residue.
  // Negative r wraps, −1 to 3, and just four elements are written, so the caller passes an
  // identity matrix.
  static const double SIN[4] = {0.0, 1.0, 0.0, -1.0};
  static const double COS[4] = {1.0, 0.0, -1.0, 0.0};
  const int q = ((r % 4) + 4) % 4;
  m.m[0][0] = COS[q];
  m.m[0][2] = -SIN[q];
  m.m[2][0] = SIN[q];
  m.m[2][2] = COS[q];
}

// Walks each block's sphere tree from the root, which is the last node, and adds the parts whose
// whole chain of spheres passes the test. A failed sphere or one with radius 0 drops its subtree,
// so test must accept any sphere that encloses an accepted one.
template <class TTest>
void walkBlocks(const CQuickVector<CTerrainArray::SMeshBlock*, 16>& blocks, std::uint32_t now,
                CQuickVector<CConvexInstance*, 16>& out, const TTest& test)
{
  for (CTerrainArray::SMeshBlock* block : blocks)
  {
    // A listed block counts as in use, so no other region recycles it under the list.
    block->m_LastUse = now;
    if (block->m_Spheres.empty())
      continue;
    const auto& tree = *block->m_pTree;
    auto walk = [&](auto& self, int index) -> void {
      const CTerrainArray::SBlockSphere& sphere = block->m_Spheres[index];
      if (!(sphere.m_fRadius > 0.0f))
        return;
      const Vec3d centre = block->m_Position + Math::convert<double>(sphere.m_Centre);
      if (!test(centre, sphere.m_fRadius))
        return;
      const CTerrainArray::SSphereTreeNode& node = tree[std::size_t(index)];
      // A leaf has m_Right below 0 and keeps its instance as a complement, so instance 3 is stored
      // as −4 and ~ restores it.
      if (node.m_Right < 0)
      {
        out.push_back(block->m_pModel->getInstance(~node.m_Left));
        return;
      }
      self(self, node.m_Left);
      self(self, node.m_Right);
    };
    walk(walk, block->m_Spheres.size() - 1);
  }
}
} // namespace

CTerrainArray::CTerrainArray(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBody(gid, typeId, world, GOT_STATICARRAY)
{
  // A static body: the collision step asks it, not the other body, for the pair's contacts.
  m_NoPhysics = 1;
  // Ground-mesh models are loaded with the body's prototype: their roots stand on the ground.
  delete m_Convex;
  m_Convex = new Collision::CGMeshConvex;
  m_pManager = world ? world->getMissionManager() : nullptr;
  if (m_pManager)
  {
    m_pLandscape = m_pManager->getDBLandscape();
    m_pForest = m_pManager->getDBForest();
  }
  if (m_pLandscape)
    buildCoarseTops();
  m_Occlusion.m_pOwner = this;
  // Started last, since the thread receives the address of m_Occlusion and must find m_pOwner
  // already set.
  m_Occlusion.m_Worker = std::thread(&CTerrainArray::occlusionWorkerLoop, &m_Occlusion);
}

CTerrainArray::~CTerrainArray()
{
  for (std::int32_t id : m_GroundImages)
    if (MissionManagerSpace::MissionObject* image = m_pManager ? m_pManager->getObjectByID(id) : nullptr)
      getWorld()->unregisterStatic(image);
  // The worker is joined before the blocks go; destroying a std::thread that is still joinable
  // would end the program.
  stopWorker();
  releaseBlocks();
}

void CTerrainArray::stopWorker()
{
  {
    // With the flag set under the mutex, a worker that tests it under the same mutex cannot miss
    // the wake-up between its test and its wait. A second call finds nothing to join.
    std::lock_guard lock(m_Occlusion.m_WakeMutex);
    m_Occlusion.m_bStop = true;
  }
  m_Occlusion.m_Wake.notify_all();
  if (m_Occlusion.m_Worker.joinable())
    m_Occlusion.m_Worker.join();
}

// Builds the entries once; later calls find m_Entries filled. Each entry points into the
// landscape's description list, which therefore has to stay in place while the entries live.
bool CTerrainArray::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (m_pLandscape && m_Entries.empty())
    for (const SDBGroundMeshDesc& desc : m_pLandscape->getGroundMeshDesc())
    {
      SGroundMeshEntry& entry = m_Entries.emplace_back();
      entry.m_pDesc = &desc;
      if (desc.getModelName().empty())
        continue;
      CAnimatedObject* model = Collision::CAnimationLibrary::instance().createAnimatedObject(
        getWorld()->getOutliner(), desc.getModelName(), *m_Convex);
      if (!model)
        continue;
      auto block = std::make_unique<SMeshBlock>();
      block->m_pModel = model;
      block->m_pTree = &getSphereTree(*model);
      // This block is not placed yet: it loads the model and its sphere tree ahead of the first
      // query, and acquireMeshBlock can later give it a real key.
      entry.m_Blocks.emplace(WARMUP_KEY, std::move(block));
    }
  return CStaticBody::init(config, attr);
}

// The lists hold raw pointers into the entries' blocks, so they are emptied first. The coverages
// are reset with them, otherwise the next query would take the emptied lists as still covering its
// region.
void CTerrainArray::releaseBlocks()
{
  m_ActiveBlocks.clear();
  m_SegmentBlocks.clear();
  m_ActiveConvexes.clear();
  m_SphereCoverage = m_SegmentCoverage = SCoverage{};
  for (SGroundMeshEntry& entry : m_Entries)
  {
    for (auto& [key, block] : entry.m_Blocks)
      Collision::CAnimationLibrary::instance().releaseObject(block->m_pModel);
    entry.m_Blocks.clear();
  }
}

bool CTerrainArray::deinit()
{
  releaseBlocks();
  return CStaticBody::deinit();
}

// Builds the tree bottom-up by repeatedly joining the two open nodes whose joint sphere is
// smallest. Leaves come first in instance order, then each parent after its children: three
// instances fill 0 to 2, the first join 3, the root 4. Every join scans all open pairs, so the
// cost grows with the cube of the instance count.
CTerrainArray::SSphereTree CTerrainArray::buildSphereTree(const CAnimatedObject& model)
{
  SSphereTree tree;
  std::vector<int> open;
  for (int i = 0; i < model.getInstanceCount(); ++i)
  {
    const Collision::CConvex& node = *model.getInstance(i)->getNode();
    tree.push_back({std::int16_t(~i), -1, restCentre(node), node.getRadius()});
    open.push_back(i);
  }
  while (open.size() > 1)
  {
    std::size_t bestI = 0, bestJ = 1;
    float best = 0.0f;
    for (std::size_t i = 0; i < open.size(); ++i)
      for (std::size_t j = i + 1; j < open.size(); ++j)
      {
        const SSphereTreeNode& a = tree[std::size_t(open[i])];
        const SSphereTreeNode& b = tree[std::size_t(open[j])];
        const float size = Math::vectorLength3f(b.m_Centre - a.m_Centre) + a.m_fRadius + b.m_fRadius;
        if ((i == 0 && j == 1) || size < best)
        {
          best = size;
          bestI = i;
          bestJ = j;
        }
      }
    const SSphereTreeNode& a = tree[std::size_t(open[bestI])];
    const SSphereTreeNode& b = tree[std::size_t(open[bestJ])];
    // Computed before push_back, which may reallocate the vector and leave a and b dangling.
    const SBlockSphere merged = mergeSpheres(a.m_Centre, a.m_fRadius, b.m_Centre, b.m_fRadius);
    tree.push_back({std::int16_t(open[bestI]), std::int16_t(open[bestJ]), merged.m_Centre, merged.m_fRadius});
    // The parent takes over slot bestI; bestJ is the larger index, so erasing it does not shift
    // bestI.
    open[bestI] = int(tree.size() - 1);
    open.erase(open.begin() + std::ptrdiff_t(bestJ));
  }
  return tree;
}

const CTerrainArray::SSphereTree& CTerrainArray::getSphereTree(const CAnimatedObject& model)
{
  // One tree per template: every live object of it lays its nodes out alike.
  auto found = m_SphereTrees.find(model.getTemplate());
  if (found != m_SphereTrees.end())
    return found->second;
  return m_SphereTrees.emplace(model.getTemplate(), buildSphereTree(model)).first->second;
}

// One forward pass is enough because children come before parents. m_Spheres must already have the
// tree's size. Centres are relative to m_Position, so float keeps its precision far from the
// origin; parts that are not collidable leave radius 0, which walkBlocks skips.
void CTerrainArray::SMeshBlock::updateSpheres()
{
  const SSphereTree& tree = *m_pTree;
  for (std::size_t n = 0; n < tree.size(); ++n)
  {
    const SSphereTreeNode& node = tree[n];
    SBlockSphere& sphere = m_Spheres[int(n)];
    if (node.m_Right < 0)
    {
      const CConvexInstance& part = *m_pModel->getInstance(~node.m_Left);
      sphere = SBlockSphere{};
      if (part.isCollidable())
        sphere = {Math::convert<float>(part.getWorldCentre() - m_Position), part.getBoundingRadius(false)};
      continue;
    }
    const SBlockSphere& left = m_Spheres[node.m_Left];
    const SBlockSphere& right = m_Spheres[node.m_Right];
    const bool hasLeft = left.m_fRadius > 0.0f, hasRight = right.m_fRadius > 0.0f;
    if (hasLeft && hasRight)
      sphere = mergeSpheres(left.m_Centre, left.m_fRadius, right.m_Centre, right.m_fRadius);
    else
      sphere = hasLeft ? left : hasRight ? right : SBlockSphere{};
  }
}

// Returns the block for key: a cached one, else the entry's longest idle one placed anew, else a
// new one. Null means the model could not be created.
CTerrainArray::SMeshBlock* CTerrainArray::acquireMeshBlock(std::uint64_t key, SGroundMeshEntry& entry)
{
  const std::uint32_t now = std::uint32_t(m_UpdateCount);
  auto found = entry.m_Blocks.find(key);
  if (found != entry.m_Blocks.end())
  {
    found->second->m_LastUse = now;
    return found->second.get();
  }
  auto oldest = entry.m_Blocks.end();
  for (auto it = entry.m_Blocks.begin(); it != entry.m_Blocks.end(); ++it)
    if (oldest == entry.m_Blocks.end() || it->second->m_LastUse < oldest->second->m_LastUse)
      oldest = it;
  SMeshBlock* block = nullptr;
  // The unsigned difference survives a wrapped counter: last use 4294967290 and now 5 give 11. A
  // block used within RECYCLE_STEPS is kept, as a list may still point to it.
  if (oldest != entry.m_Blocks.end() && now - oldest->second->m_LastUse >= RECYCLE_STEPS)
  {
    auto node = entry.m_Blocks.extract(oldest);
    node.key() = key;
    block = entry.m_Blocks.insert(std::move(node)).position->second.get();
  }
  else
  {
    CAnimatedObject* model = Collision::CAnimationLibrary::instance().createAnimatedObject(
      getWorld() ? getWorld()->getOutliner() : nullptr, entry.m_pDesc->getModelName(), *m_Convex);
    if (!model)
      return nullptr;
    auto created = std::make_unique<SMeshBlock>();
    created->m_pModel = model;
    created->m_pTree = &getSphereTree(*model);
    block = entry.m_Blocks.emplace(key, std::move(created)).first->second.get();
  }
  block->m_LastUse = now;
  placeBlock(*block, key, entry);
  return block;
}

void CTerrainArray::placeBlock(SMeshBlock& block, std::uint64_t key, const SGroundMeshEntry& entry)
{
  const SDBGroundMeshDesc& desc = *entry.m_pDesc;
  // x sits in the low 32 bits of the key and z in the high, as gatherBlocks packs them. Index 3
  // with size 100 centres the block at 350.
  const int ix = int(std::uint32_t(key)), iz = int(std::uint32_t(key >> 32));
  const float size = desc.getBlockSize();
  block.m_Position = {double((float(ix) + 0.5f) * size), 0.0, double((float(iz) + 0.5f) * size)};
  // A static member shared by all blocks, so it has to be set for this description before the
  // model is posed below.
  Collision::CGMeshConvex::terrainAlignment = desc.getTerrainFollowing();
  Math::Matrix4d matrix = Math::Matrix4d::identity();
  if (desc.getRotationSwitch())
    quarterTurn(desc.getRotation(ix, iz), matrix);
  matrix.m[3][0] = block.m_Position.x;
  matrix.m[3][2] = block.m_Position.z;

  block.m_bActive = false;
  CAnimatedObject& model = *block.m_pModel;
  for (int i = 0; i < model.getInstanceCount(); ++i)
  {
    CConvexInstance& part = *model.getInstance(i);
    const Vec3d centre = Math::transformPoint(Math::convert<double>(restCentre(*part.getNode())), matrix);
    const bool masked = desc.isMasked(centre.x, centre.z, part.getNode()->getRadius());
    part.setAnimationArgument(Collision::CCAnim::CHANNEL_VISIBILITY, masked ? 0.0f : 1.0f);
    // One masked part makes the block active. Otherwise the pose is skipped and gatherBlocks
    // leaves the block out.
    block.m_bActive |= masked;
  }
  if (block.m_bActive)
  {
    model.applyAnimation(matrix);
    model.setFlags(std::uint32_t(m_UpdateCount));
  }
  block.m_Spheres.resize(int(block.m_pTree->size()));
  block.updateSpheres();
}

// Lists the active blocks in the square of cells around centre, creating or recycling them as
// needed. With size 100, centre 250 and reach 60 the cells run from 1 to 3; negative indices are
// cut to 0.
void CTerrainArray::gatherBlocks(CQuickVector<SMeshBlock*, 16>& list, const Vec3d& centre, double reach)
{
  list.clear();
  for (SGroundMeshEntry& entry : m_Entries)
  {
    if (entry.m_pDesc->getModelName().empty())
      continue;
    const double size = entry.m_pDesc->getBlockSize();
    const int iz1 = int((centre.z + reach) / size), ix1 = int((centre.x + reach) / size);
    for (int iz = std::max(0, int((centre.z - reach) / size)); iz <= iz1; ++iz)
      for (int ix = std::max(0, int((centre.x - reach) / size)); ix <= ix1; ++ix)
      {
        const double x0 = ix * size, z0 = iz * size, x1 = x0 + size, z1 = z0 + size;
        const auto& desc = *entry.m_pDesc;
        if (desc.isEmptyBlock(x0, z0) && desc.isEmptyBlock(x1, z0) && desc.isEmptyBlock(x1, z1) &&
            desc.isEmptyBlock(x0, z1))
          continue;
        const std::uint64_t key = std::uint64_t(std::uint32_t(ix)) | (std::uint64_t(std::uint32_t(iz)) << 32);
        SMeshBlock* block = acquireMeshBlock(key, entry);
        if (block && block->m_bActive)
          list.push_back(block);
      }
  }
}

// The first caller's thread becomes the owner. The check is an assert, so builds with NDEBUG do
// not make it.
void CTerrainArray::assertQueryThread()
{
  // The block cache, lists and vertex marks are not locked: one thread queries the terrain.
  if (m_QueryThread == std::thread::id())
    m_QueryThread = std::this_thread::get_id();
  assert(m_QueryThread == std::this_thread::get_id());
}

// Fills m_ActiveConvexes with the parts near the sphere; a null point just empties it.
// prepareSegment writes the same list, so each call replaces the other's result.
void CTerrainArray::syncCollisionShapes(const Vec3d* point, float radius, const Vec3f*)
{
  assertQueryThread();
  m_ActiveConvexes.clear();
  if (!point)
    return;
  const Vec3d p = *point;
  // The gathered list serves while the new sphere stays inside the covered one: coverage radius 30
  // and a point 12 off its centre allow radii up to 18 plus COVER_ALLOWANCE.
  const double reach = double(m_SphereCoverage.m_fRadius) - Math::length(p - m_SphereCoverage.m_Centre) +
                       COVER_ALLOWANCE;
  if (!(radius <= reach))
  {
    m_SphereCoverage = {p, float(radius + GATHER_MARGIN)};
    gatherBlocks(m_ActiveBlocks, p, radius + GATHER_MARGIN);
  }
  walkBlocks(m_ActiveBlocks, std::uint32_t(m_UpdateCount), m_ActiveConvexes, [&](const Vec3d& c, float r) {
    return Math::length(c - p) < double(r + radius);
  });
}

// Keeps its own block list and coverage, so alternating with sphere queries does not force a
// gather each time. The gather uses the sphere around the segment's middle; the walk then tests
// the segment itself.
void CTerrainArray::prepareSegment(const Vec3d& a, const Vec3d& b)
{
  assertQueryThread();
  m_ActiveConvexes.clear();
  const Vec3d middle = (a + b) * 0.5;
  const double half = Math::length(b - a) * 0.5;
  const double reach = double(m_SegmentCoverage.m_fRadius) - Math::length(middle - m_SegmentCoverage.m_Centre) +
                       COVER_ALLOWANCE;
  if (!(half <= reach))
  {
    m_SegmentCoverage = {middle, float(half + GATHER_MARGIN)};
    gatherBlocks(m_SegmentBlocks, middle, half + GATHER_MARGIN);
  }
  walkBlocks(m_SegmentBlocks, std::uint32_t(m_UpdateCount), m_ActiveConvexes,
             [&](const Vec3d& c, float r) { return segmentTouchesSphere(a, b, c, r); });
}

int CTerrainArray::getHitMaterial(const Vec3d& point) const
{
  if (!m_pLandscape)
    return MATERIAL_SOFT;
  if (m_pLandscape->isWater(point.x, point.z))
    return MATERIAL_WATER;
  return m_pLandscape->getDBSurface()->getSurfaceRoughness(point.x, point.z, true) > 0.1f ? MATERIAL_ROUGH
                                                                                          : MATERIAL_SOFT;
}

std::int32_t CTerrainArray::getHitMaterial(const Collision::CConvex*, const double point[3])
{
  return getHitMaterial(Vec3d{point[0], point[1], point[2]});
}

void CTerrainArray::addGroundImage(const char* name, const Vec3d& point)
{
  if (!m_pManager || !m_pLandscape || m_pLandscape->isWater(point.x, point.z))
    return;
  // An id that no longer resolves to an object is ignored and does not hold back a new image. The
  // spacing is horizontal; height plays no part.
  for (std::int32_t id : m_GroundImages)
    if (const MissionManagerSpace::MissionObject* image = m_pManager->getObjectByID(id))
    {
      const double dx = image->getPosition()[0] - point.x, dz = image->getPosition()[2] - point.z;
      if (dx * dx + dz * dz < GROUND_IMAGE_SPACING * GROUND_IMAGE_SPACING)
        return;
    }
  // The library's 15-bit generator range.
  const float yaw = float(crtRandom() * 2.0 * std::numbers::pi / 32767.0);
  MissionManagerSpace::MissionObject* image =
    getWorld()->createStaticObject(MissionManagerSpace::MOT_CRATER, name, point.x, point.y, point.z, 0.0f, yaw, 0.0f);
  // A failed creation leaves the kept images as they were.
  if (!image)
    return;
  // The list is in creation order, so the front is the oldest. Its id is erased even when the
  // object is gone, which keeps the count at MAX_GROUND_IMAGES at most.
  if (int(m_GroundImages.size()) == MAX_GROUND_IMAGES)
  {
    if (MissionManagerSpace::MissionObject* oldest = m_pManager->getObjectByID(m_GroundImages.front()))
      getWorld()->unregisterStatic(oldest);
    m_GroundImages.erase(m_GroundImages.begin());
  }
  m_GroundImages.push_back(image->getId());
}
} // namespace SimulationSystem
