// Which pairs the collision step tests and how a pair's contacts reach its two bodies.
#include "HitWorld.h"

#include "objects/RotationHelpers.h"
#include "simulation/ContactCache.h"
#include "simulation/WorldGlobals.h"

#include <gtest/gtest.h>

#include <functional>

using namespace HitTest;

namespace
{
class CollisionPass : public ::testing::Test
{
protected:
  CHitWorld m_World;
  CCubes m_Cubes;
};

// Two unit cubes, B 0.9 m above A, so that their shapes overlap by 0.1 m.
struct SPairCase
{
  const char* m_Name;
  std::function<void(CHitBody& a, CHitBody& b)> m_Setup;
  bool m_bLinked;
  bool m_bResult;
  // Handled counts; the first body answers first.
  int m_iHandledA;
  int m_iHandledB;
};
} // namespace

TEST_F(CollisionPass, PairRules)
{
  const SPairCase cases[] = {
    {"both out of play", [](CHitBody& a, CHitBody& b) { a.setFlags(false, true, false); b.setFlags(true, false, false); },
     false, false, 0, 0},
    {"one out of play", [](CHitBody& a, CHitBody&) { a.setFlags(false, true, false); }, false, true, 1, 1},
    {"two replicas", [](CHitBody& a, CHitBody& b) { a.setFlags(false, false, true); b.setFlags(false, false, true); },
     false, false, 0, 0},
    {"two replicas, the second collides as one",
     [](CHitBody& a, CHitBody& b) {
       a.setFlags(false, false, true);
       b.setFlags(false, false, true);
       b.m_bAsReplica = true;
     },
     false, true, 0, 1},
    {"A fired by B", [](CHitBody& a, CHitBody& b) { a.setOriginatorId(b.getId()); }, false, false, 0, 0},
    {"B fired by A", [](CHitBody& a, CHitBody& b) { b.setOriginatorId(a.getId()); }, false, false, 0, 0},
    {"masks apart", [](CHitBody& a, CHitBody& b) { a.setMasks(1, 2); b.setMasks(1, 2); }, false, false, 0, 0},
    {"masks apart but linked", [](CHitBody& a, CHitBody& b) { a.setMasks(1, 2); b.setMasks(1, 2); }, true, true, 1, 1},
    {"masks meet", [](CHitBody&, CHitBody&) {}, false, true, 1, 1},
    {"the second without physics goes first", [](CHitBody&, CHitBody& b) { b.setFlags(true, false, false); }, false,
     true, 1, 1},
  };
  std::int32_t gid = 0x800;
  for (const SPairCase& c : cases)
  {
    SCOPED_TRACE(c.m_Name);
    CHitBody* a = m_World.body(gid += 0x400, 0, 0, 0);
    CHitBody* b = m_World.body(gid += 0x400, 0, 0.9, 0);
    a->setShape(m_Cubes.make());
    b->setShape(m_Cubes.make());
    c.m_Setup(*a, *b);
    CSimulationThread::CLinkList links;
    auto link = std::make_unique<CContactLink>(gid += 0x400, &m_World);
    link->m_Contact.m_iFlags = SBodyContact::FLAG_NOT_CACHEABLE;
    link->m_Contact.m_Impulse = {0.0f, 1.0f, 0.0f};
    if (c.m_bLinked)
      links.push_back(link.get());
    EXPECT_EQ(m_World.collideBodies(a, b, links), c.m_bResult);
    EXPECT_EQ(int(a->m_Handled.size()), c.m_iHandledA);
    EXPECT_EQ(int(b->m_Handled.size()), c.m_iHandledB);
    for (const SBodyContact& contact : a->m_Handled)
      EXPECT_EQ(contact.m_pOther, b);
    for (const SBodyContact& contact : b->m_Handled)
      EXPECT_EQ(contact.m_pOther, a);
    // Each answer true wakes the body; shape contacts carry no impulse and are not recorded.
    EXPECT_EQ(a->m_iWakes, c.m_iHandledA);
    EXPECT_EQ(b->m_iRecorded, c.m_bLinked ? 1 : 0);
    if (c.m_iHandledA && c.m_iHandledB)
    {
      EXPECT_EQ(b->m_iOrder < a->m_iOrder, b->hasNoPhysics());
    }
  }
}

TEST_F(CollisionPass, TheSecondBodySeesTheContactMirrored)
{
  CHitBody* a = m_World.body(0x800);
  CHitBody* b = m_World.body(0xC00);
  a->setMasks(1, 2);
  b->setMasks(1, 2);
  auto link = std::make_unique<CContactLink>(0x1000, &m_World);
  SBodyContact& c = link->m_Contact;
  c.m_Point = {1.0, 2.0, 3.0};
  c.m_Normal = {0.0f, 1.0f, 0.0f};
  c.m_fDepth = 0.25f;
  c.m_iFlags = SBodyContact::FLAG_NOT_CACHEABLE;
  c.m_Velocity = {1.0f, 0.0f, 0.0f};
  c.m_OtherVelocity = {0.0f, 0.0f, 2.0f};
  c.m_Impulse = {0.0f, 0.5f, 0.0f};
  c.m_Second = {0.0f, 0.0f, 1.0f};
  ASSERT_TRUE(m_World.collideBodies(a, b, {link.get()}));
  ASSERT_EQ(a->m_Handled.size(), 1u);
  ASSERT_EQ(b->m_Handled.size(), 1u);
  const SBodyContact& seen = b->m_Handled[0];
  EXPECT_EQ(seen.m_Point, (Vec3d{1.0, 1.75, 3.0}));
  EXPECT_EQ(seen.m_Normal, (Vec3f{0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(seen.m_Velocity, (Vec3f{0.0f, 0.0f, 2.0f}));
  EXPECT_EQ(seen.m_OtherVelocity, (Vec3f{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(seen.m_Impulse, (Vec3f{0.0f, -0.5f, 0.0f}));
  EXPECT_EQ(seen.m_Second, (Vec3f{0.0f, 0.0f, -1.0f}));
  EXPECT_EQ(seen.m_pOther, a);
  // An impulse sum above 0.0001 records the contact on both bodies.
  EXPECT_EQ(a->m_iRecorded, 1);
  EXPECT_EQ(b->m_iRecorded, 1);
}

TEST_F(CollisionPass, TwoLinkedBodiesInDifferentCellsAreTestedOncePerFrame)
{
  // Cells of 500 m: the ends stand ten cells apart; two close bodies share a cell.
  CHitBody* a = m_World.body(0x800, 750, 0, 750);
  CHitBody* b = m_World.body(0xC00, 5750, 0, 750);
  CHitBody* c = m_World.body(0x1000, 750, 0.9, 750);
  CHitBody* d = m_World.body(0x1400, 750, 5, 1250);
  for (CHitBody* body : {a, b, c, d})
  {
    body->setShape(m_Cubes.make());
    m_World.file(body);
  }
  auto* link = m_World.add(std::make_unique<CContactLink>(0x1800, &m_World));
  link->m_Contact.m_iFlags = SBodyContact::FLAG_NOT_CACHEABLE;
  ASSERT_TRUE(link->attach(a, b));
  for (int frame = 1; frame <= 2; ++frame)
  {
    m_World.simulateFrame(0.02f);
    EXPECT_EQ(link->m_iCalls, frame);
    // c touches a in their cell; d, one cell further along z, is near none.
    EXPECT_EQ(int(c->m_Handled.size()), frame);
    EXPECT_EQ(int(d->m_Handled.size()), 0);
  }
  // The link contact and the shape contact with c.
  EXPECT_EQ(int(a->m_Handled.size()), 4);
  EXPECT_EQ(int(b->m_Handled.size()), 2);
}

// When bodies leave, the roots are listed again: the cells still start from those left, and a
// link still counts while another has gone.
TEST_F(CollisionPass, AfterABodyAndALinkLeaveThoseLeftStillMeet)
{
  CHitBody* a = m_World.body(0x800, 750, 0, 750);
  CHitBody* b = m_World.body(0xC00, 5750, 0, 750);
  CHitBody* c = m_World.body(0x1000, 750, 0.9, 750);
  CHitBody* gone = m_World.body(0x1400, 3250, 0, 3250);
  for (CHitBody* body : {a, b, c, gone})
  {
    body->setShape(m_Cubes.make());
    m_World.file(body);
  }
  auto* first = m_World.add(std::make_unique<CContactLink>(0x1800, &m_World));
  auto* second = m_World.add(std::make_unique<CContactLink>(0x2000, &m_World));
  for (CContactLink* link : {first, second})
    link->m_Contact.m_iFlags = SBodyContact::FLAG_NOT_CACHEABLE;
  ASSERT_TRUE(first->attach(gone, b));
  ASSERT_TRUE(second->attach(a, b));
  m_World.simulateFrame(0.02f);
  ASSERT_EQ(first->m_iCalls, 1);
  ASSERT_EQ(second->m_iCalls, 1);
  ASSERT_EQ(int(c->m_Handled.size()), 1);
  m_World.getGridDB()->removeBody(gone->getId(), gone->getStateBlock());
  first->deinit();
  m_World.leave(first);
  m_World.leave(gone);
  for (int frame = 2; frame <= 3; ++frame)
  {
    m_World.simulateFrame(0.02f);
    EXPECT_EQ(first->m_iCalls, 1);
    EXPECT_EQ(second->m_iCalls, frame);
    EXPECT_EQ(int(c->m_Handled.size()), frame) << "c touches a in their cell";
  }
}

TEST(InvertOrthogonalMatrix, TimesTheMatrixIsTheIdentity)
{
  Math::Matrix4d turned = Math::Matrix4d::identity();
  turned.makeRotationY(0.7);
  Math::Matrix4d cases[3] = {turned, turned, turned};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      cases[1].m[r][c] *= 1.0 + r; // each axis scaled on its own
  cases[2] = cases[1];
  cases[2].m[3][0] = 12.5;
  cases[2].m[3][1] = -3.0;
  cases[2].m[3][2] = 1000.25;
  for (const Math::Matrix4d& m : cases)
  {
    const Math::Matrix4d inverse = invertOrthogonalMatrix(m);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
      {
        double sum = 0;
        for (int k = 0; k < 4; ++k)
          sum += inverse.m[r][k] * m.m[k][c];
        EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
      }
  }
}

namespace
{
// A body with a set velocity that extrudes its collisions.
class CExtrudingBody : public CHitBody
{
public:
  CExtrudingBody(std::int32_t gid, IObjectWorld* world, const Vec3f& velocity) : CHitBody(gid, world), m_Speed(velocity)
  {
    m_ExtrudeCollisions = 1;
  }
  Vec3f getVelocity() const override { return m_Speed; }

private:
  Vec3f m_Speed;
};
} // namespace

// Cubes 1.8 m apart, beyond their bounding spheres: the pair still meets when one closes at
// 100 m/s, whose push reaches the other; at rest it does not.
TEST_F(CollisionPass, AFastExtrudingPairMeetsBeyondItsBoundingSpheres)
{
  for (float speed : {-100.0f, 0.0f})
  {
    SCOPED_TRACE(speed);
    CHitWorld world;
    CHitBody* a = world.add(std::make_unique<CExtrudingBody>(0x800, &world, Vec3f{}));
    CHitBody* b = world.add(std::make_unique<CExtrudingBody>(0xC00, &world, Vec3f{0.0f, speed, 0.0f}));
    a->moveTo(750, 0, 750);
    b->moveTo(750, 1.8, 750);
    for (CHitBody* body : {a, b})
    {
      body->setFlags(false, false, false);
      body->setShape(m_Cubes.make());
      world.file(body);
    }
    world.simulateFrame(0.02f);
    EXPECT_EQ(a->m_Handled.empty(), speed == 0.0f);
    EXPECT_EQ(b->m_Handled.empty(), speed == 0.0f);
  }
}
