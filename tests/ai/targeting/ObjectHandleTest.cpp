// Handles resolved in a world of registered bodies of every target kind and a static block: the
// destroyed thresholds per kind, disabled and inactive replicas, stale ids, flying and classes.
#include "ai/aircraft/targeting/ObjectHandle.h"
#include "objects/GameObjectTypes.h"
#include "objects/SharedGroup.h"
#include "objects/TrueAltitude.h"
#include "tests/collision/blocks/BlockWorld.h"

#include <gtest/gtest.h>

namespace
{
using namespace BlocksTest;

// A handle holds only the world and an id, so a test can keep one while the body is harmed,
// disabled or removed and see its answers change.
class ObjectHandleTest : public BlockWorldTest
{
protected:
  ObjectHandle handle(const CGameObject* object) { return {&m_World, std::uint32_t(object->getId())}; }
  // Health as the body's damage component publishes it.
  static void setHealth(CPhysicsBody* body, float health) { publishBodyHealth(body, health, 0); }
  // The health word keeps 24 bits and rounds: exactly the threshold is carried a fraction of a
  // quantum above it, half a quantum less is carried at it.
  static void setHealthAt(CPhysicsBody* body, float threshold) { setHealth(body, threshold - 0.5f / 16777215.0f); }
};

// Each body is walked through four states under one handle: fresh, just above its threshold, at
// it, and at full health but disabled.
TEST_F(ObjectHandleTest, EachKindIsDestroyedAtItsOwnThreshold)
{
  // The two aircraft kinds are lost at 0.01 of their health, the ground and sea kinds at 0.0001, a
  // hundred times lower.
  const struct
  {
    std::int32_t m_iType;
    float m_fThreshold;
  } kinds[] = {{GOT_PLANE, 0.01f},  {GOT_AEROSTAT, 0.01f},     {GOT_VEHICLE, 0.0001f},       {GOT_TANK, 0.0001f},
               {GOT_SHIP, 0.0001f}, {GOT_SUBMARINE, 0.0001f}, {GOT_STATIC_VEHICLE, 0.0001f}, {GOT_PHYS_PLATFORM, 0.0001f}};
  int index = 0;
  for (const auto& kind : kinds)
  {
    SCOPED_TRACE(kind.m_iType);
    CDamagedBody* body = makeBody(index++, kind.m_iType);
    const ObjectHandle target = handle(body);
    EXPECT_FALSE(target.isTargetDestroyed());
    // One hundredth above the limit, such as 0.000101 for a tank. That is still about 17 quanta of
    // the health word, so rounding cannot carry it down to the threshold.
    setHealth(body, kind.m_fThreshold * 1.01f);
    EXPECT_FALSE(target.isTargetDestroyed());
    // The comparison includes the limit: health exactly at the threshold already counts as
    // destroyed.
    setHealthAt(body, kind.m_fThreshold);
    EXPECT_TRUE(target.isTargetDestroyed());
    // Health goes back to full first, so that only the disabled state can explain the next result.
    setHealth(body, 1.0f);
    body->setEnabled(false);
    EXPECT_TRUE(target.isTargetDestroyed()) << "disabled at full health";
  }
}

TEST_F(ObjectHandleTest, StaticBlocksCountUntilHalfTheirHealthIsGoneAndNotQuite)
{
  CStaticBlock* block = makeBlock(SHED, SHED_ID);
  const ObjectHandle target = handle(block);
  EXPECT_EQ(target.getStaticBlock(), block);
  // At 0.491 the block has lost 0.509 of its health, more than half, and still counts as a target;
  // the limit is 0.49.
  setHealth(block, 0.491f);
  EXPECT_FALSE(target.isTargetDestroyed());
  setHealthAt(block, 0.49f);
  EXPECT_TRUE(target.isTargetDestroyed());
}

// Every way a handle can read as destroyed without any damage: an inactive replica, a kind that is
// no target, no id, no world, and a body that has left the world.
TEST_F(ObjectHandleTest, InactiveReplicasStaleIdsAndOtherKindsAreDestroyed)
{
  CDamagedBody* plane = makeBody(0, GOT_PLANE);
  CDamagedBody* replica = makeBody(1, GOT_TANK);
  // The tank becomes a replica and is first shown active, so being a replica is not in itself
  // enough to count as destroyed.
  replica->setNetworkReplica();
  replica->setNetworkActive(true);
  EXPECT_FALSE(handle(replica).isTargetDestroyed());
  replica->setNetworkActive(false);
  EXPECT_TRUE(handle(replica).isTargetDestroyed()) << "a replica the network made inactive";
  CDamagedBody* track = makeBody(2, GOT_TRACK);
  EXPECT_TRUE(handle(track).isTargetDestroyed());
  EXPECT_TRUE((ObjectHandle{&m_World, ObjectHandle::NONE}).isTargetDestroyed());
  // The id belongs to a live aircraft, so the missing world alone decides the answer.
  EXPECT_TRUE((ObjectHandle{nullptr, std::uint32_t(plane->getId())}).isTargetDestroyed());
  // This handle is made while the aircraft is registered and outlives its removal. The id is
  // looked up at each call, so the result turns to null instead of pointing at the removed body.
  const ObjectHandle gone = handle(plane);
  EXPECT_FALSE(gone.isTargetDestroyed());
  remove(plane);
  EXPECT_EQ(gone.resolve(), nullptr);
  EXPECT_TRUE(gone.isTargetDestroyed());
}

// A typed resolver gives null when the id is valid but the body is of another kind, so callers
// must check each result.
TEST_F(ObjectHandleTest, ResolversCheckTheKind)
{
  CDamagedBody* plane = makeBody(0, GOT_PLANE);
  CDamagedBody* tank = makeBody(1, GOT_TANK);
  CDamagedBody* submarine = makeBody(2, GOT_SUBMARINE);
  EXPECT_EQ(handle(plane).getPlane(), plane);
  EXPECT_EQ(handle(plane).getVehicle(), nullptr);
  EXPECT_EQ(handle(tank).getVehicle(), tank);
  // A plain tank is a vehicle but no AAA object; that takes the detail type, as the last test of
  // this file shows.
  EXPECT_EQ(handle(tank).getAAAObject(), nullptr);
  EXPECT_EQ(handle(submarine).getShip(), submarine);
  EXPECT_EQ(handle(submarine).getStaticBlock(), nullptr);
  // The mission is a registered object without a physics body: the plain lookup finds it and the
  // typed one refuses it.
  EXPECT_EQ(handle(m_Mission.get()).getPhysicsBody(), nullptr);
  EXPECT_EQ(handle(m_Mission.get()).resolve(), m_Mission.get());
}

TEST_F(ObjectHandleTest, ShipsPointAlongTheirVelocityAndOtherBodiesAlongTheirNose)
{
  CDamagedBody* ship = makeBody(0, GOT_SHIP);
  CDamagedBody* tank = makeBody(1, GOT_TANK);
  // Row 0 of the matrix is the nose and row 3 the position. The nose is given length 2 so that a
  // normalised result would show.
  CPhysicsBody::Mat4d turned = CPhysicsBody::Mat4d::identity();
  turned.setRow3(0, Vec3d{0.0, 0.0, 2.0});
  turned.setRow3(3, Vec3d{10.0, 20.0, 30.0});
  // Both bodies get the same matrix and velocity, so any difference between their axes comes from
  // their kind.
  for (CDamagedBody* body : {ship, tank})
  {
    body->setWorldMatrix(turned);
    body->m_Velocity = Vec3f{3.0f, 0.0f, 4.0f};
  }
  EXPECT_EQ(handle(ship).getAxis(), (Vec3f{3.0f, 0.0f, 4.0f}));
  EXPECT_EQ(handle(tank).getAxis(), (Vec3f{0.0f, 0.0f, 2.0f})) << "not normalised";
  EXPECT_EQ(handle(tank).getPosition(), (Vec3f{10.0f, 20.0f, 30.0f}));
  EXPECT_EQ(handle(tank).getVelocity(), (Vec3f{3.0f, 0.0f, 4.0f}));
  const ObjectHandle none{&m_World, ObjectHandle::NONE};
  // A handle without a body answers with zero vectors, so code that divides by the length of the
  // axis must check it first.
  EXPECT_EQ(none.getAxis(), (Vec3f{}));
  EXPECT_EQ(none.getPosition(), (Vec3f{}));
}

TEST_F(ObjectHandleTest, GroupsAreFoundThroughTheGroupCommand)
{
  // The group lives on the stack while the world lists it, so it has to be removed before the test
  // returns.
  CSharedGroup group(1024 * 50 + 1, 0, &m_World);
  add(&group);
  CDamagedBody* plane = makeBody(0, GOT_PLANE);
  CDamagedBody* track = makeBody(1, GOT_TRACK);
  EXPECT_EQ(getObjectGroup(plane), nullptr) << "no group command";
  for (CDamagedBody* body : {plane, track})
    body->setCommandI(GROUP_COMMAND, std::uint32_t(group.getId()), 2);
  EXPECT_EQ(getObjectGroup(plane), &group);
  // The two lookups differ in their filter: this one demands a target kind of the body, while
  // getGroupOfObject below takes the track as well.
  EXPECT_EQ(getObjectGroup(track), nullptr) << "not a target kind";
  EXPECT_EQ(getGroupOfObject(track), &group);
  // The command now names the track, a registered object. The id resolves, so it is the check of
  // the found object's class that gives null.
  plane->setCommandI(GROUP_COMMAND, std::uint32_t(track->getId()), 2);
  EXPECT_EQ(getObjectGroup(plane), nullptr) << "not a group";
  EXPECT_EQ(getGroupOfObject(nullptr), nullptr);
  remove(&group);
}

// An aircraft body that knows its height above the ground.
class CLowPlane : public CDamagedBody, public ITrueAltitude
{
public:
  using CDamagedBody::CDamagedBody;
  // Returns the velocity the test stores, so a speed can be set without a physics step.
  Vec3f getVelocity() const override { return m_Velocity; }
  // Returns the height the test stores, whatever the body's position is.
  float getTrueAltitude() const override { return m_fAltitude; }
  float m_fAltitude = 0.0f;
};

TEST_F(ObjectHandleTest, AnAircraftFliesFromTenMetresPerSecondOrTenMetresUp)
{
  // The test owns the aircraft and the world only lists it, so it is taken out of the world before
  // the pointer frees it.
  auto owned = std::make_unique<CLowPlane>(1024 * 40 + 1, &m_World, GOT_PLANE);
  CLowPlane* plane = owned.get();
  add(plane);
  plane->m_Velocity = Vec3f{5.0f, 0.0f, 0.0f};
  EXPECT_FALSE(isPlaneFlying(plane)) << "rolling on the runway";
  EXPECT_FALSE(handle(plane).isFlying());
  // Height alone is enough: the speed is still 5 m/s, under the limit.
  plane->m_fAltitude = 12.0f;
  EXPECT_TRUE(handle(plane).isFlying());
  plane->m_fAltitude = 0.0f;
  // The length of (0, 6, 8) is exactly 10, so the limit is included and the climbing part of the
  // velocity counts too.
  plane->m_Velocity = Vec3f{0.0f, 6.0f, 8.0f};
  EXPECT_TRUE(isPlaneFlying(plane));
  EXPECT_FALSE(isPlaneFlying(nullptr));
  remove(plane);
}

TEST_F(ObjectHandleTest, TargetClassesTakeTheDetailTypeFirst)
{
  // The first two rows have a detail type that decides the class: a tank with DET_AAA is 5 and not
  // the plain tank's 3.
  const struct
  {
    std::int32_t m_iType;
    std::int32_t m_iDetail;
    std::int32_t m_iClass;
  } cases[] = {{GOT_TANK, DET_AAA, 5},        {GOT_TRACK, DET_ARTILLERY, 2}, {GOT_PLANE, 0, 4},
               {GOT_SHIP, 0, 2},              {GOT_SUBMARINE, 0, 2},         {GOT_TANK, 0, 3},
               {GOT_PHYS_PLATFORM, 0, 3},     {GOT_VEHICLE, 0, 1},           {GOT_STATIC_VEHICLE, 0, 1}};
  int index = 0;
  for (const auto& c : cases)
  {
    // The detail type reaches the body through its script text; an empty text leaves it with its
    // object type alone.
    CDamagedBody* body = makeBody(index++, c.m_iType, c.m_iDetail == DET_AAA ? "detail_type = DET_AAA\n"
                                                      : c.m_iDetail == DET_ARTILLERY ? "detail_type = DET_ARTILLERY\n"
                                                                                      : "");
    EXPECT_EQ(getTargetClass(body), c.m_iClass) << c.m_iType << " " << c.m_iDetail;
    EXPECT_EQ(handle(body).getAAAObject() != nullptr, c.m_iDetail == DET_AAA);
  }
  // Without a body the class falls back to 1, the same as for a plain vehicle.
  EXPECT_EQ(getTargetClass(nullptr), 1);
}
} // namespace
