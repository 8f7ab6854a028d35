// The contact cache: which hits it keeps, when it lets them go, and what it hands back.
#include "WorldBodies.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "simulation/ContactCache.h"
#include "simulation/WorldGlobals.h"
#include "tests/collision/Shapes.h"
#include "tests/interfaces/common/TempDir.h"
#include "tests/platform/CrtSeed.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace SimulationSystem;
using CollisionTest::placedAt;
using GridTest::CPlacedBody;

namespace
{
// A unit cube on each of two bodies, A's top face touching B's bottom at y = 0.5.
class ContactCacheFixture : public ::testing::Test
{
protected:
  ContactCacheFixture()
    : m_Path(m_Dir.write("cube.col", "allobjects = 1\n[object 0]\nname = cube\n" + CollisionTest::cubeLines(1) +
                                         "[end]\n"))
    , m_Template(nullptr, m_Prototype, m_Path)
    , m_ShapeA(&m_Template)
    , m_ShapeB(&m_Template)
  {
    m_ShapeA.applyAnimation(placedAt(0, 0, 0));
    m_ShapeB.applyAnimation(placedAt(0, 1, 0));
  }

  // A hit of A against B at x on the touching faces, pressed in by depth.
  SBodyContact hit(double x, float depth = 0.1f, std::int32_t flags = 0, float slip = 0.0f)
  {
    SBodyContact h{};
    h.m_Point[0] = x;
    h.m_Point[1] = 0.5;
    h.m_Normal[1] = 1.0f;
    h.m_fDepth = depth;
    h.m_iFlags = flags;
    h.m_OtherVelocity[0] = slip;
    h.m_pPart = m_ShapeA.getInstance(0);
    h.m_pOtherPart = m_ShapeB.getInstance(0);
    h.m_pOther = &m_B;
    return h;
  }

  // One frame's test of the pair with the given fresh hits; the returned hits are left in m_Hits.
  int test(std::initializer_list<SBodyContact> fresh)
  {
    m_Cache.nextFrame();
    int count = 0;
    for (const SBodyContact& h : fresh)
      m_Hits[count++] = h;
    // The world's generator gives m_iRand to this pair test.
    m_World.getCrtRandom().seed(PlatformTest::seedGiving(m_iRand));
    count = m_Cache.update(&m_A, &m_B, m_Hits, count, COLLISION_HIT_CAPACITY);
    m_Cache.purgeStale();
    return count;
  }

  int cached() const
  {
    const ContactCache::CContacts* contacts = m_Cache.findPair(&m_B, &m_A);
    return contacts ? contacts->size() : -1;
  }

  CTempDir m_Dir;
  std::string m_Path;
  Collision::CConvex m_Prototype;
  Collision::CAnimatedObjectTemplate m_Template;
  Collision::CAnimatedObject m_ShapeA;
  Collision::CAnimatedObject m_ShapeB;
  CSimulationThread m_World{nullptr, false, true};
  CPlacedBody m_A{1, &m_World};
  CPlacedBody m_B{2, &m_World};
  ContactCache m_Cache{m_World.getCrtRandom()};
  int m_iRand = 0;
  SBodyContact* m_Hits = g_CollisionHits;
};
} // namespace

TEST(WorldGlobals, TheHitBufferAndScratchListStartEmpty)
{
  static const SBodyContact zero{};
  for (const SBodyContact& h : g_CollisionHits)
    ASSERT_EQ(std::memcmp(&h, &zero, sizeof(zero)), 0);
  EXPECT_TRUE(g_CollisionStepList.empty());
  EXPECT_EQ(g_CollisionStepList.capacity(), 16);
}

TEST_F(ContactCacheFixture, AFreshHitNearACachedContactIsReplacedByIt)
{
  ASSERT_EQ(test({hit(0.0)}), 1);
  EXPECT_EQ(cached(), 1);
  EXPECT_EQ(m_Hits[0].m_iFlags, SBodyContact::FLAG_CACHED);
  EXPECT_FLOAT_EQ(m_Hits[0].m_fDepth, 0.1f);
  EXPECT_FLOAT_EQ(m_Hits[0].m_Normal[1], 1.0f);
  EXPECT_EQ(m_Hits[0].m_pOther, &m_B);
  EXPECT_EQ(m_Hits[0].m_pPart, m_ShapeA.getInstance(0));

  // 0.03 m away: the fresh hit goes, the cached one at x = 0 comes back; one 0.3 m away stays.
  const std::int32_t fixed = SBodyContact::FLAG_NOT_CACHEABLE;
  ASSERT_EQ(test({hit(0.03, 0.1f, fixed), hit(0.3, 0.1f, fixed)}), 2);
  EXPECT_EQ(m_Hits[0].m_Point[0], 0.3);
  EXPECT_EQ(m_Hits[1].m_iFlags, SBodyContact::FLAG_CACHED);
  EXPECT_NEAR(m_Hits[1].m_Point[0], 0.0, 1e-6);
}

TEST_F(ContactCacheFixture, TheHitIsPickedByTheFifteenBitRandom)
{
  // (count × rand()) / 32768: the last of three, then the middle one.
  m_iRand = 32767;
  test({hit(0.0), hit(0.2), hit(0.4)});
  EXPECT_NEAR((*m_Cache.findPair(&m_A, &m_B))[0].m_Halves[0].m_StoredPoint[0], 0.4, 1e-9);
  m_iRand = 16384;
  test({hit(0.0), hit(-0.3), hit(0.2)});
  ASSERT_EQ(cached(), 2);
  EXPECT_NEAR((*m_Cache.findPair(&m_A, &m_B))[1].m_Halves[0].m_StoredPoint[0], -0.3, 1e-9);
}

TEST_F(ContactCacheFixture, ContactsThatNoLongerHoldAreDropped)
{
  const SBodyContact elsewhere = hit(0.45, 0.1f, SBodyContact::FLAG_NOT_CACHEABLE);
  struct SCase
  {
    const char* what;
    double dx, dy;
    int kept;
  } cases[] = {
    {"resting", 0, 1, 1},
    {"slid 0.05 m, within 0.75 of the depth", 0.05, 1, 1},
    {"slid 0.1 m, beyond 0.75 of the depth", 0.1, 1, 0},
    {"moved 0.25 m apart", 0, 1.25, 0},
    {"moved through", 0, 0.8, 0},
  };
  for (const SCase& c : cases)
  {
    m_ShapeB.applyAnimation(placedAt(0, 1, 0));
    m_Cache.removeBody(&m_A);
    test({hit(0.0)});
    ASSERT_EQ(cached(), 1) << c.what;
    m_ShapeB.applyAnimation(placedAt(c.dx, c.dy, 0));
    test({elsewhere});
    EXPECT_EQ(cached(), c.kept) << c.what;
  }
}

TEST_F(ContactCacheFixture, FastSlipsAndMarkedHitsAreNotCached)
{
  test({hit(0.0, 0.1f, 0, 1.0f)});
  EXPECT_EQ(cached(), 0);
  test({hit(0.0, 0.1f, 0, 0.7f)});
  EXPECT_EQ(cached(), 1);
  test({hit(0.3, 0.1f, SBodyContact::FLAG_CACHED)});
  EXPECT_EQ(cached(), 1);
}

TEST_F(ContactCacheFixture, AtMostFiveContactsPerPair)
{
  for (int i = 0; i < 7; ++i)
    test({hit(-0.45 + 0.15 * i, 0.05f)});
  EXPECT_EQ(cached(), ContactCache::MAX_CONTACTS);
}

TEST_F(ContactCacheFixture, AnUntestedPairStartsEmptyAndARemovedBodyLeavesNoPair)
{
  test({hit(0.0)});
  std::int32_t anchor = (*m_Cache.findPair(&m_A, &m_B))[0].m_Halves[1].m_iAnchor;
  ASSERT_NE(m_ShapeB.getInstance(0)->findAnchor(anchor), nullptr);
  m_Cache.nextFrame();
  m_Cache.purgeStale();
  EXPECT_EQ(cached(), 0);
  EXPECT_EQ(m_Cache.getPairCount(), 1u);
  // The anchors went with the contacts.
  EXPECT_EQ(m_ShapeB.getInstance(0)->findAnchor(anchor), nullptr);

  test({hit(0.0)});
  m_Cache.removeBody(&m_B);
  EXPECT_EQ(m_Cache.getPairCount(), 0u);
  EXPECT_EQ(cached(), -1);
}

// Keyed by its root alone, the pair of an attached body kept a freed address.
TEST_F(ContactCacheFixture, AnAttachedBodyLeavesNoPairEither)
{
  CPlacedBody carrier(3, &m_World);
  SAttachSite site{};
  site.m_iId = 1;
  carrier.insertAttachSite(site);
  ASSERT_TRUE(carrier.attachChild(&m_B, 1));
  ASSERT_EQ(m_B.getRootBody(), &carrier);
  test({hit(0.0)});
  test({hit(0.0)});
  ASSERT_EQ(m_Cache.getPairCount(), 1u);
  m_Cache.removeBody(&m_B);
  EXPECT_EQ(m_Cache.getPairCount(), 0u);
  carrier.detachChild(&m_B);
}
