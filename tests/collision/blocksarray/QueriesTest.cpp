// Blocks array queries: bodies, segments and spheres against the blocks, and the part a packed
// hit names.
#include "BlocksWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "objects/AttachSite.h"
#include "objects/PackedHit.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

using namespace BlocksTest;

namespace
{
class BlocksQueriesTest : public BlocksWorldTest
{
protected:
  void SetUp() override
  {
    BlocksWorldTest::SetUp();
    m_pArray->update(0.02);
    m_dGround = ground(VILLAGE_X, VILLAGE_Z);
  }

  Vec3d house(double dx, double y, double dz = 0) const { return {VILLAGE_X + dx, m_dGround + y, VILLAGE_Z + dz}; }

  static int withFlag(const SBodyContact* records, int count, std::int32_t flag)
  {
    int found = 0;
    for (int i = 0; i < count; ++i)
      found += records[i].m_iFlags == flag ? 1 : 0;
    return found;
  }

  double m_dGround = 0;
  SBodyContact m_Records[16];
};
} // namespace

TEST_F(BlocksQueriesTest, NothingIsGatheredForAPointSegmentOrABodyHighUp)
{
  EXPECT_EQ(m_pArray->intersectRay(house(0, 3), house(0, 3), m_Records, 16, 0), 0);
  EXPECT_EQ(m_pArray->intersectRay(house(0, 300), house(0, 400), m_Records, 16, 0), 0);
  CProbeBody* high = box(house(0, 300));
  EXPECT_EQ(m_pArray->collideWithBody(high, m_Records, 16), 0);
  EXPECT_EQ(m_pArray->intersectSphere(house(0, 3), 0.0005f, m_Records, 16), 0);
  EXPECT_TRUE(m_pArray->getGathered().empty());
  // A segment from high up that ends at the ground still counts.
  EXPECT_EQ(m_pArray->intersectRay(house(1, 300, 2), house(1, 3, 2), m_Records, 16, 0), 3);
}

TEST_F(BlocksQueriesTest, RaysGiveTwoHitsPerPartAndFlagWeakParts)
{
  // Straight down through the roof (weak) into the walls, off the faces' diagonals; the chimney
  // stands aside.
  const int count = m_pArray->intersectRay(house(1, 20, 2), house(1, 3, 2), m_Records, 16, 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(withFlag(m_Records, count, CBlocksArray::FLAG_WEAK), 2);
  for (int i = 0; i < count; ++i)
  {
    EXPECT_EQ(m_Records[i].m_pOther, m_pArray);
    EXPECT_EQ(m_Records[i].m_fDepth, 0.0f);
    const bool roof = m_Records[i].m_pOtherPart->getNode()->getName() == "r#roof_1";
    EXPECT_EQ(m_Records[i].m_iFlags, roof ? CBlocksArray::FLAG_WEAK : 0);
  }
  EXPECT_EQ(m_pArray->getLastTestedClass(), 0);
  // The damage component gives a weak part the armour named "#", the others theirs.
  CBlocksArray armoured(0x400 * 61 + 1, 0, &m_World);
  CFGREADER config;
  ASSERT_TRUE(config.LoadFromText("energyloss = # 1 5 100 1\nenergyloss = \"\" 1 40 300 1\n"));
  ASSERT_TRUE(armoured.init(&config, nullptr));
  for (int i = 0; i < count; ++i)
  {
    SDamageHit hit;
    hit.m_pPart = m_Records[i].m_pOtherPart->getNode();
    EXPECT_FLOAT_EQ(armoured.getArmorFor(hit)->m_fArmor, m_Records[i].m_iFlags == CBlocksArray::FLAG_WEAK ? 5.0f : 40.0f);
  }
  // Room for one record.
  EXPECT_EQ(m_pArray->intersectRay(house(1, 20, 2), house(1, 3, 2), m_Records, 1, 0), 1);
}

TEST_F(BlocksQueriesTest, RaysThroughDiagonalsAndCornersHitEachFaceOnce)
{
  struct SCase
  {
    const char* name;
    Vec3d start, end; // from the house
    const char* part;
    std::vector<Vec3d> hits; // from the start on
  };
  const SCase cases[] = {
      {"through the diagonals of the walls' ends", {-10, 3, 0}, {10, 3, 0}, "~walls_0", {{-5, 3, 0}, {5, 3, 0}}},
      {"into a corner of the chimney, out of an edge", {2, 10, 1}, {4.5, 7.5, 3.5}, "chimney", {{3, 9, 2}, {4, 8, 3}}},
      {"starting on a diagonal", {-5, 3, 0}, {10, 3, 0}, "~walls_0", {{-5, 3, 0}, {5, 3, 0}}},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Vec3d start = house(c.start.x, c.start.y, c.start.z);
    const int count = m_pArray->intersectRay(start, house(c.end.x, c.end.y, c.end.z), m_Records, 16, 0);
    ASSERT_EQ(count, int(c.hits.size()));
    std::vector<Vec3d> points;
    for (int i = 0; i < count; ++i)
    {
      EXPECT_EQ(m_Records[i].m_pOtherPart->getNode()->getName(), c.part);
      points.push_back(m_Records[i].m_Point);
    }
    std::sort(points.begin(), points.end(),
              [&](const Vec3d& a, const Vec3d& b) { return Math::length(a - start) < Math::length(b - start); });
    for (int i = 0; i < count; ++i)
    {
      const Vec3d expected = house(c.hits[std::size_t(i)].x, c.hits[std::size_t(i)].y, c.hits[std::size_t(i)].z);
      EXPECT_NEAR(points[std::size_t(i)].x, expected.x, 1e-9);
      EXPECT_NEAR(points[std::size_t(i)].y, expected.y, 1e-9);
      EXPECT_NEAR(points[std::size_t(i)].z, expected.z, 1e-9);
    }
  }
}

TEST_F(BlocksQueriesTest, BodyContactsStopAtTheCallersRoom)
{
  // A unit box in the five cubes of one place: five contacts, three fit.
  CProbeBody* body = box({VILLAGE_X + 200, ground(VILLAGE_X + 200, VILLAGE_Z) + 0.8, VILLAGE_Z});
  EXPECT_EQ(m_pArray->collideWithBody(body, m_Records, 3), 3);
  ASSERT_EQ(m_pArray->collideWithBody(body, m_Records, 16), 5);
  for (int i = 0; i < 5; ++i)
  {
    EXPECT_EQ(m_Records[i].m_pOther, body);
    EXPECT_EQ(m_Records[i].m_pOtherPart, body->getMainShape()->getInstance(0));
    EXPECT_EQ(m_Records[i].m_pPart->getOwner()->getOwnerData(), std::uint64_t(ROW));
    EXPECT_GT(m_Records[i].m_fDepth, 0.0f);
  }
  EXPECT_EQ(m_pArray->getLastTestedClass(), body->getContactMask());
  // Neither an array nor a body that has not been updated collides.
  body->setUpdateCount(0);
  EXPECT_EQ(m_pArray->collideWithBody(body, m_Records, 16), 0);
}

TEST_F(BlocksQueriesTest, ChildrensContactsNameTheirParent)
{
  // The carrier stands beside the walls, close enough to be tested; its load is inside them.
  CProbeBody* carrier = box(house(5.6, 3), "collidechildren = true\n");
  CProbeBody* load = box(house(0, 3));
  SAttachSite site;
  site.m_iId = 1;
  carrier->insertAttachSite(site);
  ASSERT_TRUE(carrier->attachChild(load, 1));
  Math::Matrix<4, double> offset = Math::Matrix<4, double>::identity();
  offset.m[3][0] = -5.6;
  load->setLocalMatrix(offset);
  carrier->propagateWorldMatrix(nullptr);

  const int count = m_pArray->collideWithBody(carrier, m_Records, 16);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(m_Records[0].m_pOther, carrier);
  EXPECT_EQ(m_Records[0].m_pOtherPart, nullptr);
  EXPECT_EQ(m_Records[0].m_pPart->getNode()->getName(), "~walls_0");
  EXPECT_EQ(m_pArray->getLastTestedClass(), carrier->getContactMask());
  carrier->detachChild(load);
}

TEST_F(BlocksQueriesTest, SpheresTouchPartsWithANegativeValue)
{
  const int count = m_pArray->intersectSphere(house(3.5, 8, 2.5), 0.3f, m_Records, 16);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(m_Records[0].m_pOtherPart->getNode()->getName(), "chimney");
  EXPECT_LT(m_Records[0].m_fDepth, 0.0f);
  EXPECT_NEAR(m_Records[0].m_Point.x, VILLAGE_X + 3.5, 1e-9);
  EXPECT_NEAR(m_Records[0].m_Point.y, m_dGround + 8, 1e-9);
  EXPECT_NEAR(m_Records[0].m_Point.z, VILLAGE_Z + 2.5, 1e-9);
  EXPECT_EQ(m_Records[0].m_pOther, m_pArray);
  EXPECT_EQ(m_pArray->intersectSphere(house(3.5, 12, 2.5), 0.3f, m_Records, 16), 0);
}

TEST_F(BlocksQueriesTest, ADestroyedHiddenPartGivesNoContactRayOrSphereHit)
{
  CProbeBody* body = box(house(0, 3));
  const auto all = [&] {
    return m_pArray->collideWithBody(body, m_Records, 16) +
           m_pArray->intersectRay(house(-8, 3, 1), house(8, 3, 1), m_Records, 16, 0) +
           m_pArray->intersectSphere(house(0, 3), 1.0f, m_Records, 16);
  };
  EXPECT_EQ(all(), 1 + 2 + 1);
  block(HOUSE).setDamageLevel(0, 0.5f);
  m_pArray->forgetSlot(HOUSE);
  EXPECT_EQ(all(), 0);
}

TEST_F(BlocksQueriesTest, HitPartsOfPackedHits)
{
  SPackedHit hit;
  const Vec3d walls = house(-5, 3);
  for (int k = 0; k < 3; ++k)
    hit.m_Position[k] = float(walls[k]);
  std::int32_t part = 77;
  // No offset, no direction: nothing, the part untouched.
  EXPECT_EQ(m_pArray->findHitPart(hit, part), -1);
  EXPECT_EQ(part, 77);
  hit.m_Velocity[0] = 200;
  EXPECT_EQ(m_pArray->findHitPart(hit, part), HOUSE);
  EXPECT_EQ(part, 0);
  const Vec3d roof = house(0, 7);
  for (int k = 0; k < 3; ++k)
    hit.m_Position[k] = float(roof[k]);
  hit.m_Velocity[0] = 0;
  hit.m_Velocity[1] = -1;
  EXPECT_EQ(m_pArray->findHitPart(hit, part), HOUSE);
  EXPECT_EQ(part, 1);
  // The chimney has no id.
  const Vec3d chimney = house(3.5, 9, 2.5);
  for (int k = 0; k < 3; ++k)
    hit.m_Position[k] = float(chimney[k]);
  EXPECT_EQ(m_pArray->findHitPart(hit, part), HOUSE);
  EXPECT_EQ(part, -1);
  // Open air.
  const Vec3d air = house(20, 3);
  for (int k = 0; k < 3; ++k)
    hit.m_Position[k] = float(air[k]);
  part = 5;
  EXPECT_EQ(m_pArray->findHitPart(hit, part), -1);
  EXPECT_EQ(part, 5);
}

namespace
{
// What a test found, without the array's own part pointers: the block, the part's name, the point,
// normal, depth and flags, sorted.
using SFound = std::tuple<std::uint64_t, std::string, double, double, double, float, float, float, float, int>;

std::vector<SFound> found(const SBodyContact* records, int count, bool rays)
{
  std::vector<SFound> out;
  for (int i = 0; i < count; ++i)
  {
    const SBodyContact& r = records[i];
    const Collision::CConvexInstance* part = rays ? r.m_pOtherPart : r.m_pPart;
    out.emplace_back(part->getOwner()->getOwnerData(), part->getNode()->getName(), r.m_Point.x, r.m_Point.y,
                     r.m_Point.z, r.m_Normal.x, r.m_Normal.y, r.m_Normal.z, r.m_fDepth, r.m_iFlags);
  }
  std::sort(out.begin(), out.end());
  return out;
}
} // namespace

TEST_F(BlocksQueriesTest, TreesFindWhatEveryPartFinds)
{
  auto* reference =
    dynamic_cast<CBlocksArray*>(m_World.createObject("LuaScripts/WorldObjects/BlocksArray.txt", 0, nullptr));
  ASSERT_NE(reference, nullptr);
  reference->getBuilder().stop();
  reference->update(0.02);
  const double manyGround = ground(VILLAGE_X + 300, VILLAGE_Z);
  const auto many = [&](double dx, double y, double dz) {
    return Vec3d{VILLAGE_X + 300 + dx, manyGround + y, VILLAGE_Z + dz};
  };
  std::vector<std::pair<Vec3d, Vec3d>> rays = {
    {house(1, 20, 2), house(1, 3, 2)},
    {house(-8, 3, 1), house(8, 3, 1)},
    // Into the chimney's face just below its top edge, ending inside: the ray barely enters the
    // spheres above the chimney.
    {house(6, 9 - 1e-3, 3 - 1e-3), house(3.9995, 9 - 1e-3, 3 - 1e-3)},
    // Just over the chimney: the spheres pass, no part is hit.
    {house(6, 9 + 1e-3, 3 - 1e-3), house(2, 9 + 1e-3, 3 - 1e-3)},
    // Through the walls' corner.
    {house(-6, 0.5, -3), house(-3, 0.5, -6)},
    // Along the cubes, through them and grazing their top edges.
    {many(-2, 0.5, 0), many(14, 0.5, 0)},
    {many(-2, 1 - 1e-4, 0.5 - 1e-4), many(14, 1 - 1e-4, 0.5 - 1e-4)},
    {many(20.5, 3, -3), many(20.5, -0.5, 3)},
    // Ending just inside the last cube, far from the root's centre.
    {many(99.5, 0.5, 0.3), many(98.4999, 0.5, 0.3)},
  };
  // Across the near cube's outer corner, 2 mm inside it along the diagonal, square to it: the ray
  // dips 2 mm into the root's sphere and still crosses the cube; 2 mm outside, it touches no part.
  const double diagGround = ground(VILLAGE_X + 450, VILLAGE_Z);
  const auto corner = [&](double depth, double along) {
    const double d = depth / std::sqrt(3.0), a = along / std::sqrt(2.0);
    return Vec3d{VILLAGE_X + 450 - 0.5 + d + a, diagGround + d - a, VILLAGE_Z - 0.5 + d};
  };
  rays.push_back({corner(0.002, -0.5), corner(0.002, 0.5)});
  rays.push_back({corner(-0.002, -0.5), corner(-0.002, 0.5)});
  for (int k = 0; k < 12; ++k)
    rays.push_back({many(8 * k - 0.3, 2, -2), many(8 * k + 0.4, 0.2, 1.5)});
  SBodyContact mine[64], theirs[64];
  const auto compare = [&](const char* when) {
    for (const auto& [from, to] : rays)
    {
      const int count = m_pArray->intersectRay(from, to, mine, 64, 0);
      EXPECT_EQ(found(mine, count, true), found(theirs, reference->intersectRay(from, to, theirs, 64, 0), true))
        << when << ": ray from " << from.x << " " << from.y << " " << from.z;
    }
    for (const Vec3d& at : {house(0, 3), many(20, 0.8, 0), many(41, 0.9, 0.6)})
    {
      CProbeBody* body = box(at);
      EXPECT_EQ(found(mine, m_pArray->collideWithBody(body, mine, 64), false),
                found(theirs, reference->collideWithBody(body, theirs, 64), false))
        << when << ": body at " << at.x;
      EXPECT_EQ(found(mine, m_pArray->intersectSphere(at, 0.7f, mine, 64), true),
                found(theirs, reference->intersectSphere(at, 0.7f, theirs, 64), true))
        << when << ": sphere at " << at.x;
    }
  };
  compare("first models");
  ASSERT_TRUE(treesBuilt());
  compare("trees built");
  CBlocksArray::SSlot* slot = gathered(MANY);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->m_iStamp, std::int32_t(slot->m_pObject->getFlags()));
  int hits = 0;
  for (const auto& [from, to] : rays)
    hits += m_pArray->intersectRay(from, to, mine, 64, 0);
  EXPECT_GT(hits, 40);
  EXPECT_EQ(m_pArray->intersectRay(rays[2].first, rays[2].second, mine, 64, 0), 1);
  EXPECT_EQ(m_pArray->intersectRay(rays[9].first, rays[9].second, mine, 64, 0), 2);
  EXPECT_EQ(m_pArray->intersectRay(rays[10].first, rays[10].second, mine, 64, 0), 0);
  // The walls destroyed and hidden in both arrays.
  block(HOUSE).setDamageLevel(0, 1.0f);
  m_pArray->forgetSlot(HOUSE);
  reference->forgetSlot(HOUSE);
  compare("walls hidden");
  EXPECT_EQ(m_pArray->intersectRay(rays[1].first, rays[1].second, mine, 64, 0), 0);
}
