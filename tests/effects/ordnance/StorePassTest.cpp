// The world's store pass: a free projectile in plain flight is stepped by its own class instead of
// the body update, and must leave exactly what the body update leaves. Each store flies beside a
// twin made alike but for an attach site holding a child, which keeps the twin on the body update;
// the two are compared bit for bit at every frame.
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/ordnance/AttachedStores.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr float PASS_STEP = 0.02f;
constexpr const char* PASS_BLAST = "LuaScripts/WorldObjects/Explosions/Blast.txt";
const std::string PASS_EFFECTS = std::string("HitDummy = \"") + PASS_BLAST + "\"\nHitGround = \"" + PASS_BLAST + "\"\n";
// The twin's site, and the plain store hung on it.
constexpr const char* TWIN_SITE = "[attach 0]\nposition = 0, 0, 0\n[end]\n";

class CPassWorld : public CSimulationThread
{
public:
  CPassWorld() : CSimulationThread(nullptr, false, true) {}
};

struct SStorePair
{
  CBallistics* m_pAlone = nullptr;
  CBallistics* m_pTwin = nullptr;
  std::int32_t m_iAloneId = -1;
  std::int32_t m_iTwinId = -1;
};

class StorePassTest : public TestSupport::CObjectFolderTest
{
protected:
  StorePassTest() : CObjectFolderTest("kalvex_store_pass_") {}

  CSimulationThread& world() override { return m_World; }

  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    write("BatchFactory.txt", "class_name = CBatchFactory\n");
    write("Explosions/Blast.txt", "class_name = CBatchExplosion\n");
    write("Store.txt", "class_name = CAttachedObject\nobject_name = Store\n");
    const std::string bomb = "class_name = CBallistics\nobject_name = Bomb\nMass = 50\nR = 0.1\nMaxDistance = 100000\n"
                             "StabAnimArg = 40\nStabAnimTime = 0.5\n" + PASS_EFFECTS;
    const std::string rocket = "class_name = CRocket\nobject_name = Rocket\nMass = 7\nR = 0.04\nEngineThrust = 3000\n"
                               "EngineDuration = 0.5\nEngineEffectStopTime = 4\n" + PASS_EFFECTS;
    // Armed by its delay, it goes off in the air by its own timer and lingers stopped.
    const std::string timed = "class_name = CBallistics\nobject_name = Timed\nMass = 50\nR = 0.1\nFuseArmDelay = 1\n"
                              "ExplodeTime = 1.5\nLiveTime = 3\n" + PASS_EFFECTS;
    const std::string shortLived = "class_name = CBallistics\nobject_name = Short\nMass = 50\nR = 0.1\nLiveTime = 0.7\n";
    for (const auto& [name, text] : {std::pair{std::string("Bomb"), bomb}, std::pair{std::string("Rocket"), rocket},
                                     std::pair{std::string("Timed"), timed},
                                     std::pair{std::string("Short"), shortLived}})
    {
      write(name + ".txt", text);
      write(name + "Twin.txt", text + TWIN_SITE);
    }
    // A plain bomb with an empty site: alone until something hangs on it.
    write("BombSite.txt", bomb + TWIN_SITE);
    load(m_World);
    m_Factory->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    m_Factory->registerCreator("CAttachedObject", new CNetCreator<CAttachedObject>);
    m_Factory->registerCreator("CBallistics", new CNetCreator<CBallistics>);
    m_Factory->registerCreator("CRocket", new CNetCreator<CRocket>);
    m_Batches = dynamic_cast<CBatchFactory*>(make("BatchFactory.txt"));
    ASSERT_NE(m_Batches, nullptr);
  }

  CGameObject* make(const std::string& name)
  {
    SObjectAttr attr;
    attr.m_BelongsToID = 77;
    return m_World.createObject(("LuaScripts/WorldObjects/" + name).c_str(), 0, &attr);
  }

  // A store and its twin launched alike, far from the ground.
  SStorePair launched(const std::string& name, const Vec3d& position, const Vec3d& velocity)
  {
    SStorePair pair;
    pair.m_pAlone = dynamic_cast<CBallistics*>(make(name + ".txt"));
    pair.m_pTwin = dynamic_cast<CBallistics*>(make(name + "Twin.txt"));
    auto* child = dynamic_cast<CPhysicsBody*>(make("Store.txt"));
    EXPECT_TRUE(pair.m_pAlone && pair.m_pTwin && child);
    if (!pair.m_pAlone || !pair.m_pTwin || !child)
      return SStorePair{};
    EXPECT_TRUE(pair.m_pTwin->attachChild(child, 0));
    EXPECT_EQ(pair.m_pAlone->launch(position, velocity, velocity, 0.0f), 0);
    EXPECT_EQ(pair.m_pTwin->launch(position, velocity, velocity, 0.0f), 0);
    pair.m_iAloneId = pair.m_pAlone->getId();
    pair.m_iTwinId = pair.m_pTwin->getId();
    return pair;
  }

  std::int32_t blasts() const
  {
    const CBatchHandler* handler = m_Batches->findHandlerByScript(PASS_BLAST);
    return handler ? handler->getObjectCount() : 0;
  }

  TestSupport::TLoadedWorld<CPassWorld> m_World;
  CBatchFactory* m_Batches = nullptr;
};

bool sameStoreBits(float a, float b)
{
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool sameStoreBits(double a, double b)
{
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The twin flies where the store flies: stores never meet each other.
void expectSameStep(CBallistics& alone, CBallistics& twin, int frame)
{
  SCOPED_TRACE("frame " + std::to_string(frame));
  EXPECT_TRUE(alone.isSteppedAlone());
  EXPECT_FALSE(twin.isSteppedAlone());
  EXPECT_EQ(alone.getUpdateCount(), twin.getUpdateCount());
  EXPECT_EQ(alone.getStateFlag(), twin.getStateFlag());
  EXPECT_TRUE(sameStoreBits(alone.getLiveTime(), twin.getLiveTime()));
  EXPECT_TRUE(sameStoreBits(alone.getGlow(), twin.getGlow()));
  EXPECT_TRUE(sameStoreBits(alone.getFlameFlicker(), twin.getFlameFlicker()));
  EXPECT_TRUE(sameStoreBits(alone.getStabiliserValue(), twin.getStabiliserValue()));
  EXPECT_EQ(alone.isStopped(), twin.isStopped());
  EXPECT_TRUE(sameStoreBits(alone.getSmoothedSpeed(), twin.getSmoothedSpeed()));
  EXPECT_EQ(alone.getRestCount(), twin.getRestCount());
  EXPECT_EQ(alone.isFrozen(), twin.isFrozen());
  EXPECT_EQ(alone.hasSpawnedHitEffect(), twin.hasSpawnedHitEffect());
  const TVK::BulletParameters& p = *alone.getBulletParameters();
  const TVK::BulletParameters& q = *twin.getBulletParameters();
  EXPECT_TRUE(sameStoreBits(p.m_fVaneAngle, q.m_fVaneAngle));
  EXPECT_EQ(p.m_bVaneArmed, q.m_bVaneArmed);
  EXPECT_TRUE(sameStoreBits(p.m_fArmDelayLeft, q.m_fArmDelayLeft));
  const Vec3f v = alone.getVelocity(), w = twin.getVelocity();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(sameStoreBits(v[i], w[i])) << i;
  // Both the state the step wrote and the one before it, each read whole.
  for (bool previous : {false, true})
  {
    const SWorldState& a = *alone.getPhysModel(previous);
    const SWorldState& b = *twin.getPhysModel(previous);
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_TRUE(sameStoreBits(a.m_Position[i], b.m_Position[i])) << previous << i;
      EXPECT_TRUE(sameStoreBits(a.m_PrevPosition[i], b.m_PrevPosition[i])) << previous << i;
      EXPECT_TRUE(sameStoreBits(a.m_Velocity[i], b.m_Velocity[i])) << previous << i;
      EXPECT_TRUE(sameStoreBits(a.m_AngularVelocity[i], b.m_AngularVelocity[i])) << previous << i;
    }
    EXPECT_TRUE(sameStoreBits(a.m_Orientation.x, b.m_Orientation.x) && sameStoreBits(a.m_Orientation.y, b.m_Orientation.y) &&
                sameStoreBits(a.m_Orientation.z, b.m_Orientation.z) && sameStoreBits(a.m_Orientation.w, b.m_Orientation.w))
      << previous;
    EXPECT_EQ(a.m_iParentId, b.m_iParentId);
    EXPECT_EQ(a.m_iAttachSite, b.m_iAttachSite);
    EXPECT_EQ(a.m_iCollisionAnim, b.m_iCollisionAnim);
    ASSERT_EQ(a.m_Animation.size(), b.m_Animation.size()) << previous;
    for (int i = 0; i < a.m_Animation.size(); ++i)
    {
      EXPECT_EQ(a.m_Animation[i].m_iId, b.m_Animation[i].m_iId);
      EXPECT_TRUE(sameStoreBits(a.m_Animation[i].getValue(), b.m_Animation[i].getValue())) << previous << " " << i;
      EXPECT_EQ(a.m_Animation[i].m_uFlags, b.m_Animation[i].m_uFlags);
    }
  }
  const CPhysicsBody::Mat4d& m = alone.getWorldMatrix();
  const CPhysicsBody::Mat4d& n = twin.getWorldMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_TRUE(sameStoreBits(m.m[r][c], n.m[r][c])) << r << c;
}
} // namespace

TEST_F(StorePassTest, AFallingBombAndABurningRocketStepAsTheBodyUpdateStepsThem)
{
  const SStorePair bomb = launched("Bomb", {1024.0, 8000.0, 0.0}, {200.0, -10.0, 30.0});
  const SStorePair rocket = launched("Rocket", {2048.0, 8000.0, 4096.0}, {-150.0, 40.0, 5.0});
  ASSERT_TRUE(bomb.m_pAlone && rocket.m_pAlone);
  for (CBallistics* store : {rocket.m_pAlone, rocket.m_pTwin})
    store->setEngineBurning(true);
  for (int frame = 0; frame < 150; ++frame)
  {
    if (frame == 40)
      for (CBallistics* store : {rocket.m_pAlone, rocket.m_pTwin})
        store->setEngineBurning(false);
    m_World.simulateFrame(PASS_STEP);
    // Some frames go by unread, so that states are rewritten with their parts still deferred.
    if (frame % 4 == 3)
      continue;
    expectSameStep(*bomb.m_pAlone, *bomb.m_pTwin, frame);
    expectSameStep(*rocket.m_pAlone, *rocket.m_pTwin, frame);
  }
  EXPECT_TRUE(bomb.m_pAlone->getBulletParameters()->m_bVaneArmed) << "the fuse armed on the way";
  EXPECT_GT(rocket.m_pAlone->getGlow(), 0.0f);
  EXPECT_LT(rocket.m_pAlone->getGlow(), 1.0f) << "the motor's glow fading";
}

TEST_F(StorePassTest, AStoreGoingOffByItsTimerAndLingeringStoppedStepsAsTheBodyUpdateStepsIt)
{
  const SStorePair timed = launched("Timed", {1024.0, 8000.0, 0.0}, {180.0, 0.0, 0.0});
  ASSERT_TRUE(timed.m_pAlone);
  int stoppedAt = -1, goneAt = -1;
  for (int frame = 0; frame < 200; ++frame)
  {
    m_World.simulateFrame(PASS_STEP);
    const bool aloneGone = m_World.getObject(timed.m_iAloneId) == nullptr;
    ASSERT_EQ(aloneGone, m_World.getObject(timed.m_iTwinId) == nullptr) << frame;
    if (aloneGone)
    {
      goneAt = frame;
      break;
    }
    expectSameStep(*timed.m_pAlone, *timed.m_pTwin, frame);
    if (stoppedAt < 0 && timed.m_pAlone->isStopped())
    {
      stoppedAt = frame;
      EXPECT_EQ(blasts(), 2) << "one blast each, in the frame it went off";
    }
  }
  EXPECT_GT(stoppedAt, 60) << "gone off by its timer";
  EXPECT_GT(goneAt, stoppedAt) << "and removed once its life ran out";
}

TEST_F(StorePassTest, AStoreAtTheEndOfItsLifeLeavesTheWorldInTheSameFrameAsOnTheBodyUpdate)
{
  const SStorePair shortLived = launched("Short", {1024.0, 8000.0, 0.0}, {120.0, 5.0, 0.0});
  ASSERT_TRUE(shortLived.m_pAlone);
  int goneAt = -1;
  for (int frame = 0; frame < 100; ++frame)
  {
    m_World.simulateFrame(PASS_STEP);
    const bool aloneGone = m_World.getObject(shortLived.m_iAloneId) == nullptr;
    ASSERT_EQ(aloneGone, m_World.getObject(shortLived.m_iTwinId) == nullptr) << frame;
    if (aloneGone)
    {
      goneAt = frame;
      break;
    }
    expectSameStep(*shortLived.m_pAlone, *shortLived.m_pTwin, frame);
  }
  EXPECT_GE(goneAt, 30);
  EXPECT_LT(goneAt, 40);
}

// Hung on a carrier, a store is no longer alone: the body update takes it from that frame on, and
// the pass takes it back once it is free again.
TEST_F(StorePassTest, AStoreTakenOnByACarrierLeavesThePassAndComesBackWhenFree)
{
  const SStorePair bomb = launched("Bomb", {1024.0, 8000.0, 0.0}, {200.0, -10.0, 30.0});
  ASSERT_TRUE(bomb.m_pAlone);
  m_World.simulateFrame(PASS_STEP);
  EXPECT_TRUE(bomb.m_pAlone->isSteppedAlone());
  // The twin carries it on its site, once its own child has left it.
  CPhysicsBody* child = bomb.m_pTwin->getChildren().begin()->first;
  bomb.m_pTwin->detachChild(child);
  ASSERT_TRUE(bomb.m_pTwin->attachChild(bomb.m_pAlone, 0));
  const std::int32_t count = bomb.m_pAlone->getUpdateCount();
  m_World.simulateFrame(PASS_STEP);
  EXPECT_FALSE(bomb.m_pAlone->isSteppedAlone());
  EXPECT_EQ(bomb.m_pAlone->getUpdateCount(), count + 1) << "stepped once, by the body update";
  EXPECT_EQ(bomb.m_pAlone->getPhysModel()->m_iParentId, bomb.m_pTwin->getId());
  bomb.m_pTwin->detachChild(bomb.m_pAlone);
  bomb.m_pAlone->launch({1024.0, 8000.0, 0.0}, {200.0, -10.0, 30.0}, {200.0, -10.0, 30.0}, 0.0f);
  m_World.simulateFrame(PASS_STEP);
  EXPECT_TRUE(bomb.m_pAlone->isSteppedAlone());
  EXPECT_EQ(bomb.m_pAlone->getUpdateCount(), count + 2);
  EXPECT_EQ(bomb.m_pAlone->getPhysModel()->m_iParentId, -1);
}

// The pass keeps its finding that a store flies plainly; each change that ends plain flight takes
// the store off the pass at the next frame, and it comes back once plain again.
TEST_F(StorePassTest, EachChangeThatEndsPlainFlightTakesTheStoreOffThePassAtTheNextFrame)
{
  auto* store = dynamic_cast<CBallistics*>(make("BombSite.txt"));
  auto* child = dynamic_cast<CPhysicsBody*>(make("Store.txt"));
  ASSERT_TRUE(store && child);
  ASSERT_EQ(store->launch({1024.0, 8000.0, 0.0}, {200.0, -10.0, 30.0}, {200.0, -10.0, 30.0}, 0.0f), 0);
  auto frameFor = [&](bool alone, int steps) {
    const std::int32_t count = store->getUpdateCount();
    m_World.simulateFrame(PASS_STEP);
    EXPECT_EQ(store->isSteppedAlone(), alone);
    EXPECT_EQ(store->getUpdateCount(), count + steps);
  };
  frameFor(true, 1);
  frameFor(true, 1);

  ASSERT_TRUE(store->attachChild(child, 0));
  frameFor(false, 1);
  store->detachChild(child);
  frameFor(true, 1);

  store->setEnabled(false);
  frameFor(false, 0);
  store->setEnabled(true);
  frameFor(true, 1);

  SBodyContact contact;
  contact.m_pOther = child;
  contact.m_Normal = Vec3f{0.0f, 1.0f, 0.0f};
  store->recordCollisionWith(contact, 1.0f);
  for (int frame = 0; frame < CPhysicsBody::CONTACT_STEPS; ++frame)
    frameFor(false, 1);
  EXPECT_TRUE(store->getContacts().empty()) << "the contact aged out";
  frameFor(true, 1);

  store->setNetworkReplica();
  frameFor(false, 1);
}

// The walks after the pass learn which bodies it stepped by their slots in the bodies list: the
// bodies listed between stores are updated once a frame, and each store is stepped once.
TEST_F(StorePassTest, TheBodiesListedBetweenTheStoresAreUpdatedOnceAFrameAndEachStoreSteppedOnce)
{
  std::vector<CPhysicsBody*> others;
  std::vector<CBallistics*> stores;
  for (int i = 0; i < 3; ++i)
  {
    others.push_back(dynamic_cast<CPhysicsBody*>(make("Store.txt")));
    stores.push_back(launched("Bomb", {1024.0 + 500.0 * i, 8000.0, 0.0}, {200.0, -10.0, 30.0}).m_pAlone);
    ASSERT_TRUE(others.back() && stores.back());
  }
  std::vector<std::int32_t> counts;
  for (CPhysicsBody* body : others)
    counts.push_back(body->getUpdateCount());
  for (CBallistics* store : stores)
    counts.push_back(store->getUpdateCount());
  for (int frame = 1; frame <= 5; ++frame)
  {
    m_World.simulateFrame(PASS_STEP);
    for (std::size_t i = 0; i < others.size(); ++i)
    {
      EXPECT_EQ(others[i]->getUpdateCount(), counts[i] + frame) << i;
      EXPECT_FALSE(others[i]->isSteppedAlone());
    }
    for (std::size_t i = 0; i < stores.size(); ++i)
    {
      EXPECT_EQ(stores[i]->getUpdateCount(), counts[others.size() + i] + frame) << i;
      EXPECT_TRUE(stores[i]->isSteppedAlone());
    }
  }
}

// Disabled, a store is neither stepped nor updated, its matrices stay, and it leaves the pass
// as its twin leaves the body update; enabled again, both go on alike.
TEST_F(StorePassTest, ADisabledStoreIsLeftByEveryWalkAsItsTwinIsAndGoesOnAlikeOnceEnabled)
{
  const SStorePair bomb = launched("Bomb", {1024.0, 8000.0, 0.0}, {200.0, -10.0, 30.0});
  ASSERT_TRUE(bomb.m_pAlone);
  for (int frame = 0; frame < 30; ++frame)
  {
    const bool disabled = frame >= 10 && frame < 15;
    bomb.m_pAlone->setEnabled(!disabled);
    bomb.m_pTwin->setEnabled(!disabled);
    const std::int32_t count = bomb.m_pAlone->getUpdateCount();
    const CPhysicsBody::Mat4d matrix = bomb.m_pAlone->getWorldMatrix();
    m_World.simulateFrame(PASS_STEP);
    if (disabled)
    {
      SCOPED_TRACE("frame " + std::to_string(frame));
      EXPECT_FALSE(bomb.m_pAlone->isSteppedAlone());
      EXPECT_EQ(bomb.m_pAlone->getUpdateCount(), count);
      EXPECT_EQ(bomb.m_pAlone->getUpdateCount(), bomb.m_pTwin->getUpdateCount());
      const CPhysicsBody::Mat4d& now = bomb.m_pAlone->getWorldMatrix();
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          EXPECT_TRUE(sameStoreBits(now.m[r][c], matrix.m[r][c])) << r << c;
      continue;
    }
    expectSameStep(*bomb.m_pAlone, *bomb.m_pTwin, frame);
  }
}

// The removal pass walks only when an object was marked since the last one: a body marked between
// frames, by the world's code or its own, still leaves at the end of the next frame, and one
// marked on a store's carrier takes its stores with it.
TEST_F(StorePassTest, ABodyMarkedBetweenFramesLeavesAtTheEndOfTheNextFrame)
{
  const SStorePair bomb = launched("Bomb", {1024.0, 8000.0, 0.0}, {200.0, -10.0, 30.0});
  auto* other = dynamic_cast<CPhysicsBody*>(make("Store.txt"));
  ASSERT_TRUE(bomb.m_pAlone && other);
  const std::int32_t otherId = other->getId();
  for (int frame = 0; frame < 3; ++frame)
    m_World.simulateFrame(PASS_STEP);
  ASSERT_NE(m_World.getObject(otherId), nullptr);
  other->setStateFlag(1);
  m_World.simulateFrame(PASS_STEP);
  EXPECT_EQ(m_World.getObject(otherId), nullptr);
  EXPECT_NE(m_World.getObject(bomb.m_iAloneId), nullptr);
  // The twin's mark reaches its child, hung on it, and both leave together.
  const std::int32_t childId = bomb.m_pTwin->getChildren().begin()->first->getId();
  bomb.m_pTwin->setStateFlag(1);
  m_World.simulateFrame(PASS_STEP);
  EXPECT_EQ(m_World.getObject(bomb.m_iTwinId), nullptr);
  EXPECT_EQ(m_World.getObject(childId), nullptr);
  EXPECT_NE(m_World.getObject(bomb.m_iAloneId), nullptr);
  bomb.m_pAlone->setStateFlag(1);
  m_World.simulateFrame(PASS_STEP);
  EXPECT_EQ(m_World.getObject(bomb.m_iAloneId), nullptr);
}
