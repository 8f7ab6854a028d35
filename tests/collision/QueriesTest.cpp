/*
 * Runs the collision queries on unit boxes and compares the results with distances, depths and
 * crossings worked out by hand. The fixture makes each box through the shared animation library
 * and places it with a world matrix; the tests then drive pair tests, swept contacts, segment and
 * sphere queries through its first instance. Pair tests also leave entries in a per-object cache,
 * so several tests check which entry is reused, moved back or recycled. The last two tests need no
 * library objects: they feed point sets directly to the simplex helpers and to the solver, and
 * check the solver against a closed formula for random boxes.
 */
#include "DataFolder.h"
#include "Shapes.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimationLibrary.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "collision/GjkSolver.h"
#include "collision/PairCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace Collision;
using CollisionTest::placedAt;
using Math::Matrix4d;
using Math::Vector3d;
using Math::Vector3f;

namespace
{
// Unit boxes of the bundled data, made through the library as bodies make them.
class CBoxes : public CollisionTest::CDataFolderTest
{
protected:
  // The library is a singleton, so boxes left in it would reach the next test. It is cleared
  // before the base teardown and while m_Prototype, a member of the fixture, still exists.
  void TearDown() override
  {
    CAnimationLibrary::instance().clear();
    CDataFolderTest::TearDown();
  }

  // Local transforms are updated before the world matrix is applied, so the box is ready for
  // queries on return. Tests hold only the raw pointer and never delete it.
  CAnimatedObject* box(double x, double y = 0.0, double z = 0.0)
  {
    CAnimatedObject* object = CAnimationLibrary::instance().createAnimatedObject(nullptr, "collision/box.col", m_Prototype);
    object->updateLocalTransforms();
    object->applyAnimation(placedAt(x, y, z));
    return object;
  }

  static const CConvexInstance& part(const CAnimatedObject* object) { return *object->getInstance(0); }

  // The order of the arguments matters: the contact point lies on a's surface and the normal
  // points from a towards b. Swapping the boxes therefore flips the normal and moves the point to
  // the other box, while the depth stays the same.
  static int collide(const CAnimatedObject* a, const CAnimatedObject* b, Vector3d& point, Vector3f& normal,
                     float& depth)
  {
    return part(a).getNode()->collide(part(a), part(b), point, normal, depth);
  }

  CConvex m_Prototype;
};
} // namespace

TEST_F(CBoxes, PairTestsAgainstTheSkin)
{
  // The expected depths follow from a contact skin of 0.05: a gap of 0.03 leaves 0.05 - 0.03 =
  // 0.02, an overlap of 0.1 gives 0.05 + 0.1 = 0.15, and a gap of 0.06 is beyond the skin, so
  // there is no contact.
  struct SCase
  {
    const char* name;
    double x;
    int result;
    float depth;
  };
  // Gap 0.03 and 0.06, touching with 0.1 overlap (EPA), and 1 m apart.
  const SCase cases[] = {{"0.03 apart", 1.03, 1, 0.02f},
                         {"0.06 apart", 1.06, 0, 0.0f},
                         {"overlapping by 0.1", 0.9, 1, 0.15f},
                         {"1 m apart", 2.0, 0, 0.0f}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Fresh boxes for each case bring their own pair caches, so no case starts from a simplex left
    // by the one before.
    CAnimatedObject* first = box(0.0);
    CAnimatedObject* second = box(c.x);
    Vector3d point{};
    Vector3f normal{};
    float depth = 0.0f;
    ASSERT_EQ(collide(first, second, point, normal, depth), c.result);
    if (!c.result)
      continue;
    EXPECT_NEAR(depth, c.depth, 1e-4f);
    EXPECT_NEAR(normal.x, 1.0f, 1e-5f);
    EXPECT_NEAR(normal.y, 0.0f, 1e-5f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-5f);
    EXPECT_NEAR(point.x, 0.5, 1e-4); // on the first box's +X face
    // The facing sides are parallel, so many points are equally close. Only x is determined; y and
    // z merely have to stay on the face.
    EXPECT_LE(std::fabs(point.y), 0.5 + 1e-6);
    EXPECT_LE(std::fabs(point.z), 0.5 + 1e-6);
  }
}

TEST_F(CBoxes, ReversedPairFindsTheSameCacheEntry)
{
  CAnimatedObject* first = box(0.0);
  CAnimatedObject* second = box(1.03);
  // The cache kept by whichever object the pair test picks, whatever the allocation order.
  CAnimatedObject* keeper = std::less<CAnimatedObject*>()(first, second) ? first : second;
  // std::less gives a total order even for pointers to unrelated objects, which the built-in <
  // does not promise.
  CPairCache& cache = keeper->getPairCache();
  EXPECT_EQ(cache.getEntryAt(0), -1);

  Vector3d point;
  Vector3f normal;
  float depth;
  ASSERT_EQ(collide(first, second, point, normal, depth), 1);
  // getEntryAt maps a recency position to an entry index, with 0 the most recently used and -1 an
  // empty position. The index stays with the pair while its position changes, which is what lets
  // the test recognise the entry later.
  int entry = cache.getEntryAt(0);
  ASSERT_GE(entry, 0);
  EXPECT_GT(cache.getEntry(entry).m_Simplex.m_Count, 0);

  // Another pair on the same cache moves the first one back.
  CAnimatedObject* third = box(5.0);
  // Asks the keeper's cache directly. Going through collide could pick the third box's cache
  // instead, depending on the addresses, and leave this one untouched.
  cache.distance(part(keeper), part(third), point, normal);
  EXPECT_NE(cache.getEntryAt(0), entry);

  // With the arguments swapped, the same entry must come back to the front, yet the result has to
  // be turned round for the caller: the point is now at 1.03 - 0.5 = 0.53 and the normal is -X.
  ASSERT_EQ(collide(second, first, point, normal, depth), 1);
  EXPECT_EQ(cache.getEntryAt(0), entry);
  EXPECT_NEAR(depth, 0.02f, 1e-4f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
  EXPECT_NEAR(point.x, 0.53, 1e-4); // on the second box's −X face
  EXPECT_EQ(cache.getEntry(entry).m_Serials[0], std::min(part(first).getSerial(), part(second).getSerial()));
}

TEST_F(CBoxes, ThirtyThirdPairRecyclesTheLeastRecentlyUsed)
{
  // The hub takes part in each pair, so all 33 queries land in its one cache and the last has to
  // push out the first.
  CAnimatedObject* hub = box(0.0);
  CPairCache& cache = hub->getPairCache();
  std::vector<CAnimatedObject*> others;
  Vector3d point;
  Vector3f normal;
  for (int i = 0; i < 33; ++i)
  {
    others.push_back(box(3.0 + i));
    cache.distance(part(hub), part(others.back()), point, normal);
  }
  // Looks for the pair in one order only, the hub as the low side. It must run on a full cache,
  // because an empty position yields -1, which is no valid entry index.
  auto holds = [&cache](const CConvexInstance& a, const CConvexInstance& b) {
    for (int i = 0; i < CPairCache::SIZE; ++i)
    {
      const SPairCacheEntry& entry = cache.getEntry(cache.getEntryAt(i));
      if (entry.m_pLow == &a && entry.m_pHigh == &b)
        return true;
    }
    return false;
  };
  EXPECT_FALSE(holds(part(hub), part(others[0])));
  EXPECT_TRUE(holds(part(hub), part(others[1])));
  EXPECT_TRUE(holds(part(hub), part(others[32])));
  EXPECT_EQ(cache.getEntry(cache.getEntryAt(0)).m_pHigh, &part(others[32]));

  // Renewed serials no longer match: the pair takes a fresh entry.
  others[32]->resetInstanceCaches();
  cache.distance(part(hub), part(others[32]), point, normal);
  EXPECT_EQ(cache.getEntry(cache.getEntryAt(0)).m_Serials[1], part(others[32]).getSerial());
  // The fresh entry needed room too, so the next oldest pair, still present a moment ago, has been
  // recycled.
  EXPECT_FALSE(holds(part(hub), part(others[1])));
}

TEST_F(CBoxes, FastOwnersUseSweptPointsAndTheMotionNormal)
{
  // The moving box spans y from 0.6 to 1.6, a gap of 0.1 that is beyond the skin. Moved down by
  // 0.5 its underside reaches 0.1, which is 0.4 below the still box's top at 0.5.
  CAnimatedObject* still = box(0.0);
  CAnimatedObject* fast = box(0.0, 1.1);
  Vector3f down{0.0f, -0.5f, 0.0f};
  fast->updateReferencePoint(&down, false);
  Vector3d point;
  Vector3f normal;
  float depth;
  // The sweep reaches 0.4 into the still box; the normal is the negated unit motion of owner 2.
  ASSERT_EQ(collide(still, fast, point, normal, depth), 1);
  EXPECT_EQ(normal.y, 1.0f);
  EXPECT_NEAR(depth, 0.05f + 0.4f, 1e-4f);
  // Owner 1 moving: its own unit motion.
  ASSERT_EQ(collide(fast, still, point, normal, depth), 1);
  EXPECT_EQ(normal.y, -1.0f);

  // A part hidden during the sweep has no swept points once shown: no contact, nothing read.
  CAnimatedObject* late = box(0.0, 1.1);
  // Argument 3 at 1 hides the part and at 0 shows it again; the sweep is updated in between, while
  // it is hidden.
  late->getInstance(0)->setAnimationArgument(3, 1.0f);
  late->updateReferencePoint(&down, true);
  late->getInstance(0)->setAnimationArgument(3, 0.0f);
  late->applyAnimation(placedAt(0.0, 1.1, 0.0));
  // Rules out that the missing contact below comes from a part that is still hidden.
  ASSERT_TRUE(part(late).isCollidable());
  EXPECT_TRUE(part(late).getSweptPoints().empty());
  EXPECT_EQ(collide(still, late, point, normal, depth), 0);
}

TEST_F(CBoxes, SegmentCrossings)
{
  CAnimatedObject* object = box(0.0);
  const CConvexInstance& instance = part(object);
  Vector3d points[2];
  Vector3d normals[2];
  // The segments run at y 0.1 and z 0.2, off the face diagonals, so each crossing falls inside a
  // single triangle. Crossings on shared edges are the subject of the next test.
  struct SCase
  {
    Vector3d start, end;
    std::int8_t side;
    int count;
    double firstX;
  };
  const SCase cases[] = {
      {{-2, 0.1, 0.2}, {2, 0.1, 0.2}, 0, 2, -0.5},    // through: entry and exit
      {{-2, 0.1, 0.2}, {2, 0.1, 0.2}, 1, 1, -0.5},    // entries only
      {{-2, 0.1, 0.2}, {2, 0.1, 0.2}, -1, 1, 0.5},    // exits only
      {{0.5, 0.1, 0.2}, {2, 0.1, 0.2}, 0, 0, 0.0},    // starts on a face, pointing out
      {{0.5, 0.1, 0.2}, {2, 0.1, 0.2}, -1, 0, 0.0},
      {{0.5, 0.1, 0.2}, {-2, 0.1, 0.2}, 0, 2, -0.5},  // starts on a face, pointing in
      {{-2, 3, 0}, {2, 3, 0}, 0, 0, 0.0},             // misses
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "side " << int(c.side) << " from " << c.start.x);
    int count = instance.intersectSegment(c.start, c.end, points, normals, 2, c.side);
    ASSERT_EQ(count, c.count);
    if (count)
    {
      // The first point is not necessarily the nearest to the start: the segment from x = 0.5 to
      // -2 enters at 0.5, yet the crossing at -0.5 is expected first.
      EXPECT_DOUBLE_EQ(points[0].x, c.firstX);
      EXPECT_DOUBLE_EQ(std::fabs(normals[0].x), 1.0);
    }
  }
  // Null output arrays are accepted when only the count matters, and the limit of 1 caps the count
  // although the segment crosses two faces.
  EXPECT_EQ(instance.intersectSegment({-2, 0.1, 0.2}, {2, 0.1, 0.2}, nullptr, nullptr, 1, 0), 1);
}

TEST_F(CBoxes, SegmentsThroughEdgesAndCornersCrossEachFaceOnce)
{
  CAnimatedObject* object = box(0.0);
  const CConvexInstance& instance = part(object);
  // A point on a diagonal, edge or corner belongs to several triangles at once but must count as
  // one crossing. The one-sided cases expect 1 with room for 2, so a doubled hit shows up in the
  // count.
  struct SCase
  {
    const char* name;
    Vector3d start, end;
    std::int8_t side;
    std::vector<Vector3d> crossings; // from the start on
  };
  const SCase cases[] = {
      {"through the diagonals of the X faces", {-2, 0, 0}, {2, 0, 0}, 0, {{-0.5, 0, 0}, {0.5, 0, 0}}},
      {"through the diagonals of the Y faces", {0.2, 2, 0.2}, {0.2, -2, 0.2}, 0, {{0.2, 0.5, 0.2}, {0.2, -0.5, 0.2}}},
      {"through two corners", {-1, -1, -1}, {1, 1, 1}, 0, {{-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}}},
      {"through two edges", {-1, -1, 0}, {1, 1, 0}, 0, {{-0.5, -0.5, 0}, {0.5, 0.5, 0}}},
      {"starting on a diagonal, pointing in", {-0.5, 0, 0}, {2, 0, 0}, 0, {{-0.5, 0, 0}, {0.5, 0, 0}}},
      {"starting on a corner, pointing in", {-0.5, -0.5, -0.5}, {1, 1, 1}, 0, {{-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}}},
      {"starting on a diagonal, pointing out", {0.5, 0, 0}, {2, 0, 0}, 0, {}},
      {"diagonal entries only", {-2, 0, 0}, {2, 0, 0}, 1, {{-0.5, 0, 0}}},
      {"diagonal exits only", {-2, 0, 0}, {2, 0, 0}, -1, {{0.5, 0, 0}}},
      {"corner entries only", {-1, -1, -1}, {1, 1, 1}, 1, {{-0.5, -0.5, -0.5}}},
      {"corner exits only", {-1, -1, -1}, {1, 1, 1}, -1, {{0.5, 0.5, 0.5}}},
      {"ending on a corner", {-1, -1, -1}, {-0.5, -0.5, -0.5}, 0, {{-0.5, -0.5, -0.5}}},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    Vector3d points[2];
    Vector3d normals[2];
    const int count = instance.intersectSegment(c.start, c.end, points, normals, 2, c.side);
    ASSERT_EQ(count, int(c.crossings.size()));
    // Crossings come in no promised order, so they are sorted by distance from the start before
    // being compared.
    if (count == 2 && Math::length(points[1] - c.start) < Math::length(points[0] - c.start))
    {
      std::swap(points[0], points[1]);
      std::swap(normals[0], normals[1]);
    }
    for (int i = 0; i < count; ++i)
    {
      EXPECT_NEAR(points[i].x, c.crossings[std::size_t(i)].x, 1e-12);
      EXPECT_NEAR(points[i].y, c.crossings[std::size_t(i)].y, 1e-12);
      EXPECT_NEAR(points[i].z, c.crossings[std::size_t(i)].z, 1e-12);
      // The normal of a face the crossing lies on.
      const Vector3d& n = normals[i];
      // On an edge or corner the normal of any adjoining face is acceptable. With a box centred at
      // the origin, a point p on the face with outward unit normal n has dot(p, n) = 0.5, for
      // entries and exits alike.
      const Vector3d& p = points[i];
      const Vector3d face = n * 0.5;
      const bool onFace = std::fabs(Math::dot(p, n) - 0.5) < 1e-9 && std::fabs(Math::length(face) - 0.5) < 1e-9;
      EXPECT_TRUE(onFace) << n.x << " " << n.y << " " << n.z;
    }
  }
}

TEST_F(CBoxes, SphereDistances)
{
  CAnimatedObject* object = box(0.0);
  const CConvexInstance& instance = part(object);
  Vector3d closest;
  Vector3f normal;
  // Centre distance 2.0 less the half side 0.5 and the radius 0.5 leaves 1.0. The closest point is
  // on the box, not on the sphere.
  EXPECT_NEAR(instance.sphereDistance({2.0, 0.0, 0.0}, 0.5f, closest, normal), 1.0, 1e-5);
  EXPECT_NEAR(closest.x, 0.5, 1e-5);
  EXPECT_NEAR(normal.x, 1.0f, 1e-5f);

  // Centre inside, 0.2 below the +X face: minus (penetration + radius), normal out of the box.
  double inside = instance.sphereDistance({0.3, 0.0, 0.0}, 0.1f, closest, normal);
  EXPECT_NEAR(inside, -0.3, 1e-4);
  EXPECT_NEAR(normal.x, 1.0f, 1e-4f);
  EXPECT_NEAR(closest.x, 0.5, 1e-4);
}

TEST(GjkHelpers, WeightsSupportAndDeterminant)
{
  Vector3d points[3] = {{1, 0, 0}, {0, 2, 0}, {1, 0, 0}};
  SPointSet set{points, 3};
  double value = 0;
  EXPECT_EQ(supportIndex(set, {-1.0f, 0.0f, 0.0f}, &value), 0); // the first of equal minima
  EXPECT_EQ(value, -1.0);
  // A zero direction makes all products equal, so the first index wins again.
  EXPECT_EQ(supportIndex(set, {0.0f, 0.0f, 0.0f}), 0);
  EXPECT_EQ(determinant3({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1.0);

  float weights[4];
  Vector3f closest;
  const Vector3f segment[2] = {{-1, 1, 0}, {1, 1, 0}};
  EXPECT_NEAR(simplexClosestPoint(segment, 2, weights, closest), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(weights[0], 0.5f);
  const Vector3f beyond[2] = {{1, 1, 0}, {2, 1, 0}};
  // The line comes closest to the origin at x = 0, which needs weights 2 and -1. A negative weight
  // rejects the simplex instead of clamping to its end point.
  EXPECT_EQ(simplexClosestPoint(beyond, 2, weights, closest), 1e10f); // outside the segment
  const Vector3f tetra[4] = {{1, 0, -1}, {-1, 1, -1}, {-1, -1, -1}, {0, 0, 1}};
  // The origin lies inside this tetrahedron, with weights 0.25, 0.125, 0.125 and 0.5. The flat one
  // below has four points in the plane z = 0, hence no volume and no solution.
  EXPECT_TRUE(tetrahedronWeights(tetra, weights));
  EXPECT_NEAR(weights[0] + weights[1] + weights[2] + weights[3], 1.0f, 1e-6f);
  const Vector3f flat[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  EXPECT_FALSE(tetrahedronWeights(flat, weights));
}

TEST(GjkSolver, AxisAlignedBoxesAgreeWithTheirExactDistanceAndDepth)
{
  // Apart: the length of the per-axis gaps; overlapping: the least overlap over the axes.
  std::mt19937 random(20261213);
  // The seed is fixed, but the standard leaves the algorithm of this distribution open, so the
  // boxes can differ between libraries. The checks hold for whatever sizes and offsets are drawn.
  std::uniform_real_distribution<double> size(0.2, 2.0);
  std::uniform_real_distribution<double> offset(-3.0, 3.0);
  SSimplexIds cache;
  int overlaps = 0;
  for (int round = 0; round < 300; ++round)
  {
    Vector3d half[2], centre[2], points[2][8];
    for (int s = 0; s < 2; ++s)
    {
      half[s] = {size(random), size(random), size(random)};
      centre[s] = {offset(random), offset(random), offset(random)};
      for (int i = 0; i < 8; ++i)
        points[s][i] = centre[s] + Vector3d{i & 1 ? half[s].x : -half[s].x, i & 2 ? half[s].y : -half[s].y,
                                            i & 4 ? half[s].z : -half[s].z};
    }
    double gap2 = 0.0, least = 1e9;
    bool apart = false;
    for (int k = 0; k < 3; ++k)
    {
      // Positive when the boxes are separated along this axis, otherwise minus their overlap.
      // Centres 3 apart with half sizes 1 and 1.5 give 0.5.
      double gap = std::fabs(centre[0][k] - centre[1][k]) - half[0][k] - half[1][k];
      if (gap > 0.0)
      {
        apart = true;
        gap2 += gap * gap;
      }
      least = std::min(least, -gap);
    }
    // Overlaps of 0.4, 0.9 and 0.2 give -0.2: the shortest way out is along the axis with the
    // least overlap.
    double expected = apart ? std::sqrt(gap2) : -least;
    overlaps += !apart;
    Vector3f normal;
    Vector3d point;
    Vector3f start = Math::vector3dToVector3f(centre[0] - centre[1]);
    // Cold, then warm from the simplex the first query left.
    cache = SSimplexIds();
    for (int pass = 0; pass < 2; ++pass)
    {
      SCOPED_TRACE(::testing::Message() << "round " << round << " pass " << pass);
      // Here the normal points from the second set to the first and the point lies on the second,
      // the reverse of what the pair test returns.
      float d = CGjkSolver::local().distance({points[0], 8}, {points[1], 8}, start, &cache, normal, point);
      EXPECT_NEAR(d, expected, 0.011);
      EXPECT_NEAR(Math::vectorLength3f(normal), 1.0f, 1e-4f);
      EXPECT_GE(Math::dot(normal, start), -1e-5f); // from B towards A
      for (int k = 0; k < 3; ++k)                  // on B
        EXPECT_LE(std::fabs(point[k] - centre[1][k]), half[1][k] + 1e-4);
    }
  }
  // Makes sure the draw held enough overlapping pairs, as otherwise the penetration side would go
  // almost untested.
  EXPECT_GT(overlaps, 30);
}
