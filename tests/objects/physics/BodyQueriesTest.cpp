// Collision queries of bodies made of the bundled unit box.
#include "TestBody.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimationLibrary.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgReader.h"
#include "tests/collision/DataFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace SimulationSystem;
using PhysicsTest::CTestBody;

namespace
{
// Body that logs each notification pointer before handing it to the base class, so a test can tell
// from m_Notified what its parent passed on.
class CQueryBody : public CTestBody
{
public:
  using CTestBody::CTestBody;
  using CPhysicsBody::m_StateCounter;

  void notifyChildren(const SBodyNotification* notification) override
  {
    m_Notified.push_back(notification);
    CTestBody::notifyChildren(notification);
  }

  std::vector<const SBodyNotification*> m_Notified;
};

class BodyQueriesTest : public CollisionTest::CDataFolderTest
{
protected:
  void TearDown() override
  {
    // Bodies go first, while the animation library and the data folder are still set up. The
    // configurations stay until the fixture's destructor, so no body outlives the configuration it
    // was initialised from.
    m_Bodies.clear();
    Collision::CAnimationLibrary::instance().clear();
    CDataFolderTest::TearDown();
  }

  // A unit box at x (its update count 1), from a configuration with the extra lines.
  CQueryBody* box(double x, const std::string& extra = "")
  {
    auto config = std::make_unique<CFGREADER>();
    EXPECT_TRUE(config->LoadFromText("collisionbody = collision/box.col\n" + extra, "Box.txt"));
    // The number of bodies made so far is added to kGid, so each body of a test gets its own id:
    // kGid, kGid + 1 and so on.
    auto body = std::make_unique<CQueryBody>(CTestBody::kGid + int(m_Bodies.size()));
    EXPECT_TRUE(body->init(config.get(), nullptr));
    place(*body, x);
    m_Configs.push_back(std::move(config));
    m_Bodies.push_back(std::move(body));
    // The fixture keeps ownership. The vector holds unique_ptrs, so pointers returned earlier stay
    // valid when later boxes make it grow.
    return m_Bodies.back().get();
  }

  // Puts an unattached body at x. The translation sits in the fourth matrix row, and propagating
  // with a null parent carries the local matrix into the world matrix that the queries read. The
  // update count goes back to 1, so a test that needs another count must set it after this call.
  static void place(CQueryBody& body, double x)
  {
    Math::Matrix<4, double> matrix = Math::Matrix<4, double>::identity();
    matrix.m[3][0] = x;
    body.setLocalMatrix(matrix);
    body.propagateWorldMatrix(nullptr);
    body.m_UpdateCount = 1;
  }

  // child hangs at site 1 of parent, offset by dx.
  static void hang(CQueryBody& parent, CQueryBody& child, double dx)
  {
    // The site has to exist before attachChild can name it. The child's local matrix is set after
    // the attachment, and the final propagation starts at the parent, so the child ends at the
    // parent's position plus dx whatever x it was created with. A failed ASSERT here leaves only
    // this helper; the test itself goes on.
    SAttachSite site;
    site.m_iId = 1;
    parent.insertAttachSite(site);
    ASSERT_TRUE(parent.attachChild(&child, 1));
    Math::Matrix<4, double> matrix = Math::Matrix<4, double>::identity();
    matrix.m[3][0] = dx;
    child.setLocalMatrix(matrix);
    parent.propagateWorldMatrix(nullptr);
  }

  std::vector<std::unique_ptr<CFGREADER>> m_Configs;
  std::vector<std::unique_ptr<CQueryBody>> m_Bodies;
};
} // namespace

TEST(SegmentTouchesSphere, EndsInsideOrClosestPointWithin)
{
  struct SCase
  {
    Vec3d a, b;
    bool touches;
  };
  const Vec3d c{0, 0, 0};
  const SCase cases[] = {
    {{0.5, 0, 0}, {10, 10, 10}, true},  // starts inside, whatever its direction
    {{-5, 0.5, 0}, {5, 0.5, 0}, true},  // crosses
    {{-5, 2, 0}, {5, 2, 0}, false},     // passes beside
    {{-5, 0, 0}, {-2, 0, 0}, false},    // the sphere lies beyond its end
    {{2, 0, 0}, {5, 0, 0}, false},      // and behind its start
    {{3, 3, 0}, {3, 3, 0}, false},      // a point outside
    {{0, 0, 0}, {0, 0, 0}, true},       // a point inside
  };
  // With radius 1 the verdict follows the nearest point of the segment, not of its line. The
  // crossing case comes within 0.5 of the centre, while the segment ending at x = -2 stays 2 away
  // although its line runs through the centre. The last two cases have zero length and are judged
  // as points.
  for (const SCase& k : cases)
    EXPECT_EQ(segmentTouchesSphere(k.a, k.b, c, 1.0), k.touches) << k.a.x << " " << k.a.y << " -> " << k.b.x;
}

TEST_F(BodyQueriesTest, ShapeAccessors)
{
  // A body that was never initialised has no shapes: its radius falls back to 0.5, its bounds are
  // null, and both queries return 0 instead of failing.
  CQueryBody bare;
  EXPECT_FLOAT_EQ(bare.getShapeRadius(0), 0.5f);
  EXPECT_EQ(bare.getShapeCenter(1).x, 0.0f);
  EXPECT_EQ(bare.getMainCollisionBounds(), nullptr);
  EXPECT_EQ(bare.getActiveCollisionBounds(), nullptr);
  SBodyContact records[4];
  EXPECT_EQ(bare.intersectRay({-5, 0.1, 0.2}, {5, 0.1, 0.2}, records, 4, 0), 0);
  EXPECT_EQ(bare.intersectSphere({0, 0, 0}, 1.0f, records, 4), 0);

  CQueryBody* plain = box(0.0, "visualradius = 3\n");
  // Half the diagonal of a unit box: the square root of 3 * 0.5 * 0.5, about 0.866. The collision
  // radius does not follow it here but takes the configured visualradius of 3.
  EXPECT_NEAR(plain->getShapeRadius(0), std::sqrt(0.75), 1e-5);
  EXPECT_FLOAT_EQ(plain->getCollisionRadius(), 3.0f);
  EXPECT_EQ(plain->getActiveCollisionBounds(), plain->getMainShape());
  // A hit body replaces the main shape as the active bounds only; getMainCollisionBounds still
  // gives the main shape.
  CQueryBody* hit = box(4.0, "hitbody = collision/box.col\n");
  EXPECT_EQ(hit->getActiveCollisionBounds(), hit->getHitShape());
  EXPECT_EQ(hit->getMainCollisionBounds(), hit->getMainShape());
  EXPECT_DOUBLE_EQ(hit->getWorldPointCached(0).x, 4.0);
  // Cached for the step: a move shows at the next count.
  place(*hit, 6.0);
  hit->m_UpdateCount = 1;
  EXPECT_DOUBLE_EQ(hit->getWorldPointCached(0).x, 4.0);
  hit->m_UpdateCount = 2;
  EXPECT_DOUBLE_EQ(hit->getWorldPointCached(0).x, 6.0);
}

TEST_F(BodyQueriesTest, PushAwayOfFastExtrudingBodies)
{
  CQueryBody* a = box(0.0, "ExtrudeCollisions = true\n");
  CQueryBody* b = box(10.0, "ExtrudeCollisions = true\n");
  CQueryBody* dull = box(20.0);
  // The expected push is a hundredth of b's velocity: -40 gives -0.4. At -29 there is none, so the
  // limit lies between these two speeds.
  b->m_CurrentState->m_Velocity = {-40.0f, 0.0f, 0.0f};
  const Vec3f push = a->getPushAway(*b);
  EXPECT_NEAR(push.x, -0.4f, 1e-6);
  EXPECT_EQ(push.y, 0.0f);
  b->m_CurrentState->m_Velocity = {-29.0f, 0.0f, 0.0f};
  EXPECT_EQ(a->getPushAway(*b).x, 0.0f);
  // dull gets the speed that pushed a before, so the zero comes from its missing ExtrudeCollisions
  // setting.
  dull->m_CurrentState->m_Velocity = {-40.0f, 0.0f, 0.0f};
  EXPECT_EQ(a->getPushAway(*dull).x, 0.0f);
  // Back to the speed that gave a push, so that only the attachment can explain the zero below.
  b->m_CurrentState->m_Velocity = {-40.0f, 0.0f, 0.0f};
  hang(*dull, *b, 1.0);
  EXPECT_EQ(a->getPushAway(*b).x, 0.0f); // an attached body is not pushed
}

TEST_F(BodyQueriesTest, RaysHitPartsThenChildrenWithinTheCapacity)
{
  CQueryBody* parent = box(0.0);
  CQueryBody* child = box(0.0);
  hang(*parent, *child, 3.0);
  SBodyContact records[8];
  // Two records for each box, one where the ray enters and one where it leaves. The parent spans x
  // -0.5 to 0.5 and the child 2.5 to 3.5. The order of the two is left open, hence the absolute
  // value for the parent and the sum 2.5 + 3.5 = 6 for the child.
  ASSERT_EQ(parent->intersectRay({-5, 0.1, 0.2}, {5, 0.1, 0.2}, records, 8, 0), 4);
  EXPECT_EQ(records[0].m_pOther, parent);
  EXPECT_EQ(records[0].m_pOtherPart, parent->getMainShape()->getInstance(0));
  EXPECT_EQ(records[0].m_fDepth, 0.0f);
  EXPECT_EQ(records[0].m_pPart, nullptr);
  EXPECT_NEAR(std::fabs(records[0].m_Point.x), 0.5, 1e-9);
  EXPECT_EQ(records[2].m_pOther, child);
  EXPECT_NEAR(records[2].m_Point.x + records[3].m_Point.x, 6.0, 1e-9);

  // One record more than the capacity passed, so a write past the limit would show in one[1].
  SBodyContact one[2];
  ASSERT_EQ(parent->intersectRay({-5, 0.1, 0.2}, {5, 0.1, 0.2}, one, 1, 0), 1);
  EXPECT_EQ(one[0].m_pOther, parent);
  EXPECT_DOUBLE_EQ(one[0].m_Point.x, records[0].m_Point.x);
  EXPECT_EQ(one[1].m_pOther, nullptr); // nothing written beyond the capacity

  child->setCarriedInside(true);
  EXPECT_EQ(parent->intersectRay({-5, 0.1, 0.2}, {5, 0.1, 0.2}, records, 8, 0), 2);
  // Undone before the child is disabled, so each state is shown to hide the child by itself.
  child->setCarriedInside(false);
  child->setEnabled(false);
  EXPECT_EQ(parent->intersectRay({-5, 0.1, 0.2}, {5, 0.1, 0.2}, records, 8, 0), 2);
  EXPECT_EQ(parent->intersectRay({-5, 3, 0}, {5, 3, 0}, records, 8, 0), 0);
}

TEST_F(BodyQueriesTest, SphereQueryReportsPenetration)
{
  CQueryBody* body = box(0.0);
  SBodyContact records[4];
  // The sphere reaches down to x = 0.8 - 0.5 = 0.3 and the box face is at 0.5, an overlap of 0.2.
  // This query reports it as a negative depth, whereas collideWithBody below gives a positive one.
  // From 1.2 the sphere ends at 0.7 and misses.
  ASSERT_EQ(body->intersectSphere({0.8, 0, 0}, 0.5f, records, 4), 1);
  EXPECT_NEAR(records[0].m_fDepth, -0.2f, 1e-4);
  EXPECT_EQ(records[0].m_pOther, body);
  EXPECT_EQ(body->intersectSphere({1.2, 0, 0}, 0.5f, records, 4), 0);
}

TEST_F(BodyQueriesTest, BodiesCollideAndChildrenAnswerForTheirParents)
{
  CQueryBody* a = box(0.0);
  CQueryBody* b = box(0.9);
  SBodyContact records[8];
  ASSERT_EQ(a->collideWithBody(b, records, 8), 1);
  EXPECT_NEAR(records[0].m_fDepth, 0.15f, 1e-4); // the 0.1 overlap and the library's skin
  EXPECT_NEAR(std::fabs(records[0].m_Normal.x), 1.0f, 1e-4);
  EXPECT_EQ(records[0].m_pOther, b);
  EXPECT_EQ(records[0].m_pPart, a->getMainShape()->getInstance(0));
  EXPECT_EQ(records[0].m_pOtherPart, b->getMainShape()->getInstance(0));
  EXPECT_EQ(a->collideWithBody(b, records, 0), 0);

  CQueryBody* far = box(2.5);
  EXPECT_EQ(a->collideWithBody(far, records, 8), 0);
  // The boxes still overlap; only b's update count differs from a's 1, and that alone ends the
  // contact.
  b->m_UpdateCount = 0;
  EXPECT_EQ(a->collideWithBody(b, records, 8), 0);

  // A carrier whose child overlaps a: the contact names the carrier and no part of it.
  CQueryBody* carrier = box(3.0, "collidechildren = true\n");
  CQueryBody* load = box(0.0);
  // The load ends at 3.0 - 2.1 = 0.9, where b overlapped a, while the carrier's own box starts at
  // 2.5 and cannot reach a. A contact with the carrier can therefore only come through its child.
  hang(*carrier, *load, -2.1);
  // The carrier's radius takes in its child on its next collision step.
  const int period = carrier->getCollisionPeriod();
  // Picks a count that makes count plus phase a multiple of the period. With period 4 and phase 3
  // it would be 1, and 1 + 3 = 4.
  carrier->m_UpdateCount = period - carrier->getCollisionPhase() % period;
  load->m_UpdateCount = 1;
  carrier->updateBoundingRadius(0);
  // The child's distance of 2.1 plus the child's own radius of about 0.866.
  EXPECT_NEAR(carrier->getShapeRadius(0), 2.1 + std::sqrt(0.75), 1e-4);
  ASSERT_EQ(a->collideWithBody(carrier, records, 8), 1);
  EXPECT_EQ(records[0].m_pOther, carrier);
  EXPECT_EQ(records[0].m_pOtherPart, nullptr);
  EXPECT_EQ(records[0].m_pPart, a->getMainShape()->getInstance(0));
  // Seen from the carrier, its child's contact has no part of the carrier.
  ASSERT_EQ(carrier->collideWithBody(a, records, 8), 1);
  EXPECT_EQ(records[0].m_pPart, nullptr);
  EXPECT_EQ(records[0].m_pOther, a);
}

TEST_F(BodyQueriesTest, InfoSettersPoseImagesAndNames)
{
  CQueryBody* body = box(0.0, "visualimage = 1 a.epl 0\nvisualimage = 2 b.epl 0\n");
  body->m_InfoUpdate = 0;
  EXPECT_EQ(body->setInfoFlags(0), 0);
  EXPECT_EQ(body->m_InfoUpdate, 0);
  // m_InfoUpdate moves only when a value really changes: storing 0 over 0 left it alone, storing 6
  // marks it. The skin below follows the same rule.
  EXPECT_EQ(body->setInfoFlags(6), 0);
  EXPECT_EQ(body->m_InfoUpdate, 1);
  EXPECT_EQ(body->getInfoFlags(), 6);
  body->setLocalFlags(9);
  EXPECT_EQ(body->getLocalFlags(), 9);
  body->m_InfoUpdate = 0;
  body->setSkin("winter");
  EXPECT_EQ(body->getSkin(), "winter");
  EXPECT_EQ(body->m_InfoUpdate, 1);
  body->m_InfoUpdate = 0;
  body->setSkin("winter");
  EXPECT_EQ(body->m_InfoUpdate, 0);

  const Collision::CAnimatedObject* shape = body->getMainShape();
  const auto* own = shape->getInstance(0)->getNodeAnimation();
  body->setCollisionAnimation(0);
  EXPECT_EQ(body->getCollisionAnimation(), std::int32_t(0x84222325u));
  EXPECT_EQ(shape->getInstance(0)->getNodeAnimation(), own);
  body->setCollisionAnimation(1234);
  EXPECT_EQ(body->getCollisionAnimation(), 1234);

  CQueryBody* child = box(0.0);
  hang(*body, *child, 1.0);
  // Called on the child, the state still reaches the parent, so it is applied from the root down.
  // Its argument 1 picks the visual image with id 1 and leaves image 2 hidden.
  child->applyStateAtRoot(1);
  EXPECT_TRUE(body->hasInheritedState());
  EXPECT_TRUE(child->hasInheritedState());
  EXPECT_EQ(body->getVisualImages().at(1).m_Shown, 1);
  EXPECT_EQ(body->getVisualImages().at(2).m_Shown, 0);
  // A body that gets its parent after the state was applied still takes the state over.
  CQueryBody* late = box(0.0);
  late->setParent(body);
  EXPECT_TRUE(late->hasInheritedState());
  late->clearParent(body);

  // A notification reaches every attached child; none goes nowhere.
  const int marker = 0;
  // Only the address counts: the test compares pointers and never reads a notification through
  // this one.
  const auto* notification = reinterpret_cast<const SBodyNotification*>(&marker);
  body->notifyChildren(notification);
  body->notifyChildren(nullptr);
  EXPECT_EQ(child->m_Notified, (std::vector<const SBodyNotification*>{notification}));

  body->setName("tank");
  body->setMissionObjectName("Tank 1");
  EXPECT_EQ(body->getFullName(), "tank;Tank 1");
  // Deinitialising drops the shape and unlinks the children but does not destroy them; the fixture
  // still owns the child, so it can be asked for its parent.
  body->deinit();
  EXPECT_EQ(body->getMainShape(), nullptr);
  EXPECT_TRUE(body->getChildren().empty());
  EXPECT_EQ(child->getParentBody(), nullptr);
}

TEST_F(BodyQueriesTest, AnimationArgumentsMoveConvexesBeyondTheThreshold)
{
  auto config = std::make_unique<CFGREADER>();
  ASSERT_TRUE(config->LoadFromText("collisionbody = collision/door.col\n"
                                   "[attach 1]\nposition = 0.5 0 0\nconvex = leaf\n[end]\n[attach 2]\n[end]\n",
                                   "Door.txt"));
  // The door is local to the test, not kept in m_Bodies, so it is gone before TearDown clears the
  // library. config is declared first and therefore outlives it.
  CQueryBody door;
  ASSERT_TRUE(door.init(config.get(), nullptr));
  CPhysicsBody::CAnimCache cache;
  CQuickVector<SAnimationVal> list;
  SAnimationVal swing;
  swing.m_iId = 0;
  swing.setValue(0.5f);
  list.push_back(swing);
  // The result tells whether anything moved. An empty list moves nothing, and the first value for
  // an argument is applied. The step from 0.5 to 0.5005 is too small to count, while 0.6 is
  // applied and remembered in m_fLast.
  EXPECT_FALSE(door.applyCollisionAnimation(cache, door.getMainShape(), {}, false));
  EXPECT_TRUE(door.applyCollisionAnimation(cache, door.getMainShape(), list, false));
  ASSERT_EQ(cache.size(), 1u);
  ASSERT_EQ(cache[0].m_Entries.size(), 1u);
  EXPECT_EQ(cache[0].m_AnyAttachSite, 1); // the leaf carries site 1
  list[0].setValue(0.5005f);
  EXPECT_FALSE(door.applyCollisionAnimation(cache, door.getMainShape(), list, false));
  list[0].setValue(0.6f);
  EXPECT_TRUE(door.applyCollisionAnimation(cache, door.getMainShape(), list, true));
  EXPECT_FLOAT_EQ(cache[0].m_Entries[0].m_fLast, 0.6f);

  // The site on the leaf turns with it; the plain site stays.
  const Math::Matrix4d before = door.getAttachSites().at(1).m_ChildMatrix;
  // Site transforms do not follow a moved convex by themselves; this call brings them up to date.
  // The matrices before and after are copies, so the update cannot change the one taken first.
  door.updateAttachSiteTransforms();
  const Math::Matrix4d after = door.getAttachSites().at(1).m_ChildMatrix;
  EXPECT_GT(std::fabs(after.m[0][0] - before.m[0][0]) + std::fabs(after.m[3][2] - before.m[3][2]), 1e-3);
  EXPECT_EQ(door.getAttachSites().at(2).m_ChildMatrix, Math::Matrix4d::identity());
}
