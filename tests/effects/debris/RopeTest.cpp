// Ropes between solid pieces made through the object factory, weightless so that they stay where
// the test puts them: the one constraint contact of each kind of rope as the world's pair
// processing asks for it, the pull it gives, the wire's cut, a flexible rope's chain, the rope's
// own pose and the link packet.
#include "effects/debris/FlexRope.h"
#include "effects/debris/Rope.h"
#include "effects/debris/SolidTrash.h"
#include "objects/Creator.h"
#include "objects/RotationHelpers.h"
#include "simulation/SimulationThread.h"
#include "tests/objects/replication/ReplicationSupport.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Every frame the tests run lasts this long, so a stop impulse is applied 50 times a second. The
// damping check with a replica end writes that 50 out as a literal and has to change together with
// this value.
constexpr float STEP = 0.02f;
// Must equal the mass written to End.txt in SetUp, because the expected impulses are worked out
// from it. Heavy.txt has its own 1000 kg.
constexpr float MASS = 50.0f;
// The separation force per metre of overshoot and unit of effective mass: 8 × 9.8 / 0.2 s.
constexpr float SEPARATION_PER_METRE = 8.0f * 9.8f / 0.2f;
// A stop impulse acts as a force of this many impulses a second.
constexpr float STEP_RATE = 1.0f / STEP;

// Each test writes its scripts through SetUp, places two bodies with ends(), makes a rope and ties
// it with attach(). From there it either asks the rope for its contact directly through
// contacts(), where nothing moves, or lets frames() run the whole world. What the ropes send is
// read back from m_Net and can be fed to a second rope that plays the replica.
class RopeTest : public TestSupport::CObjectFolderTest
{
protected:
  RopeTest() : CObjectFolderTest("kalvex_rope_") {}
  CSimulationThread& world() override { return m_World; }

  // The scripts are on disk before any object is asked for, and the creators are registered only
  // after the mission is loaded, since the factory is taken from the loaded world. Every class
  // named in a script here has its creator registered below.
  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    std::filesystem::create_directories(m_Root / "collision");
    std::filesystem::copy_file(sourceData("collision/box.col"), m_Root / "collision/box.col");
    std::filesystem::copy_file(sourceData("collision/wire.col"), m_Root / "collision/wire.col");
    write("End.txt", "class_name = CSolidTrash\ncollisionbody = collision/box.col\nmass = 50\nGravityK = 0\n"
                     "Spin = false\nDestroyDelay = 0\n");
    write("Heavy.txt", "class_name = CSolidTrash\ncollisionbody = collision/box.col\nmass = 1000\nGravityK = 0\n"
                       "Spin = false\nDestroyDelay = 0\n");
    // Without a SpringK this rope uses the separation force. Its range of 0 to 10 m is what makes
    // a 5 m stretch read as size 0.5 in the pose test.
    write("Rigid.txt", "class_name = CRope\nlength = 5\nAnimatedSizeRange = 0, 10\n");
    // SpringD = 0 leaves the damping out, so the expected pull is SpringK times the stretch alone.
    write("Spring.txt", "class_name = CRope\nlength = 5\nSpringK = 1000\nSpringD = 0\n");
    // RepositionOnLink = false keeps attach() from moving an end, so the bodies stay exactly where
    // a test put them. Between MinLength and length, 3 to 5 m, this rope does nothing.
    write("Short.txt", "class_name = CRope\nlength = 5\nMinLength = 3\nRepositionOnLink = false\n");
    // The limit is mass times speed across the wire: the 1000 kg body of Heavy.txt reaches 250000
    // at 250 m/s.
    write("Wire.txt", "class_name = CWireRope\nlength = 50\nImpulseToDestroy = 250000\n");
    write("Cable.txt", "class_name = CWireRope\ncollisionbody = collision/wire.col\nlength = 50\n"
                       "AnimatedSizeRange = 0, 50\n");
    write("Node.txt", "class_name = CRopeNode\ncollisionbody = collision/box.col\nvisualimage = 1 node.epl\n"
                      "mass = 2\nGravityK = 0\n");
    // The spring constant is per chain, not final: the flexible rope test expects it multiplied by
    // the number of segments less one.
    write("Seg.txt", "class_name = CRopeSeg\nSpringK = 100\nRotArgs0 = 21, 22\nRotArgs1 = 23, 24\n");
    // One count below the smallest chain, one that is kept as it is and one above the largest; the
    // flexible rope test picks these files by number.
    for (int segments : {1, 4, 20})
      write("Flex" + std::to_string(segments) + ".txt",
            "class_name = CFlexRope\nlength = 20\nsegments = " + std::to_string(segments) +
              "\nRopeNode = LuaScripts/WorldObjects/Node.txt\nRopeSeg = LuaScripts/WorldObjects/Seg.txt\n");
    ASSERT_TRUE(m_World.loadFlatMission(SNM_SINGLE, 0));
    m_Factory = m_World.getFactory();
    m_Factory->registerCreator("CSolidTrash", new CNetCreator<CSolidTrash>);
    // The test never makes nodes or segments itself, but the flexible rope's chain consists of
    // them, so their classes need creators too.
    m_Factory->registerCreator("CRopeNode", new CNetCreator<CRopeNode>);
    m_Factory->registerCreator("CRope", new CNetCreator<CRope>);
    m_Factory->registerCreator("CRopeSeg", new CNetCreator<CRopeSeg>);
    m_Factory->registerCreator("CFlexRope", new CNetCreator<CFlexRope>);
    m_Factory->registerCreator("CWireRope", new CNetCreator<CWireRope>);
  }

  // Makes an object from a script name and casts it to the class the test expects. A script of
  // another class gives null just as a failed creation does, so callers check the result before
  // using it.
  template <class T>
  T* make(const std::string& name)
  {
    auto* made = dynamic_cast<T*>(m_World.createObject(("LuaScripts/WorldObjects/" + name).c_str(), 0, nullptr));
    // A non-fatal check, because gtest's fatal ones can't be used in a function that returns a
    // value.
    EXPECT_NE(made, nullptr) << name;
    return made;
  }

  // Two ends d apart along x at 100 m, stepped twice so that a rope may act on them.
  void ends(double d, const char* second = "End.txt")
  {
    m_A = make<CSolidTrash>("End.txt");
    m_B = make<CSolidTrash>(second);
    ASSERT_TRUE(m_A && m_B);
    m_A->setPosition(0.0, 100.0, 0.0);
    m_B->setPosition(d, 100.0, 0.0);
    frames(2);
  }
  // Runs the complete world step, pair processing included, so a taut rope does act on its ends
  // here, unlike in contacts().
  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
      m_World.simulateFrame(STEP);
  }
  // The records the rope gives the pair, as the world's pair processing asks for them.
  int contacts(CRope* rope)
  {
    // Fresh records on each call, so that nothing from an earlier query can pass for a result of
    // this one. There is room for four although a rope is expected to fill one at most.
    m_Records.assign(4, SBodyContact{});
    return rope->buildConstraint(m_A, m_B, m_Records.data(), 4);
  }

  // The link state packet as the hub hands it to a replica from that sender.
  static bool deliverState(CRope* replica, const std::vector<std::uint8_t>& payload, int sender)
  {
    // A state packet names its sender in the object's id.
    const std::uint32_t gid = (replica->getGid() & ~0x3FFu) | std::uint32_t(sender);
    // The low ten bits of the id are replaced by the sender, the rest still names the replica.
    // With sender 2, for example, an id ending in 0 there ends in 2, which is how a test plays a
    // foreign peer.
    SNetPacketHeader header = SNetPacketHeader::make(gid, replica->getObjType(), 0, NETMODE_STATE);
    CNetPacket packet(header, payload.data(), payload.size());
    return replica->receiveLinkState(&packet);
  }
  // The link states the rope has sent so far.
  std::vector<std::vector<std::uint8_t>> sentStates(const CRope* rope) const
  {
    // Filtered by the rope's own id, so several ropes on the same ends don't mix up their packets.
    std::vector<std::vector<std::uint8_t>> states;
    for (const auto& sent : m_Net.fromSlot(rope->getGid(), 0))
      states.push_back(sent.m_Bytes);
    return states;
  }
  // A record of the pair as a rope's constraint builds it: at the two points, A's normal.
  SBodyContact pairRecord(const Vec3d& pointA, const Vec3d& pointB, const Vec3f& normal) const
  {
    // The velocities are those of each body at its own point, so spin counts when a point is off
    // the centre. The depth is left at its default; a test of the separation force has to set it.
    SBodyContact record;
    record.m_Point = pointA;
    record.m_Normal = normal;
    record.m_Velocity = m_A->getVelocityAt(pointA);
    record.m_OtherVelocity = m_B->getVelocityAt(pointB);
    record.m_pOther = m_B;
    return record;
  }

  // Declared before the world, so it is constructed first and destroyed last, and is there for the
  // world's whole life.
  ReplicationTest::CNetRecorder m_Net;
  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
  // Both pointers are replaced by each call of ends(). They are not cleared when the world's
  // objects are removed, so a test that empties the world calls ends() again before using them.
  CSolidTrash* m_A = nullptr;
  CSolidTrash* m_B = nullptr;
  std::vector<SBodyContact> m_Records;
};
} // namespace

// At 4 m the 5 m rope gives no record at all. At 6 m it is 1 m over, and the pull is 392 × 1 × 25
// = 9800 along +x, which draws A towards B.
TEST_F(RopeTest, ARigidRopeIsSlackWithinItsLengthAndPullsAnOvershootBack)
{
  ends(4.0);
  auto* rope = make<CRope>("Rigid.txt");
  ASSERT_NE(rope, nullptr);
  EXPECT_EQ(rope->getObjectType(), GOT_ROPE);
  ASSERT_TRUE(rope->attach(m_A, m_B));
  EXPECT_EQ(contacts(rope), 0) << "4 m on a 5 m rope";
  // B is moved without a step in between: the rope reads the positions at the moment it is asked.
  m_B->setPosition(6.0, 100.0, 0.0);
  ASSERT_EQ(contacts(rope), 1);
  const SBodyContact& record = m_Records[0];
  EXPECT_EQ(record.m_iFlags, CRope::KIND_CONSTRAINT);
  EXPECT_EQ(record.m_pOther, m_B);
  EXPECT_NEAR(record.m_Normal.x, -1.0f, 1e-6f);
  // The depth is the whole distance between the ends, 6 m, not the 1 m of overshoot.
  EXPECT_NEAR(record.m_fDepth, 6.0f, 1e-5f);
  // Nothing moving: the separation force alone, 8 × 9.8 / (K × 0.2 s) × 1 m with K = 2 / MASS
  // for two ends held at their centres (the overshoot's pull was 50 × 1 m / K before).
  EXPECT_NEAR(record.m_Impulse.x, SEPARATION_PER_METRE * 1.0f * MASS / 2.0f, 0.05f);
  EXPECT_NEAR(record.m_Impulse.y, 0.0f, 1e-3f);
}

// The same overshoot as in the rigid test, but applied by the world step, so this covers the way
// from the rope's record to the bodies' velocities.
TEST_F(RopeTest, TheWorldsPairPassPullsTheEndsOfATautRopeTogether)
{
  ends(4.0);
  auto* rope = make<CRope>("Rigid.txt");
  ASSERT_NE(rope, nullptr);
  ASSERT_TRUE(rope->attach(m_A, m_B));
  m_B->setPosition(6.0, 100.0, 0.0);
  frames(1);
  EXPECT_GT(m_A->getLinearVelocity().x, 0.0f);
  EXPECT_LT(m_B->getLinearVelocity().x, 0.0f);
  // Both ends weigh the same, so equal and opposite forces must give equal and opposite speeds.
  EXPECT_NEAR(m_A->getLinearVelocity().x, -m_B->getLinearVelocity().x, 1e-4f);
  // The shortest distance over one second is kept rather than the last one, because a slack rope
  // doesn't hold weightless ends and they may drift on after the pull.
  double shortest = 6.0;
  for (int frame = 0; frame < 50; ++frame)
  {
    frames(1);
    shortest = std::min(shortest, Math::length(m_B->getCogPosition() - m_A->getCogPosition()));
  }
  EXPECT_LT(shortest, 5.05) << "pulled back within the rope";
}

// The stretch is capped at 1 m before it is multiplied by SpringK: 8 m is 3 m over and gives 1000,
// while 5.5 m is 0.5 m over, below the cap, and gives 500.
TEST_F(RopeTest, ASpringRopePullsAtMostAsForOneMetre)
{
  ends(4.0);
  auto* rope = make<CRope>("Spring.txt");
  ASSERT_NE(rope, nullptr);
  ASSERT_TRUE(rope->attach(m_A, m_B));
  m_B->setPosition(8.0, 100.0, 0.0);
  ASSERT_EQ(contacts(rope), 1);
  EXPECT_NEAR(m_Records[0].m_Impulse.x, 1000.0f, 1e-3f) << "stretched 3 m, pulls as for 1 m";
  m_B->setPosition(5.5, 100.0, 0.0);
  ASSERT_EQ(contacts(rope), 1);
  EXPECT_NEAR(m_Records[0].m_Impulse.x, 500.0f, 0.01f);
}

// At 2 m the rope is 1 m under its MinLength of 3 m. The force has the size of a 1 m overshoot,
// 9800, but pushes A away from B. At 4 m the distance lies between the two limits and there is no
// record.
TEST_F(RopeTest, TooShortARopePushesItsEndsApart)
{
  ends(2.0);
  auto* rope = make<CRope>("Short.txt");
  ASSERT_NE(rope, nullptr);
  ASSERT_TRUE(rope->attach(m_A, m_B));
  ASSERT_EQ(contacts(rope), 1);
  EXPECT_NEAR(m_Records[0].m_Normal.x, 1.0f, 1e-6f) << "the normal turned";
  EXPECT_NEAR(m_Records[0].m_Impulse.x, -SEPARATION_PER_METRE * 1.0f * MASS / 2.0f, 0.05f);
  m_B->setPosition(4.0, 100.0, 0.0);
  EXPECT_EQ(contacts(rope), 0);
}

// A replica end stretches the allowed length by the grow factor: 5 m × 1.2 = 6 m. Between 5 and 6
// m the rope gives a record that only damps, and beyond 6 m the separation force counts from
// there, so 6.5 m gives 392 × 0.5 × 50 = 9800.
TEST_F(RopeTest, WithAReplicaEndARigidRopeOnlyDampsWithinItsAllowance)
{
  ends(4.0);
  auto* rope = make<CRope>("Rigid.txt");
  ASSERT_NE(rope, nullptr);
  EXPECT_FLOAT_EQ(rope->getGrowFactor(), 1.2f);
  ASSERT_TRUE(rope->attach(m_A, m_B));
  // Marked after the rope is tied, so the rope has to look at the state of its ends at each query
  // rather than only in attach().
  m_B->setNetworkReplica();
  m_B->setPosition(5.5, 100.0, 0.0);
  ASSERT_EQ(contacts(rope), 1);
  EXPECT_NEAR(Math::length(m_Records[0].m_Impulse), 0.0f, 1e-4f) << "at rest between 5 and 6 m";
  m_B->setPosition(6.5, 100.0, 0.0);
  ASSERT_EQ(contacts(rope), 1);
  // 0.5 m past the allowance; the replica end gives nothing: K = 1 / MASS.
  EXPECT_NEAR(m_Records[0].m_Impulse.x, SEPARATION_PER_METRE * 0.5f * MASS, 0.05f);
  // A step leaves A moving away from B, which the rope then damps alone.
  m_B->setPosition(5.5, 100.0, 0.0);
  m_A->setInitialVelocity(Vec3f{-1.0f, 0.0f, 0.0f});
  frames(1);
  // The step moved A by up to 0.02 m. Putting it back restores exactly 5.5 m, halfway between 5
  // and 6, on which the factor of one half below rests.
  m_A->setPosition(0.0, 100.0, 0.0);
  ASSERT_EQ(contacts(rope), 1);
  EXPECT_LT(m_Records[0].m_Velocity.x, 0.0f);
  // The impulse that stops A's motion away, 50 times a second, half of it halfway into the
  // allowance (this was lessened by the closing speed before; a separating motion is not).
  const float away = -m_Records[0].m_Velocity.x;
  // At 1 m/s away this would be 1 × 50 × 50 × 0.5 = 1250. The speed is read from the record
  // because the step itself may already have slowed A.
  EXPECT_NEAR(m_Records[0].m_Impulse.x, away * MASS * 50.0f * 0.5f, 0.05f) << "damps A's motion away";
}

// The ends lie along x, so only y and z of a crossing body's velocity count. 1000 kg at 125 m/s is
// 125000, half the limit, and leaves the wire whole; at 250 m/s it meets the limit exactly, and
// that is enough to cut.
TEST_F(RopeTest, ACrossingAsHeavyAndFastAsTheLimitCutsTheWire)
{
  ends(50.0, "Heavy.txt");
  auto* wire = make<CWireRope>("Wire.txt");
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(wire->getObjectType(), GOT_WIRE);
  EXPECT_EQ(wire->getControlState(), 0);
  EXPECT_EQ(wire->getContactMask(), 64);
  // A link answers no contact itself; the pass still meets the wire with what crosses it.
  EXPECT_TRUE(wire->hasNoPhysics());
  ASSERT_TRUE(wire->attach(m_A, m_B));
  frames(1);
  SBodyContact crossing;
  crossing.m_pOther = m_B;
  // 1000 kg at 125 m/s across the wire, and at 400 m/s along it, which does not count.
  crossing.m_OtherVelocity = Vec3f{400.0f, 0.0f, 125.0f};
  EXPECT_TRUE(wire->handleContact(crossing, 1));
  EXPECT_FLOAT_EQ(wire->getStress(), 1.0f);
  EXPECT_EQ(wire->getStateFlag(), 0);
  crossing.m_OtherVelocity = Vec3f{0.0f, 250.0f, 0.0f};
  wire->handleContact(crossing, 1);
  EXPECT_EQ(wire->getStateFlag(), 1) << "cut";
  // The id is taken while the wire still exists. The contact only sets the state flag, the next
  // step removes the object, and the pointer must not be used after that.
  const std::int32_t id = wire->getId();
  frames(1);
  EXPECT_EQ(m_World.getObject(id), nullptr);
}

// The span runs from 0 to 40 m, so the midpoint is at 20 m and the radius must be 20 m to cover
// both ends. A smaller radius could make the pair pre-check miss a body near an end, such as the
// piece 15 m out.
TEST_F(RopeTest, AWireStandsImmovableAtItsMidpointAndMeetsABodyAnywhereAlongItsSpan)
{
  ends(40.0);
  auto* wire = make<CWireRope>("Cable.txt");
  ASSERT_NE(wire, nullptr);
  ASSERT_TRUE(wire->attach(m_A, m_B));
  auto* piece = make<CSolidTrash>("End.txt");
  ASSERT_NE(piece, nullptr);
  // Astride the wire 15 m from its midpoint.
  piece->setPosition(35.0, 100.0, 0.3);
  frames(2);
  // Asked through the base type, as code that treats the wire like any other body sees it.
  CPhysicsBody* body = wire;
  EXPECT_NEAR(body->getWorldPosition().x, 20.0, 1e-6);
  EXPECT_NEAR(body->getWorldPosition().y, 100.0, 1e-6);
  EXPECT_NEAR(body->getWorldPointCached(0).x, 20.0, 1e-6) << "the pair pre-check's centre";
  EXPECT_FLOAT_EQ(body->getShapeRadius(0), 20.0f) << "0.8 of the 0..50 m range, halved";
  EXPECT_FLOAT_EQ(body->getMass(), 1e10f);
  EXPECT_FLOAT_EQ(body->getInertia().y, 1e10f);
  EXPECT_EQ(body->getCenterOfMass().x, 0.0f);
  SBodyContact records[8];
  const int count = body->collideWithBody(piece, records, 8);
  ASSERT_GT(count, 0);
  // Only the one bit is compared, so the record may carry others as well.
  EXPECT_EQ(records[0].m_iFlags & CWireRope::CUT_BIT, CWireRope::CUT_BIT);
  // The contact can lie anywhere on the piece, not just at its centre, hence the wide tolerance.
  // What matters is that it is near 35 m and not at the wire's midpoint.
  EXPECT_NEAR(records[0].m_Point.x, 35.0, 0.6);
  piece->setPosition(35.0, 102.0, 0.0);
  frames(1);
  EXPECT_EQ(body->collideWithBody(piece, records, 8), 0) << "clear above the wire";
}

// The chain is built in the step after attach(). For 4 segments over 20 m the nodes stand 5 m
// apart, each segment is 5 × 0.8 = 4 m long, and its spring constant is 100 × 3 = 300.
TEST_F(RopeTest, AFlexibleRopeBuildsItsChainOnceBothEndsAreReady)
{
  struct SCase
  {
    int m_iConfigured;
    // The expected number, not the configured one: 1 is raised to 2 and 20 is lowered to 8.
    std::size_t m_Segments;
  } cases[] = {{1, 2}, {4, 4}, {20, 8}};
  for (const SCase& c : cases)
  {
    ends(20.0);
    // Counted after the ends are made and before the rope builds its nodes, so any node that did
    // count would show as a difference.
    const std::int32_t live = CSolidTrash::getLiveCount();
    auto* rope = make<CFlexRope>("Flex" + std::to_string(c.m_iConfigured) + ".txt");
    ASSERT_NE(rope, nullptr);
    ASSERT_TRUE(rope->attach(m_A, m_B));
    frames(1);
    EXPECT_EQ(rope->getSegments().size(), c.m_Segments) << c.m_iConfigured;
    ASSERT_EQ(rope->getNodes().size(), c.m_Segments - 1) << c.m_iConfigured;
    EXPECT_EQ(CSolidTrash::getLiveCount(), live) << "nodes do not count";
    auto* node = dynamic_cast<CRopeNode*>(m_World.getObject(rope->getNodes()[0]));
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->getCogPosition().x, 20.0 / double(c.m_Segments), 1e-6);
    auto* segment = dynamic_cast<CRopeSeg*>(m_World.getObject(rope->getSegments()[0]));
    ASSERT_NE(segment, nullptr);
    EXPECT_FLOAT_EQ(segment->getLength(), 20.0f / float(c.m_Segments) * 0.8f);
    EXPECT_FLOAT_EQ(segment->getSpringK(), 100.0f * float(c.m_Segments - 1));
    EXPECT_EQ(segment->getEndBody(0), m_A);
    EXPECT_FALSE(segment->isNetworkTransfer());
    // A second step with the chain already there must not build another one.
    frames(1);
    EXPECT_EQ(rope->getSegments().size(), c.m_Segments) << "once";
    // The nodes go with the rope, the segments once their node is gone.
    const std::vector<std::int32_t> nodes = rope->getNodes(), segments = rope->getSegments();
    rope->setStateFlag(1);
    // More than one step, because the removal runs down the chain: the segments can go only after
    // they have lost a node.
    frames(3);
    for (std::int32_t id : nodes)
      EXPECT_EQ(m_World.getObject(id), nullptr);
    for (std::int32_t id : segments)
      EXPECT_EQ(m_World.getObject(id), nullptr);
    // Clears the place for the next case, whose ends are put at the same spots.
    m_World.removeAllObjects();
  }
}

// B is moved onto the z axis because on a rope along x an identity orientation would pass the last
// check too. The ends are 6 m apart on a 5 m rope, and attach() closes the extra metre at once by
// moving A to z = 1, so the midpoint is (1 + 6) / 2 = 3.5.
TEST_F(RopeTest, TheRopeSitsBetweenItsEndsAlongThemAndShowsItsStretch)
{
  ends(6.0);
  m_B->setPosition(0.0, 100.0, 6.0);
  frames(1);
  // A link is tied before its first step: one without ends goes at that step.
  auto* rope = make<CRope>("Rigid.txt");
  ASSERT_NE(rope, nullptr);
  ASSERT_TRUE(rope->attach(m_A, m_B));
  EXPECT_NEAR(m_A->getCogPosition().z, 1.0, 1e-6) << "the lighter end (A on equal mass) moved in by 1 m";
  frames(1);
  EXPECT_NEAR(rope->getMidpoint().z, 3.5, 0.01);
  EXPECT_NEAR(rope->getSize(), 0.5f, 0.01f) << "5 m of a 0..10 m range";
  CQuickVector<SAnimationVal> list;
  rope->getAnimationState(list);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].m_iId, 20);
  SWorldState state;
  rope->getWorldState(state);
  Math::Matrix<4, double> axes = Math::Matrix<4, double>::identity();
  const Quatf& q = state.m_Orientation;
  quaternionToMatrix(Math::Rotation3<double>(q.x, q.y, q.z, q.w), axes);
  // Row 0 holds the direction of the rope's x axis, and its z component must be 1.
  EXPECT_NEAR(axes.m[0][2], 1.0, 1e-5) << "x along the rope";
}

// One point is given, so the packet has 25 bytes: the flags, two ids of 4 bytes from offset 1, two
// convex indices of 2 bytes from offset 9, and the point from offset 13. The second half feeds
// damaged copies to a replica before the good one.
TEST_F(RopeTest, TheLinkPacketTiesTheOwnersEndsOnAReplica)
{
  ends(4.0);
  auto* rope = make<CRope>("Rigid.txt");
  ASSERT_NE(rope, nullptr);
  const Vec3f point{0.0f, 0.5f, 0.0f};
  ASSERT_TRUE(rope->attach(m_A, -1, &point, m_B, 7, nullptr));
  EXPECT_EQ(rope->getEndConvex(1), -1) << "past the box's one convex";
  frames(1);
  const auto sent = m_Net.fromSlot(rope->getGid(), 0);
  ASSERT_EQ(sent.size(), 1u);
  const std::vector<std::uint8_t>& bytes = sent[0].m_Bytes;
  ASSERT_EQ(bytes.size(), 13u + 12u);
  EXPECT_EQ(bytes[0], CPhysicsLink::POINT_A);
  std::int32_t ids[2];
  std::memcpy(ids, bytes.data() + 1, 8);
  EXPECT_EQ(ids[0], m_A->getId());
  EXPECT_EQ(ids[1], m_B->getId());
  // Nothing about the link changed, so this step must not send the state again.
  frames(1);
  EXPECT_EQ(m_Net.fromSlot(rope->getGid(), 0).size(), 1u) << "sent when changed";

  auto* replica = make<CRope>("Rigid.txt");
  ASSERT_NE(replica, nullptr);
  replica->setNetworkReplica();
  auto deliver = [this, replica](const std::vector<std::uint8_t>& payload, int sender) {
    return deliverState(replica, payload, sender);
  };
  std::vector<std::uint8_t> shortOne(bytes.begin(), bytes.end() - 1);
  std::vector<std::uint8_t> oddFlags = bytes;
  // Only bits 1 and 2 stand for points, so 8 is a flag the format doesn't have.
  oddFlags[0] = 8;
  std::vector<std::uint8_t> notFinite = bytes;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(notFinite.data() + 13, &nan, 4);
  std::vector<std::uint8_t> foreign = bytes;
  // 5 × 1024 + 3 = 5123: the low ten bits say 3, while the packet comes from sender 0.
  const std::int32_t other = (5 << 10) | 3;
  std::memcpy(foreign.data() + 1, &other, 4);
  for (const auto& refused : {shortOne, oddFlags, notFinite, foreign})
    EXPECT_FALSE(deliver(refused, 0));
  EXPECT_FALSE(deliver(bytes, 2)) << "another peer";
  // Checked after all refusals and before the good packet: a refused one must leave nothing
  // behind, not even the first id.
  EXPECT_EQ(replica->getEndId(0), -1);
  ASSERT_TRUE(deliver(bytes, 0));
  EXPECT_EQ(replica->getEndId(0), m_A->getId());
  EXPECT_EQ(replica->getEndId(1), m_B->getId());
  EXPECT_FLOAT_EQ(replica->getEndLocalPoint(0).y, 0.5f);
}

TEST_F(RopeTest, TheStopImpulseEndsTheRelativeNormalSpeedAndKeepsTheMomentum)
{
  const Vec3f n{1.0f, 0.0f, 0.0f};
  // At A's centre, and on a lever 0.4 m up from it, which turns A about z as well.
  for (const float lever : {0.0f, 0.4f})
  {
    ends(4.0, "Heavy.txt");
    auto* rope = make<CRope>("Rigid.txt");
    ASSERT_NE(rope, nullptr);
    ASSERT_TRUE(rope->attach(m_A, m_B));
    const float massA = m_A->getTotalMass(), massB = m_B->getTotalMass();
    // Both move fast along z so that the damping of slow bodies stays out.
    m_A->setInitialVelocity(Vec3f{0.3f, 0.0f, 10.0f});
    m_B->setInitialVelocity(Vec3f{-0.1f, 0.0f, 10.0f});
    // Without spin the speed at the lever's end equals that of the centre, so the closing speed is
    // 0.4 m/s in both rounds.
    m_A->setSpin(Vec3f{});
    m_B->setSpin(Vec3f{});
    const Vec3d arm{0.0, double(lever), 0.0};
    const Vec3d pointB = m_B->getCogPosition();
    const SBodyContact record = pairRecord(m_A->getCogPosition() + arm, pointB, n);
    const Vec3f impulse = rope->computeStopImpulse(m_A, record, &pointB);
    // The closed form: 1/mA + 1/mB + r² / I about the axis across the lever and the normal.
    const float k = 1.0f / massA + 1.0f / massB + lever * lever / m_A->getInertiaTensor().m[2][2];
    EXPECT_NEAR(impulse.x, -0.4f / k, 1e-3f) << lever;
    EXPECT_NEAR(impulse.y, 0.0f, 1e-4f);

    const Vec3f momentum = m_A->getLinearVelocity() * massA + m_B->getLinearVelocity() * massB;
    // The impulse acts as a force of 50 times its size over one 0.02 s step, opposite on the two
    // bodies. They are integrated directly, not by a world step, so nothing the rope does itself
    // gets in.
    m_A->addForceAtPoint(impulse * STEP_RATE, &record.m_Point);
    m_B->addForceAtPoint(-impulse * STEP_RATE, &pointB);
    m_A->integrate(STEP);
    m_B->integrate(STEP);
    // Taken at the same lever above A's new centre: with the lever, it is the speed of the contact
    // point that must vanish, not that of A's centre.
    const Vec3f after = m_A->getVelocityAt(m_A->getCogPosition() + arm) - m_B->getVelocityAt(m_B->getCogPosition());
    EXPECT_NEAR(Math::dot(after, n), 0.0f, 2e-3f) << lever;
    const Vec3f kept = m_A->getLinearVelocity() * massA + m_B->getLinearVelocity() * massB;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(kept[i], momentum[i], 0.05f) << lever;
  }
}

// A closing speed is stopped in full. A separating one is damped less and less, down to nothing at
// a fifth of the smaller radius; at a tenth a quarter of the full stop is left. The separation
// force fades with the speed in either direction, by 1 - speed / (2 × radius), and is gone at
// twice the radius.
TEST_F(RopeTest, AStopImpulseIsSoftenedApartAndTheSeparationForceFadesByTheSmallerRadius)
{
  ends(4.0, "Heavy.txt");
  auto* rope = make<CRope>("Rigid.txt");
  ASSERT_NE(rope, nullptr);
  ASSERT_TRUE(rope->attach(m_A, m_B));
  const float radius = std::min(m_A->getShapeRadius(0), m_B->getShapeRadius(0));
  ASSERT_GT(radius, 0.0f);
  const float k = 1.0f / m_A->getTotalMass() + 1.0f / m_B->getTotalMass();
  const Vec3f n{1.0f, 0.0f, 0.0f};
  const Vec3d pointB = m_B->getCogPosition();
  struct SCase
  {
    float m_fSpeed; // of A along n, B at rest
    float m_fStop;  // the expected impulse along n, the force against it
    // The size of the force; the check below turns its sign, as it acts on A against the normal.
    float m_fSeparation;
  } cases[] = {
    {0.5f, -0.5f / k, SEPARATION_PER_METRE / k * std::max(0.0f, 1.0f - 0.25f / radius)},
    {-radius / 10.0f, radius / 10.0f * 0.5f * 0.5f / k, SEPARATION_PER_METRE / k * 0.95f},
    {-radius / 5.0f, 0.0f, SEPARATION_PER_METRE / k * 0.9f},
    {-radius, 0.0f, SEPARATION_PER_METRE / k * 0.5f},
    {-2.0f * radius, 0.0f, 0.0f},
  };
  for (const SCase& c : cases)
  {
    m_A->setInitialVelocity(Vec3f{c.m_fSpeed, 0.0f, 0.0f});
    SBodyContact record = pairRecord(m_A->getCogPosition(), pointB, n);
    // One metre deep, so the expected force is the constant per metre without a further factor.
    record.m_fDepth = 1.0f;
    // Relative to the expected force, which is near 18700 for these masses, too large for a fixed
    // small tolerance in float.
    const float tolerance = 1e-3f * std::max(1.0f, std::fabs(c.m_fSeparation));
    EXPECT_NEAR(rope->computeStopImpulse(m_A, record, &pointB).x, c.m_fStop, 1e-3f) << c.m_fSpeed;
    EXPECT_NEAR(rope->computeSeparationForce(m_A, record, &pointB).x, -c.m_fSeparation, tolerance) << c.m_fSpeed;
  }
}

// The expected packet is put together by hand and compared byte for byte: 1 + 8 + 4 = 13 bytes,
// and 12 more for each point that was given, so 37 with both. The first point comes before the
// second.
TEST_F(RopeTest, TheLinkStateIsThirteenBytesWithoutPointsAndThirtySevenWithBoth)
{
  ends(4.0);
  const Vec3f first{0.25f, 0.5f, -1.0f};
  const Vec3f second{2.0f, 0.0f, 0.125f};
  struct SCase
  {
    const Vec3f* m_pFirst;
    const Vec3f* m_pSecond;
    std::uint8_t m_Flags;
  } cases[] = {{nullptr, nullptr, 0}, {&first, &second, 3}};
  for (const SCase& c : cases)
  {
    auto* rope = make<CRope>("Short.txt");
    ASSERT_NE(rope, nullptr);
    ASSERT_TRUE(rope->attach(m_A, -1, c.m_pFirst, m_B, -1, c.m_pSecond));
    frames(1);
    std::vector<std::uint8_t> expected(13);
    expected[0] = c.m_Flags;
    const std::int32_t ids[2] = {m_A->getId(), m_B->getId()};
    const std::int16_t convexes[2] = {-1, -1};
    std::memcpy(expected.data() + 1, ids, 8);
    std::memcpy(expected.data() + 9, convexes, 4);
    for (const Vec3f* point : {c.m_pFirst, c.m_pSecond})
      if (point)
        for (int i = 0; i < 3; ++i)
        {
          const float value = (*point)[i];
          const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
          expected.insert(expected.end(), bytes, bytes + 4);
        }
    const auto states = sentStates(rope);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], expected);
    EXPECT_EQ(states[0].size(), c.m_pFirst ? 37u : 13u);
  }
}

// A packet only stores the ids; the bodies are looked up at the replica's next step. When one id
// changes, that end alone is let go at once, and the other keeps its body without a new lookup.
TEST_F(RopeTest, AReplicaDropsAnEndWhoseIdChangedAndHoldsTheNewBodyAfterItsNextStep)
{
  ends(4.0);
  auto* third = make<CSolidTrash>("End.txt");
  ASSERT_NE(third, nullptr);
  auto* rope = make<CRope>("Short.txt");
  ASSERT_NE(rope, nullptr);
  ASSERT_TRUE(rope->attach(m_A, m_B));
  frames(1);
  const auto states = sentStates(rope);
  ASSERT_EQ(states.size(), 1u);

  auto* replica = make<CRope>("Short.txt");
  ASSERT_NE(replica, nullptr);
  replica->setNetworkReplica();
  ASSERT_TRUE(deliverState(replica, states[0], 0));
  EXPECT_EQ(replica->getEndBody(0), nullptr) << "resolved at the replica's step";
  frames(1);
  EXPECT_EQ(replica->getEndBody(0), m_A);
  EXPECT_EQ(replica->getEndBody(1), m_B);

  std::vector<std::uint8_t> moved = states[0];
  const std::int32_t id = third->getId();
  // Offset 1 is the first end's id; the rest of the packet stays as it was sent.
  std::memcpy(moved.data() + 1, &id, 4);
  ASSERT_TRUE(deliverState(replica, moved, 0));
  EXPECT_EQ(replica->getEndBody(0), nullptr);
  EXPECT_EQ(replica->getEndId(0), id);
  EXPECT_EQ(replica->getEndBody(1), m_B) << "the same id keeps its body";
  // An end that is let go must also be taken out of its old body's listeners, or that body would
  // keep a pointer to a link that no longer holds it.
  const auto& listeners = m_A->getListeners();
  EXPECT_EQ(std::find(listeners.begin(), listeners.end(), static_cast<CLink*>(replica)), listeners.end());
  frames(1);
  EXPECT_EQ(replica->getEndBody(0), third);
}

// Both ropes live through creation, but the first step removes the one without ends. The tied one
// stays until B is gone; several steps are run because the body has to go before the link can
// notice it.
TEST_F(RopeTest, TheOwnerRemovesALinkAtItsNextStepOnceAnEndIsGoneOrWhenNeverTied)
{
  ends(4.0);
  auto* rope = make<CRope>("Short.txt");
  auto* loose = make<CRope>("Short.txt");
  ASSERT_TRUE(rope && loose);
  // Taken while both ropes exist, since afterwards only a lookup by id can tell whether they are
  // still there.
  const std::int32_t tied = rope->getId(), untied = loose->getId();
  ASSERT_TRUE(rope->attach(m_A, m_B));
  frames(1);
  EXPECT_EQ(m_World.getObject(untied), nullptr) << "never tied";
  ASSERT_EQ(m_World.getObject(tied), rope);
  m_B->setStateFlag(1);
  frames(3);
  EXPECT_EQ(m_World.getObject(tied), nullptr);
}

// A refused attach() must change nothing, so the rope still holds A. In a later accepted call a
// null point means "keep", not "reset to the centre": the y of 1 given at first is still there.
TEST_F(RopeTest, AttachRefusesABodyOnAParentAndKeepsWhatItHeld)
{
  ends(4.0);
  auto* rope = make<CRope>("Short.txt");
  ASSERT_NE(rope, nullptr);
  const Vec3f point{0.0f, 1.0f, 0.0f};
  ASSERT_TRUE(rope->attach(m_A, -1, &point, m_B, -1, nullptr));
  auto* carried = make<CSolidTrash>("End.txt");
  ASSERT_NE(carried, nullptr);
  carried->setParent(m_A);
  EXPECT_FALSE(rope->attach(carried, -1, nullptr, m_B, -1, nullptr));
  EXPECT_EQ(rope->getEndBody(0), m_A);
  ASSERT_TRUE(rope->attach(m_A, -1, nullptr, m_B, -1, nullptr));
  EXPECT_FLOAT_EQ(rope->getEndLocalPoint(0).y, 1.0f) << "a point not given stays";
  // Undoes the parent tie before the fixture takes the world down.
  carried->clearParent(m_A);
}
