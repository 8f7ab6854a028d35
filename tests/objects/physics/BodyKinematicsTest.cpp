#include "TestBody.h"
#include "tests/support/ServiceWorld.h"

#include <bit>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace PhysicsTest;
using Mat4d = Math::Matrix<4, double>;

void expectNear(const Vec3d& a, const Vec3d& b, double tolerance = 1e-6)
{
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

void expectNear(const Vec3f& a, const Vec3f& b, float tolerance = 1e-5f)
{
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

Quatf yaw(float angle)
{
  Quatf q;
  q.setAngleAxis(angle, {0, 1, 0});
  return q;
}

TEST(BodyKinematicsTest, SnapshotsRotateOnlyOnEnabledBodies)
{
  CTestBody body;
  SWorldState* written = body.getWriteState();
  SWorldState* current = body.getPhysModel();
  SWorldState* previous = body.getPhysModel(true);
  written->m_fMass = 5.0f;
  body.rotateWorldStates();
  EXPECT_EQ(body.getStateCounter(), 1);
  EXPECT_EQ(body.getPhysModel(), written);
  EXPECT_EQ(body.getPhysModel(true), current);
  EXPECT_EQ(body.getWriteState(), previous);
  EXPECT_EQ(body.getMass(), 5.0f);

  body.setEnabled(false);
  body.rotateWorldStates();
  EXPECT_EQ(body.getStateCounter(), 1);
  EXPECT_EQ(body.getPhysModel(), written);
}

// A parent at (100, 50, 200) turned a quarter about the vertical, its centre of mass 1 m along
// its z axis, moving at (3, 0, 0) and spinning at 1 rad/s; a child hangs at a site 2 m along
// the parent's z axis and spins at 2 rad/s in the parent's frame.
class BodyTreeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SAttachSite site;
    site.m_iId = 2;
    site.m_ChildMatrix.setRow3(3, {0, 0, 2});
    ASSERT_TRUE(m_Parent.insertAttachSite(site));
    ASSERT_TRUE(m_Parent.attachChild(&m_Child, 2));

    SWorldState& p = *m_Parent.getWriteState();
    p.m_Position = {100, 50, 200};
    p.m_Orientation = yaw(float(std::numbers::pi / 2));
    p.m_CenterOfMass = {0, 0, 1};
    p.m_Velocity = {3, 0, 0};
    p.m_AngularVelocity = {0, 1, 0};
    p.m_Inertia = {1, 2, 4};
    SWorldState& c = *m_Child.getWriteState();
    m_Child.initNetState(c);
    c.m_Velocity = {1, 0, 0};
    c.m_AngularVelocity = {0, 2, 0};

    for (CTestBody* body : {&m_Parent, &m_Child})
    {
      Mat4d local{};
      body->buildWorldMatrix(*body->getWriteState(), local);
      body->setLocalMatrix(local);
      body->rotateWorldStates();
    }
    m_Parent.propagateWorldMatrix(nullptr);
  }

  CTestBody m_Parent{1 << 10};
  CTestBody m_Child{2 << 10};
};

TEST_F(BodyTreeTest, WorldMatricesTurnAboutTheCentreOfMassAndPlaceTheChildAtItsSite)
{
  // Body z maps to world −x: the origin lies 1 m behind the centre of mass along world x.
  expectNear(m_Parent.getWorldPosition(), Vec3d{101, 50, 200});
  expectNear(m_Child.getWorldPosition(), Vec3d{99, 50, 200});
  const Mat4d& w = m_Child.getWorldMatrix();
  expectNear(w.getRow3(0), Vec3d{0, 0, 1});
  expectNear(w.getRow3(2), Vec3d{-1, 0, 0});
  // The child's state remembers where the site put it in the parent's frame.
  expectNear(m_Child.getPhysModel()->m_PrevPosition, Vec3d{0, 0, 2});
  expectNear(m_Parent.getPhysModel()->m_PrevPosition, Vec3d{100, 50, 200});
}

// Attaching a linked child again keeps its link and so its site; a new link after a detach takes
// the site asked for.
TEST_F(BodyTreeTest, AChildStaysAtItsLinksSiteUntilItIsLinkedAnew)
{
  SAttachSite other;
  other.m_iId = 3;
  other.m_ChildMatrix.setRow3(3, {0, 0, -2});
  ASSERT_TRUE(m_Parent.insertAttachSite(other));
  const auto placed = [&] {
    SWorldState& state = *m_Child.getWriteState();
    Mat4d local{};
    m_Child.buildWorldMatrix(state, local);
    return state.m_PrevPosition;
  };
  ASSERT_TRUE(m_Parent.attachChild(&m_Child, 3));
  expectNear(placed(), Vec3d{0, 0, 2});
  m_Parent.detachChild(&m_Child);
  ASSERT_TRUE(m_Parent.attachChild(&m_Child, 3));
  expectNear(placed(), Vec3d{0, 0, -2});
  EXPECT_EQ(m_Parent.findAttachSite(3)->m_iId, 3);
  EXPECT_EQ(m_Parent.findAttachSite(2)->m_iId, 2);
}

TEST_F(BodyTreeTest, PointVelocitiesAddTheParentsMotion)
{
  // At the child's origin: its own velocity turned to world (0, 0, 1), plus the parent's
  // (3, 0, 0) + (0, 1, 0) × (−1, 0, 0).
  expectNear(m_Child.getWorldVelocity(), Vec3f{3, 0, 2});
  // 1 m along the child's x axis, world (99, 50, 201): the child adds (0, 2, 0) × (0, 0, 1),
  // the parent (0, 1, 0) × (−1, 0, 1).
  Vec3d local{1, 0, 0};
  expectNear(m_Child.getLocalPointVelocity(&local), Vec3f{6, 0, 2});
  expectNear(m_Parent.getPointVelocity(nullptr), Vec3f{3, 0, 0});
  expectNear(m_Child.getTotalAngularVelocity(), Vec3f{0, 3, 0});
  // The one walk gives the same bits as the two.
  Vec3f velocity, spin;
  m_Child.getWorldMotion(velocity, spin);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(velocity[i]), std::bit_cast<std::uint32_t>(m_Child.getWorldVelocity()[i]));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(spin[i]), std::bit_cast<std::uint32_t>(m_Child.getTotalAngularVelocity()[i]));
  }
  // A root's world velocity, taken without the walk, has the walk's bits: its turn about an
  // uneven centre, at a speed whose sum rounds.
  SWorldState& p = *m_Parent.getPhysModel();
  p.m_CenterOfMass = {0.3f, -0.7f, 1.1f};
  p.m_Velocity = {3.1f, -0.2f, 0.7f};
  p.m_AngularVelocity = {0.3f, 1.3f, -0.9f};
  const Vec3d at = m_Parent.getWorldPosition();
  const Vec3f walked = m_Parent.getPointVelocity(&at);
  const Vec3f root = m_Parent.getWorldVelocity();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(root[i]), std::bit_cast<std::uint32_t>(walked[i])) << i;
  EXPECT_GT(Math::length(root - p.m_Velocity), 0.1f) << "the turn about the centre counts";
}


// A root that does not turn takes its rest-test speed from its own velocity; a child still in its
// parent's frame moves with the parent, and a turning root with the turn about its centre.
TEST_F(BodyTreeTest, TheRestTestTakesTheParentsMotionOfAChildStillInItsFrame)
{
  SWorldState& c = *m_Child.getPhysModel();
  c.m_Velocity = {};
  c.m_AngularVelocity = {};
  // (3, 0, 0) + (0, 1, 0) × (−1, 0, 0) at the child's origin: |(3, 0, 1)|.
  const float childSpeed = std::sqrt(10.0f);
  ASSERT_NEAR(Math::length(m_Child.getWorldVelocity()), childSpeed, 1e-5f);
  EXPECT_FALSE(m_Child.updateSmoothedSpeed());
  EXPECT_NEAR(m_Child.getSmoothedSpeed(), 100.0f + (childSpeed - 100.0f) * 0.5f, 1e-4f);
  const float rootSpeed = Math::length(m_Parent.getWorldVelocity());
  EXPECT_FALSE(m_Parent.updateSmoothedSpeed());
  EXPECT_EQ(m_Parent.getSmoothedSpeed(), 100.0f + (rootSpeed - 100.0f) * 0.5f);
  m_Parent.getPhysModel()->m_AngularVelocity = {};
  EXPECT_FALSE(m_Parent.updateSmoothedSpeed());
  const float settled = 100.0f + (rootSpeed - 100.0f) * 0.5f;
  EXPECT_EQ(m_Parent.getSmoothedSpeed(), settled + (3.0f - settled) * 0.5f);
}
TEST_F(BodyTreeTest, WorldInverseInertiaIsCachedPerUpdate)
{
  const auto& inertia = m_Parent.getWorldInverseInertia();
  // Body z (inertia 4) lies along world x now.
  EXPECT_NEAR(inertia.m[0][0], 0.25f, 1e-6);
  EXPECT_NEAR(inertia.m[1][1], 0.5f, 1e-6);
  EXPECT_NEAR(inertia.m[2][2], 1.0f, 1e-6);
  EXPECT_NEAR(inertia.m[0][2], 0.0f, 1e-6);

  m_Parent.getPhysModel()->m_Inertia = {2, 2, 2};
  EXPECT_NEAR(m_Parent.getWorldInverseInertia().m[0][0], 0.25f, 1e-6);
  ++m_Parent.m_UpdateCount;
  EXPECT_NEAR(m_Parent.getWorldInverseInertia().m[0][0], 0.5f, 1e-6);

  // A zeroed state has no inverse: no turn from an impulse rather than infinities.
  m_Parent.initNetState(*m_Parent.getPhysModel());
  ++m_Parent.m_UpdateCount;
  EXPECT_EQ(m_Parent.getWorldInverseInertia().m[1][1], 0.0f);
}

// A body made and placed in another body's step (an aircraft's broken-off part) has not updated
// yet when the frame's post-step takes every root body's world matrix from its local one.
TEST(BodyKinematicsTest, ABodyPlacedBeforeItsFirstUpdateKeepsItsPlaceThroughThePostStep)
{
  CTestBody body;
  body.setPosition(100.0, 1500.0, -20.0);
  body.setOrientation(0.5f, 0.0f, 0.0f);
  const Mat4d placed = body.getWorldMatrix();
  body.propagateWorldMatrix(nullptr);
  expectNear(body.getWorldPosition(), Vec3d{100, 1500, -20});
  for (int row = 0; row < 3; ++row)
    expectNear(body.getWorldMatrix().getRow3(row), placed.getRow3(row));
}

TEST(BodyKinematicsTest, ParentWithoutTheLinkLeavesTheSiteOut)
{
  CTestBody parent(1 << 10);
  CTestBody child(2 << 10);
  child.setParent(&parent); // no link in the parent
  SWorldState& state = *child.getWriteState();
  state.m_Position = {1, 2, 3};
  Mat4d local{};
  child.buildWorldMatrix(state, local);
  expectNear(local.getRow3(3), Vec3d{1, 2, 3});
}

TEST(BodyKinematicsTest, AMovedChildTakesItsNewParentsSiteAndALinkLessParentNone)
{
  CTestBody first(1 << 10);
  CTestBody second(2 << 10);
  CTestBody child(3 << 10);
  SAttachSite site;
  site.m_iId = 1;
  site.m_ChildMatrix.setRow3(3, {0, 0, 2});
  ASSERT_TRUE(first.insertAttachSite(site));
  site.m_ChildMatrix.setRow3(3, {0, 0, 5});
  ASSERT_TRUE(second.insertAttachSite(site));
  auto placed = [&child] {
    Mat4d local{};
    child.buildWorldMatrix(*child.getWriteState(), local);
    return local.getRow3(3);
  };
  ASSERT_TRUE(first.attachChild(&child, 1));
  expectNear(placed(), Vec3d{0, 0, 2});
  ASSERT_TRUE(second.attachChild(&child, 1));
  expectNear(placed(), Vec3d{0, 0, 5});
  // Back under the first parent without a link there: no site.
  second.detachChild(&child);
  child.setParent(&first);
  expectNear(placed(), Vec3d{0, 0, 0});
}

TEST(BodyKinematicsTest, InitNetStateZeroesMassAndInertia)
{
  CTestBody body;
  SWorldState& state = *body.getWriteState();
  state.m_Position = {1, 2, 3};
  state.m_Orientation = yaw(1.0f);
  body.initNetState(state);
  EXPECT_EQ(state.m_Position, Vec3d{});
  EXPECT_EQ(state.m_Orientation, Quatf{});
  EXPECT_EQ(state.m_Inertia, Vec3f{});
  EXPECT_EQ(state.m_fMass, 0.0f);
}

// Samples until the body rests; the smoothed speed starts at 100 and halves per still sample.
int samplesToRest(CTestBody& body)
{
  for (int sample = 1; sample <= 100; ++sample)
    if (body.updateSmoothedSpeed())
      return sample;
  return -1;
}

TEST(BodyKinematicsTest, RestOnTheFiftiethStillSample)
{
  CTestBody body;
  for (int sample = 1; sample <= 7; ++sample)
  {
    EXPECT_FALSE(body.updateSmoothedSpeed());
    EXPECT_EQ(body.getRestCount(), 0) << sample; // 100 / 2^7 is still above 0.5
  }
  for (int sample = 8; sample <= 56; ++sample)
    ASSERT_FALSE(body.updateSmoothedSpeed()) << sample;
  EXPECT_EQ(body.getRestCount(), 49);
  EXPECT_TRUE(body.updateSmoothedSpeed());
  EXPECT_TRUE(body.updateSmoothedSpeed());
  EXPECT_EQ(body.getRestCount(), 50);
}

TEST(BodyKinematicsTest, SpeedOrSpinWakesARestingBody)
{
  struct Case
  {
    float speed;
    float spin;
    bool wakes;
  };
  // One sample: the speed filter takes half, the spin filter a tenth.
  for (Case c : {Case{0.9f, 0, false}, Case{1.1f, 0, true}, Case{0, 2.9f, false}, Case{0, 3.1f, true}})
  {
    CTestBody body;
    ASSERT_EQ(samplesToRest(body), 57);
    body.getPhysModel()->m_Velocity = {0, 0, c.speed};
    body.getPhysModel()->m_AngularVelocity = {c.spin, 0, 0};
    EXPECT_EQ(body.updateSmoothedSpeed(), !c.wakes);
    EXPECT_EQ(body.getRestCount(), c.wakes ? 0 : 50) << c.speed << " " << c.spin;
  }
}

SAnimationVal argument(std::int32_t id, float value, std::uint16_t flags)
{
  SAnimationVal a;
  a.m_iId = id;
  a.setValue(value);
  a.m_uFlags = flags;
  return a;
}

TEST(BodyKinematicsTest, SmoothArgumentsBlendsLinearAndCyclicValues)
{
  CTestBody body;
  SWorldState state;
  auto& received = body.m_ReceivedArgs;
  received.insert(1, argument(1, 1.0f, ANIM_SMOOTH_LINEAR));
  received.insert(2, argument(2, 0.95f, ANIM_SMOOTH_CYCLIC));
  received.insert(3, argument(3, 0.4f, 0));
  received.insert(4, argument(4, 0.7f, ANIM_SMOOTH_LINEAR | ANIM_NO_SMOOTH));
  received.insert(5, argument(5, 0.05f, ANIM_SMOOTH_CYCLIC));
  body.smoothArguments(state);
  ASSERT_EQ(state.m_Animation.size(), 5);
  EXPECT_EQ(state.m_Animation[0].getValue(), 1.0f); // first sight: taken as it is
  EXPECT_EQ(state.m_Animation[2].getValue(), 0.4f);
  EXPECT_EQ(state.m_Animation[3].getValue(), 0.7f);
  EXPECT_EQ(body.getSmoothedArgs().size(), 3);

  received.valueAt(0).setValue(0.0f);
  received.valueAt(1).setValue(0.05f); // 0.95 → 0.05: upward through 1
  received.valueAt(4).setValue(0.95f); // 0.05 → 0.95: downward through 0
  received.insert(0, argument(0, 0.5f, ANIM_SMOOTH_LINEAR));
  body.smoothArguments(state);
  ASSERT_EQ(state.m_Animation.size(), 6);
  EXPECT_EQ(state.m_Animation[0].m_iId, 0);
  EXPECT_NEAR(state.m_Animation[1].getValue(), 0.92f, 1e-6);
  EXPECT_EQ(state.m_Animation[1].getPrevValue(), 1.0f);
  EXPECT_NEAR(state.m_Animation[2].getValue(), 0.95808f, 1e-6);
  EXPECT_NEAR(state.m_Animation[5].getValue(), 0.04192f, 1e-6);
  ASSERT_EQ(body.getSmoothedArgs().size(), 4);
  EXPECT_EQ(body.getSmoothedArgs()[0].m_Val.m_iId, 0);

  // A further step of 0.04192 towards 0.9 stays above 0; from 0.005 it wraps to the top.
  received.valueAt(5).setValue(0.9f);
  body.smoothArguments(state);
  EXPECT_NEAR(state.m_Animation[5].getValue(), 0.04192f - (0.04192f + 1.001f - 0.9f) * 0.08f, 1e-6);
  CTestBody low;
  low.m_ReceivedArgs.insert(6, argument(6, 0.005f, ANIM_SMOOTH_CYCLIC));
  low.smoothArguments(state);
  low.m_ReceivedArgs.valueAt(0).setValue(0.9f);
  low.smoothArguments(state);
  EXPECT_NEAR(state.m_Animation[0].getValue(), 0.99652f, 1e-6);
}

TEST(BodyKinematicsTest, FindArgumentCorrectsAStaleIndex)
{
  CTestBody body;
  auto& list = body.getPhysModel()->m_Animation;
  for (std::int32_t id : {10, 20, 30})
    list.push_back(argument(id, id / 100.0f, 0));
  ASSERT_NE(body.findArgument(20), nullptr);
  EXPECT_EQ(body.findArgument(20)->m_iId, 20);

  list.clear();
  for (std::int32_t id : {20, 10, 30})
    list.push_back(argument(id, id / 100.0f, 0));
  EXPECT_EQ(body.findArgument(30)->m_iId, 30);
  const SAnimationVal* found = body.findArgument(20);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->m_iId, 20);
  EXPECT_EQ(found, &list[0]);
  EXPECT_EQ(body.findArgument(99), nullptr);
  EXPECT_EQ(body.findArgument(10), &list[1]);
}

TEST(BodyKinematicsTest, OwnerTickEstimateAndNetDelay)
{
  TestSupport::CServiceWorld world;
  CTestBody replica(CTestBody::kGid, &world);
  replica.setNetworkReplica();
  replica.m_UpdateCount = 100;
  replica.getIntake().m_fTickOffset = 30.4f;
  world.m_fPeerPing = 0.06f;
  world.m_fOwnPing = 0.04f;
  EXPECT_NEAR(replica.getNetDelay(), 0.1f, 1e-7);
  EXPECT_EQ(replica.getEstimatedOwnerTick(false), 130);
  EXPECT_EQ(replica.getEstimatedOwnerTick(true), 135);

  CTestBody owner;
  owner.m_UpdateCount = 100;
  EXPECT_EQ(owner.getEstimatedOwnerTick(true), 100);
}

TEST(BodyKinematicsTest, ReplicaMovesOnTheWorldClockAndReportsBlendedVelocities)
{
  TestSupport::CServiceWorld world;
  CTestBody replica(CTestBody::kGid, &world);
  replica.setNetworkReplica();
  replica.m_RotPredict = 0.0f;
  SNetIntake& intake = replica.getIntake();
  intake.m_fPacketInterval = 0.2f;

  auto send = [&](double x, float vx, std::int32_t tick, bool reset) {
    intake.m_PreviousReceived = intake.m_Received;
    intake.m_Received.m_Position = {x, 0, 0};
    intake.m_Received.m_Velocity = {vx, 0, 0};
    intake.m_Received.m_iUpdateCount = tick;
    intake.m_Received.m_SameParent = reset ? 0 : 1;
    if (reset)
    {
      intake.m_PreviousReceived = intake.m_Received;
      intake.m_dLastPacketTime = world.m_dTime - intake.m_fPacketInterval;
    }
    intake.m_Received.m_Pending = 1;
  };
  auto step = [&](std::int32_t tick) {
    replica.m_UpdateCount = tick;
    world.m_dTime = tick * 0.02;
    if (intake.m_Received.m_Pending)
      replica.takeNetState();
    replica.extrapolateNetState(*replica.getWriteState());
  };

  send(0.0, 10.0f, 0, true);
  for (int tick = 0; tick < 10; ++tick)
    step(tick);
  send(2.5, 10.0f, 10, false); // 0.5 m ahead of the replica
  for (int tick = 10; tick <= 15; ++tick)
    step(tick);
  EXPECT_NEAR(replica.getWriteState()->m_Position.x, 3.25, 1e-5);
  expectNear(replica.getVelocity(), Vec3f{10, 0, 0});

  world.m_fPeerPing = 0.1f; // the estimate leads by the delay
  step(16);
  EXPECT_NEAR(replica.getWriteState()->m_Position.x, 3.5 + 1.0, 1e-5);
}
} // namespace
