/*
 * Checks the bookkeeping of a physics body: its defaults, what init() sets up, the tree of parents
 * and children, and two small formatting and packing helpers. Attaching links a child to a
 * numbered site of its parent, and that link decides the root body and how far enabling and state
 * flags spread. Owners and replicas behave differently in several places, so tests call
 * setNetworkReplica() before the step that depends on it. A body has to be initialised before
 * update() counts its steps.
 */
#include "TestBody.h"
#include "interfaces/common/CfgReader.h"
#include "objects/CommandMonitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace PhysicsTest;

TEST(PhysicsBodyTest, Defaults)
{
  CTestBody body;
  // Compared as unsigned because these bit patterns have the top bit set and exceed the positive
  // range of a signed 32-bit value.
  EXPECT_EQ(std::uint32_t(body.getCollisionAnimation()), 0x84222325u);
  EXPECT_EQ(std::uint32_t(body.getControlState()), 0xFFFFFF9Eu);
  EXPECT_EQ(body.getContactMask(), 16);
  EXPECT_EQ(body.getUpdateClass(), 2);
  EXPECT_EQ(body.getOriginatorId(), CTestBody::kGid);
  EXPECT_EQ(body.getGameObjectType(), -1);
  EXPECT_FALSE(body.isInitialised());
  body.update(0.02); // not initialised: nothing happens
  EXPECT_TRUE(body.isInfoUpdateDue());
  EXPECT_TRUE(body.isNetworkActive()); // owners always
  EXPECT_EQ(body.getSmoothedSpeed(), 100.0f);
  EXPECT_NE(body.getConvex(), nullptr);
  // The current and the previous state must both start from the same defaults.
  for (bool previous : {false, true})
  {
    const SWorldState& state = *body.getPhysModel(previous);
    EXPECT_EQ(state.m_Inertia, (Vec3f{1e6f, 1e6f, 1e6f}));
    EXPECT_EQ(state.m_fMass, 1.0f);
    EXPECT_EQ(state.m_Orientation, Quatf{});
    EXPECT_EQ(state.m_PrevOrientation, Quatf{});
    EXPECT_EQ(state.m_iParentId, -1);
    EXPECT_EQ(state.m_iAttachSite, 0);
    EXPECT_EQ(std::uint32_t(state.m_iCollisionAnim), 0x84222325u);
  }
  EXPECT_EQ(body.getWorldMatrix(), (Math::Matrix<4, double>::identity()));

  float coefficients[2] = {-1, -1};
  // A null pointer is accepted and nothing is written. In the next call the −1 entries show that
  // both values are really filled in.
  body.getContactCoefficients(nullptr);
  body.getContactCoefficients(coefficients);
  EXPECT_EQ(coefficients[0], 0.1f);
  EXPECT_EQ(coefficients[1], 0.9f);
}

TEST(PhysicsBodyTest, NoCurrentStateReadsAsEmpty)
{
  CTestBody body;
  // The getters must cope with a missing state: the mass falls back to 1, the vectors to zero.
  body.m_CurrentState = nullptr;
  EXPECT_EQ(body.getMass(), 1.0f);
  EXPECT_EQ(body.getInertia(), Vec3f{});
  EXPECT_EQ(body.getCenterOfMass(), Vec3f{});
  EXPECT_EQ(body.getModelVelocity(), Vec3f{});
  EXPECT_EQ(body.getModelAngularVelocity(), Vec3f{});
}

TEST(PhysicsBodyTest, InitSetsPeriodsKindAndNetworkState)
{
  CFGREADER config;
  config.LoadFromText("class_name = \"CTestBody\"\n", "LuaScripts/WorldObjects/TestBody.txt");
  CTestBody owner;
  // A new body already has an info update due, so the flag is cleared to show that init() raises
  // it again.
  owner.m_InfoUpdate = 0;
  ASSERT_TRUE(owner.init(&config, nullptr));
  EXPECT_TRUE(owner.isInitialised());
  EXPECT_EQ(owner.m_NetworkActive, 1);
  EXPECT_EQ(owner.getGameObjectType(), GOT_PLANE);
  EXPECT_TRUE(owner.isInfoUpdateDue()); // the kind changed
  EXPECT_NEAR(owner.getIntake().m_fPacketInterval, 0.2f, 1e-7); // 10 steps of 0.02 s

  CTestBody replica;
  replica.setNetworkReplica();
  ASSERT_TRUE(replica.init(&config, nullptr));
  // Unlike an owner, a replica is not network active after init().
  EXPECT_EQ(replica.m_NetworkActive, 0);
  EXPECT_FALSE(replica.isNetworkActive());
}

class CMonitor : public CCommandMonitor
{
public:
  CMonitor() : CCommandMonitor(9, nullptr, GOT_NONE) {}
};

TEST(PhysicsBodyTest, SetEnabledReachesChildrenAndMonitorOfOwners)
{
  CTestBody parent(1 << 10);
  CTestBody child(2 << 10);
  CTestBody replicaChild(3 << 10);
  // Replicas are left out when a parent passes its enabled state and state flag down, so this
  // child must keep its own values below.
  replicaChild.setNetworkReplica();
  SAttachSite site;
  site.m_iId = 4;
  ASSERT_TRUE(parent.insertAttachSite(site));
  ASSERT_TRUE(parent.attachChild(&child, 4));
  ASSERT_TRUE(parent.attachChild(&replicaChild, 4));
  CMonitor monitor;
  parent.setCommandMonitor(&monitor);
  parent.m_InfoUpdate = 0;

  parent.setEnabled(false);
  EXPECT_FALSE(parent.isEnabled());
  EXPECT_TRUE(parent.isInfoUpdateDue());
  EXPECT_FALSE(child.isEnabled());
  EXPECT_TRUE(replicaChild.isEnabled());
  EXPECT_FALSE(monitor.isEnabled());

  parent.setStateFlag(3);
  EXPECT_EQ(child.getStateFlag(), 3);
  EXPECT_EQ(replicaChild.getStateFlag(), 0);

  // Enabling must leave the network state alone, while disabling a replica clears both the active
  // mark and the pending packet, so that an old packet is not taken in later.
  replicaChild.m_NetworkActive = 1;
  replicaChild.getIntake().m_Received.m_Pending = 1;
  replicaChild.setEnabled(true);
  EXPECT_EQ(replicaChild.m_NetworkActive, 1);
  replicaChild.setEnabled(false);
  EXPECT_EQ(replicaChild.m_NetworkActive, 0);
  EXPECT_EQ(replicaChild.getIntake().m_Received.m_Pending, 0);
}

TEST(PhysicsBodyTest, AttachAndDetach)
{
  CTestBody parent(1 << 10);
  CTestBody child(2 << 10);
  CTestBody grandChild(3 << 10);
  EXPECT_FALSE(parent.attachChild(&child, 1)); // no such site
  EXPECT_EQ(child.getParentBody(), nullptr);
  SAttachSite site;
  site.m_iId = 1;
  ASSERT_TRUE(parent.insertAttachSite(site));
  // Site ids are unique within a body, so a second insert with id 1 is refused.
  EXPECT_FALSE(parent.insertAttachSite(site));
  ASSERT_TRUE(child.insertAttachSite(site));
  ASSERT_TRUE(parent.attachChild(&child, 1));
  ASSERT_TRUE(child.attachChild(&grandChild, 1));
  EXPECT_EQ(grandChild.getRootBody(), &parent);
  EXPECT_EQ(child.getParentBody(), &parent);
  EXPECT_EQ(parent.getAttachSiteOfChild(&child), parent.findAttachSite(1));
  // The lookup covers direct children only; a grandchild is found through its own parent.
  EXPECT_EQ(parent.getAttachSiteOfChild(&grandChild), nullptr);

  parent.detachChild(&grandChild); // not its child
  EXPECT_EQ(grandChild.getParentBody(), &child);
  parent.detachChild(&child);
  EXPECT_EQ(child.getParentBody(), nullptr);
  EXPECT_TRUE(parent.getChildren().empty());
  // Detaching moves the whole subtree: the grandchild stays linked to the child, which becomes its
  // root.
  EXPECT_EQ(grandChild.getRootBody(), &child);
}

// A body has at most one parent, so a new attach has to remove it from the old parent's children
// as well as change its own link.
TEST(PhysicsBodyTest, AttachingToAnotherParentUnlinksTheOldOne)
{
  CTestBody first(1 << 10);
  CTestBody second(2 << 10);
  CTestBody child(3 << 10);
  SAttachSite site;
  site.m_iId = 1;
  ASSERT_TRUE(first.insertAttachSite(site));
  ASSERT_TRUE(second.insertAttachSite(site));
  ASSERT_TRUE(first.attachChild(&child, 1));
  // Straight from one parent to the other, as a replay moves a body.
  ASSERT_TRUE(second.attachChild(&child, 1));
  EXPECT_EQ(child.getParentBody(), &second);
  EXPECT_TRUE(first.getChildren().empty()) << "no stale link on the old parent";
  EXPECT_EQ(second.getAttachSiteOfChild(&child), second.findAttachSite(1));
  // The old parent's detach leaves the new link alone; attaching again to the same parent keeps it.
  first.detachChild(&child);
  EXPECT_EQ(child.getParentBody(), &second);
  // Attaching again to the same parent succeeds without adding a second entry.
  ASSERT_TRUE(second.attachChild(&child, 1));
  EXPECT_EQ(second.getChildren().size(), 1u);
  second.detachChild(&child);
  EXPECT_EQ(child.getParentBody(), nullptr);
}

TEST(PhysicsBodyTest, FormatString128)
{
  char buffer[128];
  EXPECT_EQ(formatString128(buffer, "%s;%d", "tank", 12), 7);
  EXPECT_STREQ(buffer, "tank;12");
  std::string longText(130, 'x');
  // The buffer holds 127 characters and the terminator. Longer text is cut to fit and still
  // terminated, and −1 reports the cut instead of a length.
  EXPECT_EQ(formatString128(buffer, "%s", longText.c_str()), -1);
  EXPECT_EQ(std::string(buffer), std::string(127, 'x'));
  // Exactly 127 characters is the longest text that fits, so the length comes back and not −1.
  EXPECT_EQ(formatString128(buffer, "%s", std::string(127, 'y').c_str()), 127);
}

TEST(PhysicsBodyTest, PackArgument)
{
  struct Case
  {
    std::int32_t id;
    float value;
    std::uint16_t flags;
    std::uint32_t word;
  };
  // The id fills the upper 16 bits and the value the lower 16, in an encoding picked by the flags:
  // 0.5 with 0x0080 gives 0x5FFF, yet the larger 1.0 with 0x0200 gives only 0x3FFF. NaN packs as
  // zero, so the last word holds just the id.
  for (Case c : {Case{7, 1.5f, 0x0001, 0x0007BFFFu}, Case{7, 0.5f, 0x0080, 0x00075FFFu},
                 Case{3, -2.0f, 0x0081, 0x00038000u}, Case{2, 1.0f, 0x0200, 0x00023FFFu},
                 Case{1, std::nanf(""), 0x0000, 0x00010000u}})
  {
    SAnimationVal value;
    value.m_iId = c.id;
    value.setValue(c.value);
    value.m_uFlags = c.flags;
    EXPECT_EQ(CPhysicsBody::packArgument(value), c.word) << c.id << " " << c.value;
  }
}
} // namespace

namespace
{
// Takes no parent that would close a loop, so that a refused attach cannot hang the test.
class CLoopProbeBody : public PhysicsTest::CTestBody
{
public:
  explicit CLoopProbeBody(std::int32_t gid) : CTestBody(gid) {}
  void setParent(SimulationSystem::CPhysicsBody* parent) override
  {
    // Walks up from the offered parent. Meeting this body on the way means the link would close a
    // loop, and a walk to the root would then never end.
    for (SimulationSystem::CPhysicsBody* above = parent; above; above = above->getParentBody())
      if (above == this)
      {
        m_bLoopOffered = true;
        return;
      }
    CTestBody::setParent(parent);
  }
  // Tells a refusal made before setParent() from one that only this override made harmless.
  bool m_bLoopOffered = false;
};

TEST(PhysicsBodyTest, AttachRefusesLoops)
{
  CLoopProbeBody parent(1 << 10);
  CLoopProbeBody child(2 << 10);
  SimulationSystem::SAttachSite site;
  site.m_iId = 1;
  ASSERT_TRUE(parent.insertAttachSite(site));
  ASSERT_TRUE(child.insertAttachSite(site));
  ASSERT_TRUE(parent.attachChild(&child, 1));
  EXPECT_FALSE(parent.attachChild(&parent, 1));
  EXPECT_FALSE(child.attachChild(&parent, 1));
  // In both refused calls the would-be child is parent, so its mark alone shows whether a loop was
  // ever offered.
  EXPECT_FALSE(parent.m_bLoopOffered);
  EXPECT_TRUE(parent.getChildren().count(&child) == 1 && parent.getChildren().size() == 1u);
  EXPECT_TRUE(child.getChildren().empty());
  EXPECT_EQ(child.getRootBody(), &parent);
}
} // namespace

// Each step of an initialised body counts, so per-step caches refresh and age can be told.
TEST(PhysicsBodyTest, UpdateCountsStepsOnlyOnceInitialised)
{
  CTestBody body;
  body.update(0.02);
  // The step before init() must leave the count at zero, so the two steps after it give exactly 2.
  EXPECT_EQ(body.getUpdateCount(), 0);
  CFGREADER config;
  config.LoadFromText("class_name = \"CTestBody\"\n", "LuaScripts/WorldObjects/TestBody.txt");
  ASSERT_TRUE(body.init(&config, nullptr));
  body.update(0.02);
  body.update(0.02);
  EXPECT_EQ(body.getUpdateCount(), 2);
}
