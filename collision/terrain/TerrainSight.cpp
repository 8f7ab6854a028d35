// The line-of-sight service: queries answer from a table at once, and the worker thread walks the
// height field and the forest canopy along every sight line that was asked again.
#include "collision/terrain/TerrainArray.h"

#include "interfaces/math/3DMath.h"
#include "interfaces/mission/DBForest.h"
#include "interfaces/mission/DBLandscape.h"
#include "platform/WinTime.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Absorbs the rounding of points computed on a cell edge, which may land a hair to either side of
// it.
constexpr double EDGE_SNAP = 1e-4;
constexpr double END_REACHED = 0.01;
constexpr double SURFACE_BAND = 0.01;

// Cell index of p along one axis; a point on an edge belongs to the cell it moves into.
int cellIndex(double p, double direction, double size)
{
  // With size 4, p = 8 moving down gives 2 and then 1; p = 7.99995 moving up gives 1 and then 2.
  // With direction 0 the plain floor stands.
  int index = int(std::floor(p / size));
  if (p - index * size < EDGE_SNAP && direction < 0.0)
    --index;
  else if ((index + 1) * size - p < EDGE_SNAP && direction > 0.0)
    ++index;
  return index;
}

// One grid square with the surface heights at its corners. m_dTop is the highest of them, so a
// piece that stays at or above it cannot pass through either triangle.
struct SCell
{
  int m_iX, m_iZ;
  Vec3d m_Corners[4]; // (x0, z0), (x0, z1), (x1, z1), (x1, z0)
  double m_dTop;

  // The two triangles: (x0, z0), (x0, z1), (x1, z0) and (x0, z1), (x1, z1), (x1, z0).
  void triangle(int which, Vec3d& a, Vec3d& b, Vec3d& c) const
  {
    // Both triangles share the diagonal from (x0, z1) to (x1, z0); rayHitsForest picks its
    // starting triangle by the same split.
    a = which == 0 ? m_Corners[0] : m_Corners[1];
    b = which == 0 ? m_Corners[1] : m_Corners[2];
    c = m_Corners[3];
  }
};

// Walks the grid cells along a–b, calling visit(cell, p, q) with the piece inside each; visit
// answers true to stop with a hit. Stops clear at the end, when the budget is spent, or where the
// line leaves the map.
template <class THeight, class TVisit>
bool walkCells(const Vec3d& a, const Vec3d& b, double size, double sizeX, double sizeZ, const THeight& height,
               const TVisit& visit)
{
  const double length = Math::length(b - a);
  const Vec3d d = length > 0.0 ? (b - a) * (1.0 / length) : b - a;
  // Bounds the loop whatever rounding does to the steps: length 40 over size 4 allows 20 steps
  // after the first cell.
  int budget = 2 * int(length / size + 0.5);
  // Cells are stepped from edge to edge by the distances along the line at which they are left.
  const int stepX = d.x > 0.0 ? 1 : d.x < 0.0 ? -1 : 0;
  const int stepZ = d.z > 0.0 ? 1 : d.z < 0.0 ? -1 : 0;
  const double inverseX = stepX ? 1.0 / d.x : 0.0, inverseZ = stepZ ? 1.0 / d.z : 0.0;
  SCell cell, previous;
  cell.m_iX = cellIndex(a.x, d.x, size);
  cell.m_iZ = cellIndex(a.z, d.z, size);
  // Corners of cell -2 have indices -2 and -1, while a visited cell's corners begin at 0, so the
  // first cell looks up all its heights.
  previous.m_iX = previous.m_iZ = -2; // shares no corner with any cell
  double walked = 0.0;
  Vec3d p = a;
  for (;;)
  {
    if (cell.m_iX < 0 || cell.m_iZ < 0 || cell.m_iX * size >= sizeX || cell.m_iZ * size >= sizeZ)
      return false;
    const double x0 = cell.m_iX * size, z0 = cell.m_iZ * size, x1 = x0 + size, z1 = z0 + size;
    static constexpr int CORNER_X[4] = {0, 0, 1, 1}, CORNER_Z[4] = {0, 1, 1, 0};
    for (int k = 0; k < 4; ++k)
    {
      // Neighbouring cells share two corners: those are taken from the cell before.
      const int gx = cell.m_iX + CORNER_X[k], gz = cell.m_iZ + CORNER_Z[k];
      int from = 0;
      // Matches by grid index and not by position, so a shared corner has the same height in both
      // cells and no second lookup is made.
      while (from < 4 && !(previous.m_iX + CORNER_X[from] == gx && previous.m_iZ + CORNER_Z[from] == gz))
        ++from;
      const double x = CORNER_X[k] ? x1 : x0, z = CORNER_Z[k] ? z1 : z0;
      cell.m_Corners[k] = {x, from < 4 ? previous.m_Corners[from].y : height(gz, gx, x, z), z};
    }
    cell.m_dTop = std::max({cell.m_Corners[0].y, cell.m_Corners[1].y, cell.m_Corners[2].y, cell.m_Corners[3].y});

    // Distance from a at which the line leaves through the x edge: from x = 1 in cell 0 of size 4
    // with d.x = 0.5 it is (4 - 1) / 0.5 = 6. A line that does not move along x uses the full
    // length, so the other axis or the end decides.
    const double exitX = stepX > 0 ? (x1 - a.x) * inverseX : stepX < 0 ? (x0 - a.x) * inverseX : length;
    const double exitZ = stepZ > 0 ? (z1 - a.z) * inverseZ : stepZ < 0 ? (z0 - a.z) * inverseZ : length;
    // Never less than the distance already walked, since an edge-snapped start can put the exit
    // slightly behind it.
    const double exit = std::max(walked, std::min({length, exitX, exitZ}));
    // The last piece ends on b itself, free of the rounding in a + d * exit.
    const Vec3d q = exit >= length ? b : a + d * exit;
    if (visit(cell, p, q))
      return true;
    p = q;
    walked = exit;
    if (length - walked < END_REACHED || budget <= 0)
      return false;
    --budget;
    previous = cell;
    // Both tests hold when the line leaves through a corner, and the walk then steps diagonally.
    if (exitX <= exit)
      cell.m_iX += stepX;
    if (exitZ <= exit)
      cell.m_iZ += stepZ;
  }
}

// Upward unit normal of a triangle.
Vec3d upNormal(const Vec3d& a, const Vec3d& b, const Vec3d& c)
{
  // The flip makes the result independent of the order in which the corners are given.
  Vec3d n = Math::normalized(Math::cross(b - a, c - a));
  return n.y < 0.0 ? -n : n;
}
} // namespace

// A null body counts as age 0. The new ages are recorded even on failure: with 500 recorded and 3
// now, this call fails and clears the answer, and the next compares with 3.
bool CTerrainArray::SOcclusionRequest::checkAges(const CPhysicsBody* lower, const CPhysicsBody* higher)
{
  const std::int32_t ageA = lower ? lower->getUpdateCount() : 0;
  const std::int32_t ageB = higher ? higher->getUpdateCount() : 0;
  const bool valid = ageA >= m_iAgeA && ageB >= m_iAgeB;
  if (!valid)
    m_Blocked = LOS_UNDECIDED;
  m_iAgeA = ageA;
  m_iAgeB = ageB;
  return valid;
}

// Orders the caller's two pointers by unsigned id, so both directions of a pair share one entry:
// ids 7 and 3 give (3, 7, flags). Both must be non-null. Different test flags make separate
// entries.
CTerrainArray::SRequestKey CTerrainArray::requestKey(const CPhysicsBody*& first, const CPhysicsBody*& second,
                                                     std::uint8_t flags)
{
  if (std::uint32_t(second->getId()) < std::uint32_t(first->getId()))
    std::swap(first, second);
  return {std::uint32_t(first->getId()), std::uint32_t(second->getId()), flags};
}

std::uint8_t CTerrainArray::queryVisibility(const CPhysicsBody* first, const CPhysicsBody* second,
                                            const Vec3d& firstPosition, const Vec3d& secondPosition, Vec3d* hitPoint,
                                            std::uint8_t flags)
{
  // With nothing to test or a body missing, the line counts as clear and no request is stored.
  if (!(flags & (LOS_TERRAIN | LOS_FOREST)) || !first || !second)
    return LOS_CLEAR;
  const CPhysicsBody* lower = first;
  const CPhysicsBody* higher = second;
  const SRequestKey key = requestKey(lower, higher, flags);
  // The positions came in the caller's order, so they must be swapped with the bodies to keep
  // m_EndA with the lower id.
  const bool swapped = lower != first;
  std::uint8_t answer = LOS_UNDECIDED;
  {
    std::lock_guard lock(m_Occlusion.m_TableMutex);
    auto [at, created] = m_Occlusion.m_Requests.try_emplace(key);
    SOcclusionRequest& request = at->second;
    if (created)
    {
      request.m_iLowerId = lower->getId();
      request.m_iHigherId = higher->getId();
    }
    // The answer's own ages are compared too, because a pass begun before a body's age fell may
    // store its result afterwards. An answer taken at age 500 is then withheld from a body at age
    // 4.
    if (request.checkAges(lower, higher) && lower->getUpdateCount() >= request.m_iAnswerAgeA &&
        higher->getUpdateCount() >= request.m_iAnswerAgeB)
    {
      answer = request.m_Blocked;
      if (answer == LOS_BLOCKED && hitPoint)
        *hitPoint = request.m_HitPoint;
    }
    // Puts the count ahead of m_iAnswered, which makes the entry pending. The answer returned now
    // comes from an earlier pass and may belong to earlier positions.
    ++request.m_iRequests;
    request.m_EndA = swapped ? secondPosition : firstPosition;
    request.m_EndB = swapped ? firstPosition : secondPosition;
    request.m_Flags = flags;
  }
  {
    std::lock_guard lock(m_Occlusion.m_WakeMutex);
    // Set under the wake mutex, so it cannot slip in between the worker's test of the flag and its
    // sleep. The table lock is already released here.
    m_Occlusion.m_bWork = true;
  }
  m_Occlusion.m_Wake.notify_one();
  return answer;
}

// Reads without asking: it succeeds only if the newest request has been answered, and it places no
// request itself. The caller gets a copy because the entry can change once the lock is gone; its
// ends are in id order, not argument order.
bool CTerrainArray::peekVisibility(const CPhysicsBody* first, const CPhysicsBody* second, SOcclusionRequest& copy,
                                   std::uint8_t flags)
{
  if (!(flags & (LOS_TERRAIN | LOS_FOREST)))
  {
    copy = SOcclusionRequest{};
    copy.m_Blocked = LOS_CLEAR;
    copy.m_Flags = flags;
    return true;
  }
  if (!first || !second)
    return false;
  const SRequestKey key = requestKey(first, second, flags);
  std::lock_guard lock(m_Occlusion.m_TableMutex);
  auto found = m_Occlusion.m_Requests.find(key);
  if (found == m_Occlusion.m_Requests.end() || found->second.m_iRequests != found->second.m_iAnswered)
    return false;
  if (!found->second.checkAges(first, second))
  {
    // The entry goes entirely, so a later query starts from a fresh undecided one.
    m_Occlusion.m_Requests.erase(found);
    return false;
  }
  copy = found->second;
  return true;
}

void CTerrainArray::requestRay(const CPhysicsBody* requester, const Vec3d& start, const Vec3d& end)
{
  if (!requester)
    return;
  // requestKey takes two pointers by reference, so the one body is passed through two variables.
  // The id stands twice in the key, and LOS_RAY keeps it apart from the sight-line entries.
  const CPhysicsBody* self = requester;
  const SRequestKey key = requestKey(self, requester, LOS_TERRAIN | LOS_RAY);
  {
    std::lock_guard lock(m_Occlusion.m_TableMutex);
    SOcclusionRequest& request = m_Occlusion.m_Requests[key];
    request.m_iLowerId = request.m_iHigherId = requester->getId();
    request.checkAges(requester, requester);
    // If an older ray is still being worked on, its result sets m_iAnswered to the older count,
    // for example 1 against 2, so pollRay goes on waiting for the new one.
    ++request.m_iRequests;
    request.m_EndA = start;
    request.m_EndB = end;
    request.m_Flags = LOS_TERRAIN | LOS_RAY;
  }
  {
    std::lock_guard lock(m_Occlusion.m_WakeMutex);
    m_Occlusion.m_bWork = true;
  }
  m_Occlusion.m_Wake.notify_one();
}

bool CTerrainArray::pollRay(const CPhysicsBody* requester, bool& hit, Vec3d& point)
{
  hit = false;
  if (!requester)
    return true;
  const CPhysicsBody* self = requester;
  const SRequestKey key = requestKey(self, requester, LOS_TERRAIN | LOS_RAY);
  std::lock_guard lock(m_Occlusion.m_TableMutex);
  auto found = m_Occlusion.m_Requests.find(key);
  if (found == m_Occlusion.m_Requests.end())
    return true;
  if (found->second.m_iRequests != found->second.m_iAnswered)
    return false;
  hit = found->second.m_Blocked == LOS_BLOCKED;
  if (hit)
    point = found->second.m_HitPoint;
  // Removing the entry makes the answer a one-time handover; without a new request the next poll
  // reports a miss.
  m_Occlusion.m_Requests.erase(found);
  return true;
}

std::size_t CTerrainArray::getRequestCount()
{
  std::lock_guard lock(m_Occlusion.m_TableMutex);
  return m_Occlusion.m_Requests.size();
}

void CTerrainArray::occlusionWorkerLoop(SOcclusionContext* context)
{
  SetCurrentThreadName("TerrainSight");
  for (;;)
  {
    {
      // Only requests make work: without them the thread sleeps.
      std::unique_lock lock(context->m_WakeMutex);
      context->m_Wake.wait(lock, [context] { return context->m_bStop || context->m_bWork; });
      // Stop is tested before work, so requests still pending at shutdown are left unanswered.
      if (context->m_bStop)
        return;
      // Cleared before the pass: a request that arrives while it runs sets the flag again and
      // brings another pass. Cleared afterwards, that wake-up would be lost.
      context->m_bWork = false;
    }
    context->m_pOwner->runOcclusionPass();
  }
}

// Works in three stages: copy the pending requests under the table lock, walk the rays without it,
// then store each result under the lock again. Queries on other threads therefore do not wait for
// the ray walks.
int CTerrainArray::runOcclusionPass()
{
  struct SJob
  {
    SRequestKey m_Key;
    Vec3d m_EndA, m_EndB;
    std::int32_t m_iAgeA, m_iAgeB, m_iRequests;
    std::uint8_t m_Flags;
  };
  // Each passing thread keeps its job storage from pass to pass.
  thread_local std::vector<SJob> jobs;
  jobs.clear();
  {
    std::lock_guard lock(m_Occlusion.m_TableMutex);
    for (auto& [key, request] : m_Occlusion.m_Requests)
      if (request.m_iRequests != request.m_iAnswered)
      {
        // Any backlog shrinks to one outstanding answer: 5 asked and 2 answered becomes 4, still
        // pending until the result stores 5.
        request.m_iAnswered = request.m_iRequests - 1;
        jobs.push_back({key, request.m_EndA, request.m_EndB, request.m_iAgeA, request.m_iAgeB, request.m_iRequests,
                        request.m_Flags});
      }
  }
  for (const SJob& job : jobs)
  {
    Vec3d hit{}, forestHit{};
    std::uint8_t blocker = 0;
    if ((job.m_Flags & LOS_TERRAIN) && rayHitsTerrain(job.m_EndA, job.m_EndB, &hit))
      blocker = 1;
    // The forest replaces a terrain hit only when its point is nearer to end A, so the stored
    // point is the first obstacle seen from there.
    if ((job.m_Flags & LOS_FOREST) && rayHitsForest(job.m_EndA, job.m_EndB, &forestHit) &&
        (blocker == 0 || Math::length(forestHit - job.m_EndA) < Math::length(hit - job.m_EndA)))
    {
      hit = forestHit;
      blocker = 2;
    }
    std::lock_guard lock(m_Occlusion.m_TableMutex);
    auto found = m_Occlusion.m_Requests.find(job.m_Key);
    // The entry may have been erased while the rays were walked; its result is then dropped.
    if (found == m_Occlusion.m_Requests.end())
      continue;
    SOcclusionRequest& request = found->second;
    request.m_Blocker = blocker;
    request.m_Blocked = blocker ? LOS_BLOCKED : LOS_CLEAR;
    request.m_HitPoint = hit;
    // The ages at which the job was taken, not the current ones, so that queryVisibility can tell
    // which state the answer describes.
    request.m_iAnswerAgeA = job.m_iAgeA;
    request.m_iAnswerAgeB = job.m_iAgeB;
    // The count the job was taken at: a pass running beside another stores the same answer twice.
    request.m_iAnswered = job.m_iRequests;
  }
  return int(jobs.size());
}

void CTerrainArray::buildCoarseTops()
{
  const auto& land = *m_pLandscape;
  // Rounded up so that a partial block at the border gets an entry: 20 cells make (20 + 7) / 8 = 3
  // blocks. rayHitsTerrain reads this table without a lock, so it must not be rebuilt during a
  // pass.
  m_iCoarseWidth = (land.getGridWidth() + COARSE_CELLS - 1) / COARSE_CELLS;
  m_iCoarseHeight = (land.getGridHeight() + COARSE_CELLS - 1) / COARSE_CELLS;
  m_CoarseTops.assign(std::size_t(m_iCoarseWidth) * std::size_t(m_iCoarseHeight), 0.0f);
  for (int bz = 0; bz < m_iCoarseHeight; ++bz)
    for (int bx = 0; bx < m_iCoarseWidth; ++bx)
    {
      // The block's cells and their far corners.
      double top = land.getEvalHeight(bz * COARSE_CELLS, bx * COARSE_CELLS);
      // The upper bound is inclusive because a block's last cell reaches the next sample: sample 8
      // counts for blocks 0 and 1. Leaving it out could skip a block whose edge rises into the
      // line.
      for (int zi = bz * COARSE_CELLS; zi <= (bz + 1) * COARSE_CELLS; ++zi)
        for (int xi = bx * COARSE_CELLS; xi <= (bx + 1) * COARSE_CELLS; ++xi)
          top = std::max(top, land.getEvalHeight(zi, xi));
      m_CoarseTops[std::size_t(bz) * std::size_t(m_iCoarseWidth) + std::size_t(bx)] = float(top);
    }
}

// Walks the line twice over, first in blocks of COARSE_CELLS cells and then cell by cell inside
// the blocks that its piece may touch. Cells come in order from a, and the first crossing found
// ends both walks.
bool CTerrainArray::rayHitsTerrain(const Vec3d& a, const Vec3d& b, Vec3d* hit) const
{
  if (!m_pLandscape)
    return false;
  const auto& land = *m_pLandscape;
  const double size = land.getPixelSize(), sizeX = land.getMapSizeXMetric(), sizeZ = land.getMapSizeYMetric();
  auto height = [&](int zi, int xi, double, double) { return land.getEvalHeight(zi, xi); };
  auto visitCell = [&](const SCell& cell, const Vec3d& p, const Vec3d& q) {
    if (!(std::min(p.y, q.y) < cell.m_dTop))
      return false;
    for (int which = 0; which < 2; ++which)
    {
      Vec3d t0, t1, t2, crossing;
      cell.triangle(which, t0, t1, t2);
      if (_3DMath::LineCrossFace(t0, t1, t2, p, q, crossing))
      {
        if (hit)
          *hit = crossing;
        return true;
      }
    }
    return false;
  };
  // Blocks of cells whose highest sample lies below the piece are passed over whole.
  auto noHeight = [](int, int, double, double) { return 0.0; };
  return walkCells(a, b, size * COARSE_CELLS, sizeX, sizeZ, noHeight,
                   [&](const SCell& block, const Vec3d& p, const Vec3d& q) {
                     const bool inside = block.m_iX < m_iCoarseWidth && block.m_iZ < m_iCoarseHeight;
                     const float top = inside ? m_CoarseTops[std::size_t(block.m_iZ) * std::size_t(m_iCoarseWidth) +
                                                             std::size_t(block.m_iX)]
                                              : 0.0f;
                     // A block outside the table is never skipped but walked in full, so a missing
                     // table costs time and not hits.
                     if (inside && !(std::min(p.y, q.y) < double(top)))
                       return false;
                     return walkCells(p, q, size, sizeX, sizeZ, height, visitCell);
                   });
}

double CTerrainArray::getForestTop(double x, double z) const
{
  const double density = m_pForest ? m_pForest->getGlobalForest(x, z) : 0.0;
  double ground = 0.0;
  if (m_pLandscape)
  {
    // On a height-field node the bare ground is the node's sample.
    const double gx = x / m_pLandscape->getPixelSize(), gz = z / m_pLandscape->getPixelSize();
    ground = gx == std::floor(gx) && gz == std::floor(gz) && gx >= 0.0 && gz >= 0.0
               ? m_pLandscape->getEvalHeight(int(gz), int(gx))
               : m_pLandscape->getHeight(x, z, nullptr, 0);
  }
  // Density 0.55 and above gives the full 15 over the ground, 0.5 gives 7.5, 0.45 none, and 0
  // gives 15 * -4.5 = -67.5. Thin forest thus sinks the canopy below the ground, where a line
  // above the ground does not meet it.
  return ground + FOREST_HEIGHT * std::clamp(10.0 * (density - 0.5) + 0.5, -5.0, 1.0);
}

// Adds up the stretches of the line below the canopy surface and blocks once they total
// FOREST_DEPTH. Under the canopy from 10 to 40 and again from 100 on, it is blocked at 120.
bool CTerrainArray::rayHitsForest(const Vec3d& a, const Vec3d& b, Vec3d* hit) const
{
  if (!m_pLandscape || !m_pForest)
    return false;
  const double size = m_pForest->getForestPixelSize();
  const double length = Math::length(b - a);
  const Vec3d d = length > 0.0 ? (b - a) * (1.0 / length) : b - a;
  auto height = [&](int, int, double x, double z) { return getForestTop(x, z); };

  // Inside or outside the canopy at a, from the plane of the canopy triangle under it.
  bool inside = false;
  {
    const int ix = int(std::floor(a.x / size)), iz = int(std::floor(a.z / size));
    const double x0 = ix * size, z0 = iz * size;
    const double u = (a.x - x0) / size, v = (a.z - z0) / size;
    const Vec3d c00{x0, getForestTop(x0, z0), z0}, c01{x0, getForestTop(x0, z0 + size), z0 + size};
    const Vec3d c11{x0 + size, getForestTop(x0 + size, z0 + size), z0 + size};
    const Vec3d c10{x0 + size, getForestTop(x0 + size, z0), z0};
    // u + v = 1 is the diagonal shared by the cell's two triangles; the first lies on the side of
    // (x0, z0).
    const bool first = u + v <= 1.0;
    const Vec3d normal = first ? upNormal(c00, c01, c10) : upNormal(c01, c11, c10);
    const Vec3d& origin = first ? c00 : c11;
    // The plane's height under a.
    const double surface = origin.y - (normal.x * (a.x - origin.x) + normal.z * (a.z - origin.z)) / normal.y;
    // On the surface itself the height cannot decide, so the direction does: a line heading
    // against the upward normal is going in.
    inside = a.y < surface - SURFACE_BAND ||
             (std::fabs(a.y - surface) <= SURFACE_BAND && Math::dot(d, normal) < 0.0);
  }

  double walked = 0.0;
  Vec3d end{};
  auto deepEnough = [&](const Vec3d& at) {
    if (walked < FOREST_DEPTH)
      return false;
    // Steps back by the overshoot: with 56 walked, the hit lies 6 before the given point.
    end = at - d * (walked - FOREST_DEPTH);
    return true;
  };
  const bool blocked = walkCells(
    a, b, size, m_pLandscape->getMapSizeXMetric(), m_pLandscape->getMapSizeYMetric(), height,
    [&](const SCell& cell, const Vec3d& p, const Vec3d& q) {
      Vec3d from = p;
      if (std::min(p.y, q.y) < cell.m_dTop)
        for (int crossings = 0; crossings < 2; ++crossings)
        {
          bool crossed = false;
          for (int which = 0; which < 2 && !crossed; ++which)
          {
            Vec3d t0, t1, t2, crossing;
            cell.triangle(which, t0, t1, t2);
            const double facing = Math::dot(d, upNormal(t0, t1, t2));
            // Entering runs against the upward normal, leaving along it.
            if ((inside ? facing <= 0.0 : facing >= 0.0) || !_3DMath::LineCrossFace(t0, t1, t2, from, q, crossing) ||
                !(Math::length(crossing - from) > 1e-9 || crossings == 0))
              continue;
            if (inside)
            {
              walked += Math::length(crossing - from);
              if (deepEnough(crossing))
                return true;
            }
            // The next search starts at this crossing with the state turned over, so the stretch
            // already counted is not added again.
            from = crossing;
            inside = !inside;
            crossed = true;
          }
          if (!crossed)
            break;
        }
      if (inside)
      {
        // The rest of the piece lies under the canopy and is carried into the next cell's total.
        walked += Math::length(q - from);
        return deepEnough(q);
      }
      return false;
    });
  if (blocked && hit)
    *hit = end;
  return blocked;
}
} // namespace SimulationSystem
