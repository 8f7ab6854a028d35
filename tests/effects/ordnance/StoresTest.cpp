// Full-object stores made through the object factory in a world with a batch factory: the store
// base's pose, glow and locks, the projectile's fuse, life and hit effects, rockets, shaped charges
// and cluster containers.
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/ordnance/AttachedStores.h"
#include "effects/ordnance/BulletReader.h"
#include "effects/ordnance/DropTankCarrier.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "objects/BatchObject.h"
#include "objects/Creator.h"
#include "objects/Damage.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/DamagedBody.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

using namespace SimulationSystem;

namespace
{
// Step counts in the tests follow from this step: 50 steps make one second, so a 2 s fuse delay is
// 100 steps and a 60 s life is 3000.
constexpr float STORES_STEP = 0.02f;
// These paths serve twice, as values inside the store configurations and as keys to look up batch
// handlers, so each must match the folder prefix used by make() plus the name written in SetUp().
constexpr const char* EXPLOSION = "LuaScripts/WorldObjects/Explosions/Blast.txt";
constexpr const char* JET = "LuaScripts/WorldObjects/Ballistics/Jet.txt";
constexpr const char* BOMBLET = "LuaScripts/WorldObjects/Ballistics/Bomblet.txt";
constexpr const char* CLUSTER_GROUND = "LuaScripts/WorldObjects/Explosions/ClusterGround.txt";
// All six hit effects name the same script, so whichever one a hit picks, its record lands in one
// handler and a single count covers them. Each entry ends in a newline, so the block can be
// appended to a configuration.
const std::string EFFECTS = std::string("HitDummy = \"") + EXPLOSION + "\"\nHitGround = \"" + EXPLOSION +
                            "\"\nHitWater = \"" + EXPLOSION + "\"\nHitArmor = \"" + EXPLOSION + "\"\nHitMetal = \"" +
                            EXPLOSION + "\"\nHitMisc = \"" + EXPLOSION + "\"\n";

// A carrier with a damage part; its configuration gives it one attach site.
using CCarrier = TestSupport::CDamagedBody;

// The fixture holds its world as a default-constructed member, so this class exists to fix the
// three arguments of the base constructor.
class CStoresWorld : public CSimulationThread
{
public:
  CStoresWorld() : CSimulationThread(nullptr, false, true) {}
};

// Fixture whose SetUp() writes the configurations, loads the world, registers the creators and
// then makes the batch factory. Tests make stores with make() or launched(), drive them with
// steps(), and read spawned effects back through records() and record().
class StoresTest : public TestSupport::CObjectFolderTest
{
protected:
  StoresTest() : CObjectFolderTest("kalvex_stores_") {}

  CSimulationThread& world() override { return m_World; }

  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    write("BatchFactory.txt", "class_name = CBatchFactory\n");
    write("Carrier.txt", "class_name = CCarrier\n[attach 0]\nposition = 0, -1, 0\n[end]\n");
    write("Explosions/Blast.txt", "class_name = CBatchExplosion\n");
    write("Explosions/ClusterGround.txt", "class_name = CBatchExplosion\n");
    write("Ballistics/Jet.txt", "class_name = CBatchBallistics\nDefaultStartSpeed = 900\n");
    write("Ballistics/Bomblet.txt", "class_name = CBatchBallistics\nDefaultStartSpeed = 60\n");
    write("Store.txt", "class_name = CAttachedObject\nobject_name = Store\n");
    // "EngineEffectStopTime" of 2 s makes the glow of a released bomb lose 0.02 / 2 = 0.01 per
    // step, which the glow test relies on.
    write("Bomb.txt", "class_name = CBallistics\nobject_name = Bomb\nMass = 50\nR = 0.1\nMaxDistance = 100000\n"
                      "EngineEffectStopTime = 2\n" + EFFECTS);
    // The two delays differ on purpose: 2 s is the wait before the fuse arms, 1 s is the delay
    // expected in the explosion record after a hit.
    write("DelayBomb.txt", "class_name = CBallistics\nobject_name = DelayBomb\nMass = 50\nR = 0.1\nFuseArmDelay = 2\n"
                           "HitDefaultDelay = 1\n" + EFFECTS);
    // No "EngineEffectStopTime" here, so the motor sound test sees the default fade time.
    write("Rocket.txt", "class_name = CRocket\nobject_name = Rocket\nMass = 7\nR = 0.04\nEngineThrust = 3000\n"
                        "EngineDuration = 0.5\n" + EFFECTS);
    write("Shaped.txt", "class_name = CCumulativeRocket\nobject_name = Shaped\nMass = 7\nR = 0.04\n"
                        "HitItemConfig = \"" + std::string(JET) + "\"\nHitItemStartSpeed = 900\n");
    // Without "HitItemConfig" there is nothing to send on, which leaves the charge's own removal
    // as the only effect of a hit.
    write("ShapedEmpty.txt", "class_name = CCumulativeRocket\nobject_name = ShapedEmpty\nMass = 7\nR = 0.04\n");
    // The item count and item start speed are left out, so the cluster test reads their defaults.
    // The bomblet script has its own start speed of 60, different from that default, to show which
    // of the two a released item takes.
    write("Cluster.txt", "class_name = CClusterBallistics\nobject_name = Cluster\nMass = 100\nR = 0.15\n"
                         "ClusterItemConfig = \"" + std::string(BOMBLET) + "\"\nHitGroundClusterEffect = \"" +
                           CLUSTER_GROUND + "\"\n");
    write("Pusher.txt", "class_name = CClusterBombPusher\nobject_name = Pusher\n");
    write("Solid.txt", "class_name = CSolidAttachedObject\nobject_name = Solid\nmass = 100\nEnableFreeze = false\n");
    // With "Mkr" and "Mmax" both 1 the rise of the drag curve has no width, so interpolating
    // across it would divide by zero.
    write("SolidSharp.txt", "class_name = CSolidAttachedObject\nobject_name = Solid\nmass = 100\nMkr = 1\nMmax = 1\n");
    write("Tank.txt", "class_name = CDropFuelTank\nobject_name = Tank\nmass = 400\nEnableFreeze = false\n");
    write("TankDry.txt", "class_name = CDropFuelTank\nobject_name = Tank\nmass = 400\nDryMass = 40\n");
    // Both masses are given and contradict each other: 400 − 40 would leave 360 of fuel, not 300.
    // The two timers differ as well, so a test can tell which one ended the tank.
    write("TankBoth.txt", "class_name = CDropFuelTank\nobject_name = Tank\nmass = 400\nDryMass = 40\nFuelMass = 300\n"
                          "LandedDelay = 2\nLifeTimeDelay = 1\n");
    write("Container.txt", "class_name = CParachutedContainer\nobject_name = Container\nmass = 80\nEnableFreeze = false\n");
    write("SolidCp2.txt", "class_name = CSolidAttachedObject\nobject_name = Solid\nCp = 1, 2\n");
    write("SolidCp3.txt", "class_name = CSolidAttachedObject\nobject_name = Solid\nCp = 1, 2, 3\n");
    load(m_World);
    // The registered name is what "class_name" in a configuration is matched with, so the two must
    // be spelt alike, and registration has to come before the first make(). CBatchExplosion and
    // CBatchBallistics get no creator here, since their scripts are reached through the batch
    // factory.
    m_Factory->registerCreator("CCarrier", new CNetCreator<CCarrier>);
    m_Factory->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    m_Factory->registerCreator("CAttachedObject", new CNetCreator<CAttachedObject>);
    m_Factory->registerCreator("CBallistics", new CNetCreator<CBallistics>);
    m_Factory->registerCreator("CRocket", new CNetCreator<CRocket>);
    m_Factory->registerCreator("CCumulativeRocket", new CNetCreator<CCumulativeRocket>);
    m_Factory->registerCreator("CClusterBallistics", new CNetCreator<CClusterBallistics>);
    m_Factory->registerCreator("CClusterBombPusher", new CNetCreator<CClusterBombPusher>);
    m_Factory->registerCreator("CSolidAttachedObject", new CNetCreator<CSolidAttachedObject>);
    m_Factory->registerCreator("CDropFuelTank", new CNetCreator<CDropFuelTank>);
    m_Factory->registerCreator("CParachutedContainer", new CNetCreator<CParachutedContainer>);
    // Made before a test can launch anything, because hit effects, hit items and bomblets are
    // counted in its handlers.
    m_Batches = make<CBatchFactory>("BatchFactory.txt");
    // A fatal failure in SetUp() keeps the test body from running, so the tests use m_Batches
    // without checking it.
    ASSERT_NE(m_Batches, nullptr);
  }

  // Goes through the world's object factory, as opposed to constructing the class directly. The
  // result is null when nothing was made or the object is of another class, so callers check it
  // before use.
  template <class T>
  T* make(const char* name)
  {
    SObjectAttr attr;
    // The owner id that later turns up as m_iOwner in the records of explosions and bomblets.
    attr.m_BelongsToID = 77;
    return dynamic_cast<T*>(m_World.createObject((std::string("LuaScripts/WorldObjects/") + name).c_str(), 0, &attr));
  }

  // A store of the file set free at the position with the velocity.
  template <class T>
  T* launched(const char* name, const Vec3d& position, const Vec3d& velocity)
  {
    // The velocity is passed again as the direction, so the store starts out pointing along its
    // motion, with no roll. A store that could not be made comes back as null for the caller to
    // assert on.
    T* store = make<T>(name);
    if (store)
    {
      // A refused launch fails the test but does not stop it; the store is still returned.
      EXPECT_EQ(store->launch(position, velocity, velocity, 0.0f), 0);
    }
    return store;
  }

  // A script without a handler counts as zero records, which lets tests ask for effects that must
  // not have been spawned.
  std::int32_t records(const char* path) const
  {
    const CBatchHandler* handler = m_Batches->findHandlerByScript(path);
    return handler ? handler->getObjectCount() : 0;
  }
  // Neither the handler nor the index is checked, so assert on records() first. The cast is
  // unchecked too: R must fit the script, SBatchExplosionRecord for explosions and
  // SBatchProjectileRecord for ballistics.
  template <class R>
  const R* record(const char* path, std::int32_t index) const
  {
    return static_cast<const R*>(m_Batches->findHandlerByScript(path)->getRecordAddress(index, CBatchHandler::AREA_LIVE));
  }

  // Updates this one body directly and does not run a frame of the world, so the count of steps is
  // exactly the body's own age.
  static void steps(CPhysicsBody& body, int count)
  {
    for (int i = 0; i < count; ++i)
      body.update(STORES_STEP);
  }

  TestSupport::TLoadedWorld<CStoresWorld> m_World;
  CBatchFactory* m_Batches = nullptr;
};

// The rows of the basis of an orientation.
Math::Matrix<4, float> basis(const Quatf& q)
{
  // Starting from identity gives every cell a defined value whatever getBasis() writes. In the
  // tests row 0 is read as the forward axis, row 1 as up and row 2 as the side.
  Math::Matrix<4, float> m = Math::Matrix<4, float>::identity();
  q.getBasis(m);
  return m;
}
} // namespace

TEST(OrientationFromDirection, ForwardUpAndRoll)
{
  // The X axis without roll is the reference pose, so the result has to be the identity
  // quaternion.
  const float forward[3] = {1.0f, 0.0f, 0.0f};
  const Quatf level = orientationFromDirection(forward, 0.0f);
  EXPECT_FLOAT_EQ(level.x, 0.0f);
  EXPECT_FLOAT_EQ(level.y, 0.0f);
  EXPECT_FLOAT_EQ(level.z, 0.0f);
  EXPECT_FLOAT_EQ(level.w, 1.0f);
  // Straight up takes the vertical branch: still a unit rotation with the direction as forward axis.
  const float up[3] = {0.0f, 1.0f, 0.0f};
  const Quatf vertical = orientationFromDirection(up, 0.0f);
  EXPECT_NEAR(vertical.x * vertical.x + vertical.y * vertical.y + vertical.z * vertical.z + vertical.w * vertical.w, 1.0f,
              1e-6f);
  const auto v = basis(vertical);
  // Row 0 is the forward axis, here (0, 1, 0). With d = (0, 1, 0) the up formula gives (−1, 0, 0),
  // hence the −1 in the first column of row 1.
  EXPECT_NEAR(v.m[0][1], 1.0f, 1e-6f);
  EXPECT_NEAR(v.m[1][0], -1.0f, 1e-6f) << "up is (−d.y, d.x, 0)";
  // A quarter roll turns only about the forward axis: up becomes the old side negated, side the old up.
  const float slanted[3] = {3.0f, -1.0f, 2.0f};
  const auto plain = basis(orientationFromDirection(slanted, 0.0f));
  const auto rolled = basis(orientationFromDirection(slanted, std::numbers::pi_v<float> / 2.0f));
  for (int c = 0; c < 3; ++c)
  {
    EXPECT_NEAR(rolled.m[0][c], plain.m[0][c], 1e-5f);
    EXPECT_NEAR(rolled.m[1][c], -plain.m[2][c], 1e-5f);
    EXPECT_NEAR(rolled.m[2][c], plain.m[1][c], 1e-5f);
  }
  // The direction was passed with a length of √14, so this also shows that it is normalised: 3 /
  // √14 is about 0.802.
  EXPECT_NEAR(plain.m[0][0], 3.0f / std::sqrt(14.0f), 1e-6f);
}

// The flicker grows by 0.05 a call while the level is strictly above the threshold, and drops to 0
// otherwise. The second case would reach 0.98 + 0.05 = 1.03, past one, and restarts at 0.1; the
// third and fourth have the level equal to the threshold, which does not count as above.
TEST(UpdateFlameFlicker, AdvancesAboveTheThresholdAndRestartsPastOne)
{
  struct SCase
  {
    float m_fStart, m_fLevel, m_fThreshold, m_fExpected;
  };
  const SCase cases[] = {{0.0f, 0.6f, 0.5f, 0.05f}, {0.98f, 1.0f, 0.99f, 0.1f}, {0.5f, 0.5f, 0.5f, 0.0f},
                         {0.7f, 0.99f, 0.99f, 0.0f}, {0.4f, 0.3f, 0.5f, 0.0f}};
  for (const SCase& c : cases)
  {
    float flicker = c.m_fStart;
    updateFlameFlicker(flicker, c.m_fLevel, c.m_fThreshold);
    EXPECT_FLOAT_EQ(flicker, c.m_fExpected) << c.m_fStart << " " << c.m_fLevel;
  }
}

TEST_F(StoresTest, AStoreWithoutANameIsNotMade)
{
  CFGREADER config;
  ASSERT_TRUE(config.LoadFromText("class_name = CBallistics\nMass = 50\n", "Nameless.txt"));
  // Built directly and not through the factory, so that the result of init() itself can be
  // checked.
  CBallistics nameless(0x400 * 60 + 1, 0, &m_World);
  EXPECT_FALSE(nameless.init(&config, nullptr));
  // deinit() must cope with an object whose init() stopped early, before the local object is
  // destroyed.
  nameless.deinit();
  auto* store = make<CAttachedObject>("Store.txt");
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->processesNetwork());
}

// Follows a plain store from attachment to release and reads its arguments after each stage. The
// carrier stays at its initial place, so the offset set on the store can be read straight from the
// world state.
TEST_F(StoresTest, TheBaseHangsOnItsSiteWithLocksShutAndYouthForFiftySteps)
{
  auto* carrier = make<CCarrier>("Carrier.txt");
  auto* store = make<CAttachedObject>("Store.txt");
  ASSERT_TRUE(carrier && store);
  ASSERT_TRUE(carrier->attachChild(store, 0));
  EXPECT_TRUE(store->isAttached());
  EXPECT_EQ(store->getAttachLocksValue(), 0.0f);
  const float direction[3] = {0.0f, 0.0f, 1.0f}, at[3] = {0.5f, 0.0f, 0.0f};
  store->setAttachOrientation(direction, 0.0f);
  store->setAttachPosition(at);
  SWorldState state;
  store->initNetState(state);
  EXPECT_EQ(state.m_Position[0], 0.5);
  // The store was pointed along Z, so its forward row has its 1 in the third column.
  EXPECT_NEAR(basis(state.m_Orientation).m[0][2], 1.0f, 1e-6f);
  // The base class reports no mass; a solid store reports its own, as a later test shows.
  EXPECT_EQ(state.m_fMass, 0.0f);
  // Builds a fresh list at each call, so it shows the state at that moment. An argument that is
  // not listed gives −1, a value the checks below do not expect, so a missing entry cannot pass
  // for a zero.
  auto argument = [&](std::int32_t id) {
    CQuickVector<SAnimationVal> list;
    store->getAnimationState(list);
    for (const SAnimationVal& value : list)
      if (value.m_iId == id)
        return std::pair<float, std::uint16_t>(value.getValue(), value.m_uFlags);
    return std::pair<float, std::uint16_t>(-1.0f, 0);
  };
  // Argument 1 marks a young store. It still reads 1 after exactly 50 steps and falls to 0 on the
  // 51st, so the limit is checked from both sides.
  steps(*store, 50);
  EXPECT_EQ(argument(1).first, 1.0f);
  // Argument 503 carries the locks: 0 is shut, 1 is open. The flags are compared as well as the
  // value.
  EXPECT_EQ(argument(503), std::make_pair(0.0f, std::uint16_t(0x201)));
  steps(*store, 1);
  EXPECT_EQ(argument(1).first, 0.0f);
  // Released, the locks open; a second release finds no carrier and the store stays where it is.
  EXPECT_TRUE(store->detachFromCarrier());
  EXPECT_FALSE(store->isAttached());
  EXPECT_EQ(argument(503).first, 1.0f);
  // The failed second release is reported by the return value alone.
  EXPECT_FALSE(store->detachFromCarrier());
}

// Compares two ways of fading after the motor stops. Both stores burn for one step first, which
// takes the glow straight to 1, and the bomb hangs on a carrier until its own part of the test.
TEST_F(StoresTest, TheGlowFadesAtTheBaseRateOrOverTheProjectilesStopTime)
{
  auto* store = make<CAttachedObject>("Store.txt");
  auto* carrier = make<CCarrier>("Carrier.txt");
  auto* bomb = make<CBallistics>("Bomb.txt");
  ASSERT_TRUE(store && carrier && bomb);
  ASSERT_TRUE(carrier->attachChild(bomb, 0));
  // The cast gives both entries the same pointer type, which the braced list needs in order to be
  // deduced.
  for (CAttachedObject* s : {store, static_cast<CAttachedObject*>(bomb)})
  {
    s->setEngineBurning(true);
    s->simulate(STORES_STEP);
    EXPECT_EQ(s->getThrustLevel(), 1.0f);
    EXPECT_FLOAT_EQ(s->getFlameFlicker(), 0.05f);
    s->setEngineBurning(false);
  }
  // Base: 0.125 per second, flickering above 0.5 only.
  for (int i = 0; i < 50; ++i)
    store->simulate(STORES_STEP);
  // One second at 0.125 per second: 1 − 0.125 = 0.875.
  EXPECT_NEAR(store->getThrustLevel(), 0.875f, 1e-5f);
  EXPECT_GT(store->getFlameFlicker(), 0.0f);
  for (int i = 0; i < 150; ++i)
    store->simulate(STORES_STEP);
  // Three more seconds take off 0.375 and bring the glow to the flicker threshold, give or take
  // rounding.
  EXPECT_NEAR(store->getThrustLevel(), 0.5f, 1e-4f);
  // One further step puts the level at about 0.4975, clearly below 0.5, so the flicker must reset
  // whatever the rounding did before.
  store->simulate(STORES_STEP);
  EXPECT_EQ(store->getFlameFlicker(), 0.0f);
  // The released projectile: one step over "EngineEffectStopTime" 2 s, flickering only above 0.99.
  ASSERT_TRUE(bomb->detachFromCarrier());
  bomb->simulate(STORES_STEP);
  // 1 − 0.02 / 2 = 0.99, which only equals the projectile's threshold and is not above it, so the
  // flicker is 0.
  EXPECT_FLOAT_EQ(bomb->getThrustLevel(), 0.99f);
  EXPECT_EQ(bomb->getFlameFlicker(), 0.0f);
}

TEST_F(StoresTest, TheVaneShowsItsShareOfATurnWrappingAtEachWholeTurn)
{
  // Returns false when the store lists no vane argument and then leaves the value alone, which
  // separates "not shown" from "shown as 0".
  auto vaneValue = [](const CBallistics& store, float& value) {
    CQuickVector<SAnimationVal> list;
    store.getAnimationState(list);
    for (const SAnimationVal& entry : list)
      if (entry.m_iId == CBallistics::DEFAULT_VANE_ARG)
      {
        value = entry.getValue();
        return true;
      }
    return false;
  };
  // A bomb's vane turns 12960° before it arms: every share on the way, across its whole turns.
  auto* bomb = launched<CBallistics>("Bomb.txt", {0.0, 5000.0, 0.0}, {200.0, 0.0, 0.0});
  ASSERT_NE(bomb, nullptr);
  // Points at the bomb's own parameters, so the angle and the armed flag read through it change as
  // the bomb is updated.
  const TVK::BulletParameters* p = bomb->getBulletParameters();
  int wrapped = 0;
  // The cap on steps keeps a fuse that does not arm from looping for ever; the bomb needs far
  // fewer. At 200 m/s a step covers 4 m, or about 158°, and 12960° takes roughly 82 of them.
  for (int step = 0; step < 1000 && !p->m_bVaneArmed; ++step)
  {
    bomb->update(STORES_STEP);
    // Leaves before comparing, because the expected share holds for a vane that is still turning.
    if (p->m_bVaneArmed)
      break;
    const float angle = p->m_fVaneAngle;
    float value = -1.0f;
    ASSERT_TRUE(vaneValue(*bomb, value)) << step;
    // The comparison is exact: an angle of 900° leaves 180° after two whole turns and must read
    // precisely 0.5.
    EXPECT_EQ(value, std::fmod(angle, 360.0f) / 360.0f) << angle;
    // Counts the steps taken beyond the first whole turn, not the turns themselves.
    wrapped += angle >= 360.0f ? 1 : 0;
  }
  // Makes sure the loop really covered wrapped angles and did not end before the first turn was
  // complete.
  EXPECT_GT(wrapped, 10);
  // Whole turns, a float step either side of them, far angles, backward ones and no number.
  const float angles[] = {0.0f,      -0.0f,     359.99997f, 360.0f,     360.00003f, 719.99994f, 720.0f,
                          12959.999f, 46799.996f, 1.6777215e7f, 1.6777216e7f, 3.0e38f, -1.0f, -360.0f,
                          -725.5f,   std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  // The flight above ended with the vane armed; clearing the flag puts the fuse back in its
  // turning state so that angles can be set by hand.
  bomb->getBulletParameters()->m_bVaneArmed = false;
  for (float angle : angles)
  {
    bomb->getBulletParameters()->m_fVaneAngle = angle;
    float value = -1.0f;
    ASSERT_TRUE(vaneValue(*bomb, value)) << angle;
    // Compares bits because ordinary equality would reject a NaN result and would not tell −0 from
    // 0. Infinity also ends up as NaN through fmod, and backward angles keep their sign: −725.5
    // leaves −5.5, a share of about −0.015.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(std::fmod(angle, 360.0f) / 360.0f))
      << angle;
  }
  // A delay fuse's vane stands at nought.
  auto* delayed = launched<CBallistics>("DelayBomb.txt", {0.0, 5000.0, 0.0}, {1.0, 0.0, 0.0});
  ASSERT_NE(delayed, nullptr);
  steps(*delayed, 3);
  float value = -1.0f;
  ASSERT_TRUE(vaneValue(*delayed, value));
  EXPECT_EQ(value, 0.0f);
}

// Checks the two ways of arming. Vane fuses arm by distance, so the test adds up the path flown;
// delay fuses arm by time, so a store at 1 m/s is enough.
TEST_F(StoresTest, TheFuseArmsAfterItsVaneTurnsOrItsDelay)
{
  struct SCase
  {
    const char* m_sFile;
    double m_dSpeed;
    float m_fNeeded;
  };
  // 12960° at 39.6°/m is about 327 m for an instant bomb fuse; 2160° about 55 m for a rocket.
  const SCase cases[] = {{"Bomb.txt", 200.0, 12960.0f}, {"Rocket.txt", 200.0, 2160.0f}};
  for (const SCase& c : cases)
  {
    auto* store = launched<CBallistics>(c.m_sFile, {0.0, 5000.0, 0.0}, {c.m_dSpeed, 0.0, 0.0});
    ASSERT_NE(store, nullptr);
    const TVK::BulletParameters* p = store->getBulletParameters();
    double flown = 0.0;
    int step = 0;
    // Stops at 1000 steps so that a fuse that fails to arm fails the checks below and does not
    // hang the test.
    while (!p->m_bVaneArmed && step++ < 1000)
    {
      const Vec3f v = store->getVelocity();
      // Uses the speed before the update, so the sum can differ from the real path by about a
      // step.
      flown += std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z) * STORES_STEP;
      store->update(STORES_STEP);
    }
    EXPECT_EQ(p->m_fVaneAngleToArm, c.m_fNeeded) << c.m_sFile;
    // The tolerance of 4 m is the length of one step at 200 m/s, the finest the arming point can
    // be resolved.
    EXPECT_NEAR(flown, c.m_fNeeded / 39.6f, 4.0) << c.m_sFile;
  }
  // A delay fuse arms after its 2 s, however slowly it goes.
  auto* delayed = launched<CBallistics>("DelayBomb.txt", {0.0, 5000.0, 0.0}, {1.0, 0.0, 0.0});
  ASSERT_NE(delayed, nullptr);
  // 98 steps are 1.96 s, just short of the 2 s delay; the three that follow bring it to 2.02 s.
  steps(*delayed, 98);
  EXPECT_FALSE(isFuseArmed(delayed->getBulletParameters()));
  steps(*delayed, 3);
  EXPECT_TRUE(isFuseArmed(delayed->getBulletParameters()));
}

// Runs each hit type on a fresh bomb, first unarmed and then armed. The return value says whether
// the effect goes off at once, so a delayed type answers false even though its explosion has been
// created.
TEST_F(StoresTest, HitEffectsGoOffOnceArmedWithTheDelayOfTheirType)
{
  struct SCase
  {
    std::int32_t m_iType;
    float m_fDelay;
    bool m_bAtOnce;
  };
  // 8..10 are the direct-action forms of 5..7: no delay.
  const SCase cases[] = {{2, 1.0f, false}, {5, 1.0f, false}, {8, 0.0f, false}, {10, 0.0f, false}};
  // Runs on across the cases because they share one handler; the newest record is therefore at
  // spawned − 1.
  int spawned = 0;
  for (const SCase& c : cases)
  {
    auto* bomb = launched<CBallistics>("DelayBomb.txt", {0.0, 5000.0, 0.0}, {100.0, 0.0, 0.0});
    ASSERT_NE(bomb, nullptr);
    SStoreContact contact;
    contact.m_Point = Vec3d{1.0, 2.0, 3.0};
    EXPECT_FALSE(bomb->spawnHitEffect(c.m_iType, contact)) << "unarmed";
    // A refused attempt must not use up the bomb's single effect, since the same bomb has to spawn
    // it once armed.
    EXPECT_FALSE(bomb->hasSpawnedHitEffect());
    // 101 steps are 2.02 s, just past the arming delay of 2 s.
    steps(*bomb, 101);
    ASSERT_TRUE(isFuseArmed(bomb->getBulletParameters()));
    EXPECT_EQ(bomb->spawnHitEffect(c.m_iType, contact), c.m_bAtOnce) << c.m_iType;
    ASSERT_EQ(records(EXPLOSION), ++spawned) << c.m_iType;
    const auto* explosion = record<SBatchExplosionRecord>(EXPLOSION, spawned - 1);
    EXPECT_EQ(explosion->m_fDelay, c.m_fDelay) << c.m_iType;
    // The id that make() gave the bomb is handed on to its explosion.
    EXPECT_EQ(explosion->m_iOwner, 77);
    // The contact lies at a height of 2 and its normal is left at the default, so the effect
    // stands 0.01 above it.
    EXPECT_NEAR(explosion->m_Position[1], 2.01, 1e-9) << "lifted along the normal";
    // One effect per object.
    EXPECT_FALSE(bomb->spawnHitEffect(c.m_iType, contact));
    // The count staying the same shows that the refused second call created nothing.
    EXPECT_EQ(records(EXPLOSION), spawned);
  }
  auto* bomb = launched<CBallistics>("Bomb.txt", {0.0, 5000.0, 0.0}, {100.0, 0.0, 0.0});
  ASSERT_NE(bomb, nullptr);
  // Arms the fuse by hand, which saves flying the 327 m its vane would need.
  bomb->getBulletParameters()->m_bVaneArmed = true;
  EXPECT_TRUE(bomb->spawnHitEffect(2, SStoreContact{})) << "an instant fuse goes off at once";
  // A hit type past those used above has an empty path. The pointer must not be null, as building
  // a std::string from null is undefined.
  EXPECT_EQ(std::string(bomb->getHitEffectPath(11)), "");
}

TEST_F(StoresTest, LifeEndsAfterLiveTimeOrTheCapOfAStop)
{
  auto* bomb = launched<CBallistics>("Bomb.txt", {0.0, 50000.0, 0.0}, {50.0, 0.0, 0.0});
  ASSERT_NE(bomb, nullptr);
  // No flight while the update count is 0 or 1.
  bomb->update(STORES_STEP);
  EXPECT_EQ(bomb->getWorldPosition()[0], 0.0);
  bomb->update(STORES_STEP);
  // One step at 50 m/s is 1 m, and the bound of 0.9 leaves room for drag.
  EXPECT_GT(bomb->getWorldPosition()[0], 0.9);
  // With the two updates above this makes 2999 steps, or 59.98 s; the two that follow pass 60 s.
  // Starting at 50 km keeps the bomb well clear of the ground, since a minute's fall without drag
  // is under 18 km.
  steps(*bomb, 2997);
  EXPECT_EQ(bomb->getStateFlag(), 0);
  steps(*bomb, 2);
  EXPECT_EQ(bomb->getStateFlag(), 1) << "60 s of free flight";

  auto* stopped = launched<CBallistics>("Bomb.txt", {0.0, 50000.0, 0.0}, {50.0, 0.0, 0.0});
  ASSERT_NE(stopped, nullptr);
  stopped->stop(Vec3d{0.0, 50000.0, 0.0}, 1.0f);
  // A later stop with a longer time must not extend the life already cut to 1 s.
  stopped->stop(Vec3d{0.0, 50000.0, 0.0}, 30.0f);
  EXPECT_EQ(stopped->getLiveTime(), 1.0f);
  EXPECT_EQ(stopped->getVelocity()[0], 0.0f);
  // 49 steps are 0.98 s and 51 are 1.02 s, on either side of the one-second cap.
  steps(*stopped, 49);
  EXPECT_EQ(stopped->getStateFlag(), 0);
  steps(*stopped, 2);
  EXPECT_EQ(stopped->getStateFlag(), 1);
}

namespace
{
// Stricter than ==: it tells −0 from 0 and accepts identical NaNs, so it shows whether two
// computations gave the very same result.
bool sameBits(float a, float b)
{
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool sameBits(const Quatf& a, const Quatf& b)
{
  return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z) && sameBits(a.w, b.w);
}
} // namespace

// A flying store's orientation, matrices and arguments, whichever is read first and however many
// frames later, are those its step would have written.
TEST_F(StoresTest, AFlyingStoresStateMatrixAndArgumentsReadAsTheStepLeftThem)
{
  // The two stores fly in different directions and the rocket has its motor on, so orientation,
  // position and glow all change from frame to frame.
  auto* bomb = launched<CBallistics>("Bomb.txt", {0.0, 5000.0, 0.0}, {200.0, -10.0, 30.0});
  auto* rocket = launched<CRocket>("Rocket.txt", {100.0, 5000.0, 0.0}, {-150.0, 40.0, 5.0});
  ASSERT_TRUE(bomb && rocket);
  rocket->setEngineBurning(true);
  for (int frame = 0; frame < 60; ++frame)
  {
    // Runs a whole frame of the world, unlike the tests that update one body by hand.
    m_World.simulateFrame(STORES_STEP);
    for (CBallistics* store : {bomb, static_cast<CBallistics*>(rocket)})
    {
      // Read only on some frames, so that some states are rewritten unread.
      if (frame % 3 == 1)
        continue;
      // The expected values are built into separate variables before the store's own state and
      // matrix are read, so the reads under test come afterwards.
      SWorldState expected;
      store->getWorldState(expected);
      CPhysicsBody::Mat4d matrix;
      store->buildWorldMatrix(expected, matrix);
      CQuickVector<SAnimationVal> arguments;
      store->getAnimationState(arguments);
      // The matrix first on odd frames, the state first on even ones.
      CPhysicsBody::Mat4d world = frame % 2 ? store->getWorldMatrix() : CPhysicsBody::Mat4d::identity();
      // Reading the state and reading the matrix may each come first, and neither order may change
      // the result. Both orders occur among the frames that are not skipped: frame 0 takes the
      // state first, frame 3 the matrix.
      const SWorldState& state = *store->getPhysModel();
      if (frame % 2 == 0)
        world = store->getWorldMatrix();
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          EXPECT_EQ(std::bit_cast<std::uint64_t>(world.m[r][c]), std::bit_cast<std::uint64_t>(matrix.m[r][c]))
            << frame << " " << r << c;
      EXPECT_TRUE(sameBits(state.m_Orientation, expected.m_Orientation)) << frame;
      // After a step the previous pose equals the current one, so it is compared with the same
      // expected values.
      EXPECT_TRUE(sameBits(state.m_PrevOrientation, expected.m_Orientation)) << frame;
      EXPECT_EQ(state.m_PrevPosition, expected.m_Position) << frame;
      // Fatal on a mismatch, because the loop below indexes both lists by the same position.
      ASSERT_EQ(state.m_Animation.size(), arguments.size()) << frame;
      for (int i = 0; i < arguments.size(); ++i)
      {
        EXPECT_EQ(state.m_Animation[i].m_iId, arguments[i].m_iId);
        EXPECT_TRUE(sameBits(state.m_Animation[i].getValue(), arguments[i].getValue())) << frame << " " << i;
        EXPECT_EQ(state.m_Animation[i].m_uFlags, arguments[i].m_uFlags);
      }
      const SAnimationVal* young = store->findArgument(CAttachedObject::YOUNG_ARG);
      ASSERT_NE(young, nullptr);
      // Frame 0 is read after the first step, so a store is young for exactly YOUNG_STEPS frames.
      EXPECT_EQ(young->getValue(), frame < CAttachedObject::YOUNG_STEPS ? 1.0f : 0.0f) << frame;
    }
  }
  // Confirms that the motor really was burning, without which the rocket would have added little
  // to the test.
  EXPECT_GT(rocket->getGlow(), 0.0f);
}

// A shaped charge ends with its hit whether or not it has an item to send on. Neither rocket is
// stepped before its hit, so neither has flown far enough to turn a vane.
TEST_F(StoresTest, AShapedChargeSendsItsHitItemOnAndAlwaysRemovesItself)
{
  auto* empty = launched<CCumulativeRocket>("ShapedEmpty.txt", {0.0, 100.0, 0.0}, {300.0, 0.0, 0.0});
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->spawnHitEffect(5, SStoreContact{}));
  EXPECT_EQ(empty->getStateFlag(), 1);

  // The speed is 250 m/s, since 240² + 70² = 250², which makes the direction exactly (0.96,
  // −0.28).
  auto* rocket = launched<CCumulativeRocket>("Shaped.txt", {10.0, 100.0, 0.0}, {240.0, -70.0, 0.0});
  ASSERT_NE(rocket, nullptr);
  EXPECT_TRUE(rocket->spawnHitEffect(5, SStoreContact{}));
  EXPECT_EQ(rocket->getStateFlag(), 1);
  ASSERT_EQ(records(JET), 1);
  const auto* item = record<SBatchProjectileRecord>(JET, 0);
  // The item leaves along the rocket's path at its configured 900 m/s and does not take over the
  // rocket's 250.
  EXPECT_NEAR(item->m_Velocity[0], 900.0f * 0.96f, 1e-3f);
  EXPECT_NEAR(item->m_Velocity[1], -900.0f * 0.28f, 1e-3f);
  // One step behind the impact.
  EXPECT_NEAR(item->m_Position[0], 10.0 - 900.0 * 0.96 * 0.02, 1e-3);
  // Going back one step of 0.02 s at 900 m/s moves the item by 18 m, so it starts at about (−7.28,
  // 105.04).
  EXPECT_NEAR(item->m_Position[1], 100.0 + 900.0 * 0.28 * 0.02, 1e-3);
  // The rocket itself counts as the shooter of the item.
  EXPECT_EQ(item->m_iShooterRoot, rocket->getId());
  EXPECT_EQ(item->m_ProjectileFlags & 3, 2) << "not a replica's, no drag";
  EXPECT_TRUE(item->isTracer());
  EXPECT_EQ(item->m_Flags & SBatchObject::BOF_BROADCAST, 0);
}

TEST_F(StoresTest, ARocketsMotorSoundFollowsItsGlow)
{
  auto* rocket = make<CRocket>("Rocket.txt");
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(rocket->getObjectType(), 22);
  // Starts from −1, so a command that writes nothing would show up as that value.
  auto sound = [&] {
    float value = -1.0f;
    rocket->getCommand(CRocket::MOTOR_SOUND_COMMAND, &value);
    return value;
  };
  rocket->setEngineBurning(true);
  rocket->update(STORES_STEP);
  // One burning update takes the glow to 1, and the sound to its loud value.
  EXPECT_FLOAT_EQ(sound(), 0.8f);
  rocket->setEngineBurning(false);
  // The glow fades over "EngineEffectStopTime" (8 s by default) and the sound drops below 0.1.
  steps(*rocket, 350);
  // After 7 s of an 8 s fade the glow is 0.125, still above 0.1. Twenty more steps take it to
  // 0.075, and the sound falls to 0.5.
  EXPECT_FLOAT_EQ(sound(), 0.8f);
  steps(*rocket, 20);
  EXPECT_FLOAT_EQ(sound(), 0.5f);
}

// Follows one cluster through release, spread and an unarmed hit, then uses fresh ones for an
// armed hit on a live body and on a dead one.
TEST_F(StoresTest, AClusterOpensAndReleasesItsItemsOnlyArmedNearALiveBody)
{
  auto* cluster = make<CClusterBallistics>("Cluster.txt");
  ASSERT_NE(cluster, nullptr);
  EXPECT_EQ(cluster->getOrdnanceCount(), 6);
  EXPECT_EQ(cluster->getClusterItemStartSpeed(), 2000.0f);
  cluster->setReleaseProgress(0.5f);
  // Before launch the spread follows the release progress over the first tenth: 0.1 × 0.5 = 0.05.
  EXPECT_FLOAT_EQ(cluster->getSpreadValue(), 0.05f);
  ASSERT_EQ(cluster->launch({0.0, 5000.0, 0.0}, {250.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0f), 0);
  // At 250 m/s with a 0.02 s step: 2.5 + 5 + 10 m.
  EXPECT_FLOAT_EQ(cluster->getShapeRadius(0), 17.5f);
  // 125 steps are 2.5 s of flight.
  for (int i = 0; i < 125; ++i)
    cluster->simulate(STORES_STEP);
  EXPECT_NEAR(cluster->getSpreadTimer(), 2.5f, 1e-4f);
  EXPECT_NEAR(cluster->getSpreadFraction(), 0.75f, 1e-4f);
  // Once free, the spread fraction covers the remaining nine tenths: 0.1 + 0.9 × 0.75 = 0.775.
  EXPECT_NEAR(cluster->getSpreadValue(), 0.775f, 1e-4f);

  // Unarmed on the ground: the ground cluster effect, at the point itself.
  auto* target = make<CCarrier>("Carrier.txt");
  ASSERT_NE(target, nullptr);
  target->setPosition(0.0, 0.0, 0.0);
  SStoreContact ground;
  ground.m_pBody = target;
  // Set by hand so that the branch taken does not depend on how the vane turned during the steps
  // above.
  cluster->getBulletParameters()->m_bVaneArmed = false;
  EXPECT_TRUE(cluster->spawnHitEffect(2, ground));
  EXPECT_EQ(records(CLUSTER_GROUND), 1);
  EXPECT_EQ(records(BOMBLET), 0);
  // The height stays exactly 0, without the 0.01 lift a plain bomb's effect gets.
  EXPECT_EQ(record<SBatchExplosionRecord>(CLUSTER_GROUND, 0)->m_Position[1], 0.0);

  // Armed near a live body: its six items, once.
  auto* armed = launched<CClusterBallistics>("Cluster.txt", {0.0, 10.0, 0.0}, {0.0, -100.0, 0.0});
  ASSERT_NE(armed, nullptr);
  // This id, and not the cluster's own, has to appear as the shooter of the items.
  armed->setOriginatorId(55);
  armed->getBulletParameters()->m_bVaneArmed = true;
  EXPECT_TRUE(armed->spawnHitEffect(2, ground));
  // The second call still answers true, yet the count below shows that it releases nothing more.
  EXPECT_TRUE(armed->spawnHitEffect(2, ground));
  ASSERT_EQ(records(BOMBLET), 6);
  for (std::int32_t i = 0; i < 6; ++i)
  {
    const auto* item = record<SBatchProjectileRecord>(BOMBLET, i);
    // 60 is the start speed in the bomblet's own script; the cluster's default of 2000 is not used
    // for it.
    EXPECT_NEAR(item->m_Velocity[1], -60.0f, 1e-4f) << "along its path at the item's own start speed";
    EXPECT_EQ(item->m_iShooterRoot, 55);
    EXPECT_EQ(item->m_iOwner, 77);
    EXPECT_TRUE(item->isTracer());
    EXPECT_EQ(item->m_ProjectileFlags & 3, 0);
    // The cluster hits at a height of 10 moving down at 100 m/s: one step back is 2 m up and the
    // spread radius adds 5, which gives 17.
    EXPECT_NEAR(item->m_Position[1], 10.0 + 2.0 + 5.0, 1e-4) << "one step and the spread radius back";
  }
  // A dead body is no target.
  target->setCommandI(15000, 0, 0);
  auto* late = launched<CClusterBallistics>("Cluster.txt", {0.0, 10.0, 0.0}, {0.0, -100.0, 0.0});
  ASSERT_NE(late, nullptr);
  late->getBulletParameters()->m_bVaneArmed = true;
  late->spawnHitEffect(2, ground);
  // The six are those of the earlier cluster; this hit added none.
  EXPECT_EQ(records(BOMBLET), 6);
}

// Release takes two stages. detachFromCarrier() answers true but leaves the carrier as parent, and
// the pusher lives on until the carrier itself drops it; the next update then marks it for
// removal.
TEST_F(StoresTest, APusherCountsNothingAndLeavesTheStepAfterItsCarrierLetsGo)
{
  auto* carrier = make<CCarrier>("Carrier.txt");
  auto* pusher = make<CClusterBombPusher>("Pusher.txt");
  ASSERT_TRUE(carrier && pusher);
  ASSERT_TRUE(carrier->attachChild(pusher, 0));
  EXPECT_EQ(pusher->getOrdnanceCount(), 0);
  EXPECT_EQ(pusher->getObjectType(), 14);
  EXPECT_TRUE(pusher->detachFromCarrier());
  EXPECT_EQ(pusher->getParentBody(), carrier);
  steps(*pusher, 3);
  EXPECT_EQ(pusher->getStateFlag(), 0);
  carrier->detachChild(pusher);
  pusher->update(STORES_STEP);
  EXPECT_EQ(pusher->getStateFlag(), 1);
}

TEST_F(StoresTest, ASolidStoresDragFollowsTheMachCurve)
{
  auto* store = make<CSolidAttachedObject>("Solid.txt");
  ASSERT_NE(store, nullptr);
  struct SCase
  {
    double m_dMach;
    float m_fCx;
  };
  // 100 m/s is Mach 0.29; Mach 1 gives Cx_max from either side.
  const SCase cases[] = {{100.0 * CSolidAttachedObject::INVERSE_SOUND_SPEED, 0.194f}, {0.73, 0.375f + (0.194f - 0.375f)},
                         {0.865, 0.375f + (0.194f - 0.375f) * 0.5f}, {1.0, 0.375f}, {1.0 + 1e-9, 0.375f},
                         {1.35, 0.375f + (0.313f - 0.375f) * 0.5f}, {1.7, 0.313f}, {3.0, 0.313f}};
  for (const SCase& c : cases)
    EXPECT_NEAR(store->dragCoefficient(c.m_dMach), c.m_fCx, 1e-5f) << c.m_dMach;
  EXPECT_TRUE(store->isHarmful());
  // All bits set but the one worth 64.
  EXPECT_EQ(store->getContactMask(), ~std::int32_t(64));
}

TEST_F(StoresTest, ASolidStoresDragRiseOfNoWidthStandsAtTheMaximumAtMachOne)
{
  auto* store = make<CSolidAttachedObject>("SolidSharp.txt");
  ASSERT_NE(store, nullptr);
  // Exactly at Mach 1 the maximum applies; a hundredth to either side already gives the flat value
  // of that side.
  EXPECT_EQ(store->dragCoefficient(1.0), 0.375f);
  EXPECT_EQ(store->dragCoefficient(0.99), 0.194f);
  EXPECT_EQ(store->dragCoefficient(1.01), 0.313f);
}

TEST_F(StoresTest, ACentreOfPressureNeedsThreeValues)
{
  auto* two = make<CSolidAttachedObject>("SolidCp2.txt");
  auto* three = make<CSolidAttachedObject>("SolidCp3.txt");
  ASSERT_TRUE(two && three);
  // Two values are dropped as a whole and not filled up to (1, 2, 0).
  EXPECT_EQ(two->getCentreOfPressure(), (Vec3d{0.0, 0.0, 0.0}));
  EXPECT_EQ(three->getCentreOfPressure(), (Vec3d{1.0, 2.0, 3.0}));
}

// Measures the change of velocity over single steps and compares it with drag and gravity worked
// out from the velocity before each step.
TEST_F(StoresTest, AFreeSolidStoreSlowsByItsDragAndFallsByGravity)
{
  auto* store = launched<CSolidAttachedObject>("Solid.txt", {0.0, 2000.0, 0.0}, {100.0, 0.0, 0.0});
  ASSERT_NE(store, nullptr);
  // The radius of a store without a shape is 0.5 m: 933 N at 100 m/s on 100 kg.
  steps(*store, 3);
  for (int i = 0; i < 5; ++i)
  {
    const Vec3f before = store->getLinearVelocity();
    steps(*store, 1);
    const Vec3f after = store->getLinearVelocity();
    // Against the motion: its vertical part holds the fall back.
    const double k = 1.9242256 * 0.25 * 0.194 * Math::length(Math::convert<double>(before)) / 100.0;
    // At 100 m/s k is about 0.093 per second, so the store slows by about 9.3 m/s², or 0.19 m/s in
    // a step. The 1% tolerance allows for the speed changing within the step.
    EXPECT_NEAR((before.x - after.x) / STORES_STEP, k * before.x, 0.01 * k * before.x) << i;
    EXPECT_NEAR((before.y - after.y) / STORES_STEP, 9.8 + k * before.y, 0.002) << i;
  }
  SWorldState state;
  store->getWorldState(state);
  EXPECT_EQ(state.m_Velocity, store->getLinearVelocity());
  EXPECT_EQ(state.m_Position, store->getCogPosition());
  EXPECT_FLOAT_EQ(state.m_fMass, 100.0f);
}

// Checks the damping factor by itself, then its effect on a flying store over a single step.
TEST_F(StoresTest, AFallingSolidStoresSpinIsDampedByItsRate)
{
  EXPECT_FLOAT_EQ(solidStoreSpinDamping(2.25f), 0.98f);
  EXPECT_FLOAT_EQ(solidStoreSpinDamping(1.0f), 0.99f);
  EXPECT_FLOAT_EQ(solidStoreSpinDamping(0.2f), 0.999f);
  EXPECT_FLOAT_EQ(solidStoreSpinDamping(0.02f), 1.0f);
  for (const float rate : {1.5f, 0.1f})
  {
    // Fast enough that the solid's own slow-motion damping stays out of it.
    auto* store = launched<CSolidAttachedObject>("Solid.txt", {0.0, 2000.0, 0.0}, {20.0, 0.0, 0.0});
    ASSERT_NE(store, nullptr);
    // Gets the store past its first updates before the spin is set, so that the one step measured
    // is an ordinary flying step.
    steps(*store, 2);
    store->setSpin({0.0f, rate, 0.0f});
    steps(*store, 1);
    // 1.5 × 0.98 = 1.47, while a rate of 0.1 is slow enough to be left undamped.
    EXPECT_NEAR(store->getSpin().y, rate == 1.5f ? 1.47f : 0.1f, 1e-5f) << rate;
    // The world state turns the other way round.
    SWorldState state;
    store->getWorldState(state);
    EXPECT_FLOAT_EQ(state.m_AngularVelocity.y, -store->getSpin().y);
  }
}

// Keeps two orientations apart, that of the attachment and that of the solid. setFlightState()
// changes the first only when given a direction and leaves the second alone; launch() turns the
// solid as well.
TEST_F(StoresTest, ASolidStoreLaunchedTakesTheDirectionAndOneKnockedOffKeepsItsPose)
{
  auto* carrier = make<CCarrier>("Carrier.txt");
  auto* store = make<CSolidAttachedObject>("Solid.txt");
  ASSERT_TRUE(carrier && store);
  ASSERT_TRUE(carrier->attachChild(store, 0));
  const float along[3] = {0.0f, 0.0f, 1.0f};
  store->setAttachOrientation(along, 0.0f);
  SWorldState hanging;
  store->initNetState(hanging);
  // A solid store fills in its mass even while hanging, where the plain store reports 0.
  EXPECT_FLOAT_EQ(hanging.m_fMass, store->getTotalMass());
  EXPECT_EQ(hanging.m_Velocity, (Vec3f{0.0f, 0.0f, 0.0f}));
  // Attached, neither drag nor gravity moves the solid.
  steps(*store, 3);
  EXPECT_EQ(store->getLinearVelocity(), (Vec3f{0.0f, 0.0f, 0.0f}));
  const Math::Matrix<4, double> pose = store->getWorldMatrix();
  ASSERT_TRUE(store->detachFromCarrier());
  EXPECT_EQ(store->setFlightState({5.0, 100.0, 0.0}, {50.0, 0.0, 0.0}, nullptr), 0);
  const Math::Matrix<4, double> kept = store->getTransform();
  // Only the rotation is compared, since the position was just replaced by the one passed in.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(kept.m[r][c], pose.m[r][c], 1e-6) << r << c;
  EXPECT_NEAR(basis(store->getAttachOrientation()).m[0][2], 1.0f, 1e-6f) << "no direction leaves it alone";
  EXPECT_EQ(store->getCogPosition(), (Vec3d{5.0, 100.0, 0.0}));
  const Vec3d sideways{1.0, 0.0, 0.0};
  store->setFlightState({5.0, 100.0, 0.0}, {50.0, 0.0, 0.0}, &sideways);
  EXPECT_NEAR(basis(store->getAttachOrientation()).m[0][0], 1.0f, 1e-6f);
  EXPECT_NEAR(store->getTransform().m[0][0], kept.m[0][0], 1e-9) << "the solid keeps its own";
  // A launch turns the solid to the direction; a heading turns it about the vertical only.
  store->launch({0.0, 100.0, 0.0}, {0.0, 0.0, 30.0}, {0.0, 0.0, 1.0}, 0.0f);
  EXPECT_NEAR(store->getTransform().m[0][2], 1.0, 1e-6);
  EXPECT_EQ(store->getLinearVelocity(), (Vec3f{0.0f, 0.0f, 30.0f}));
  store->setOrientation(0.3f, float(std::numbers::pi / 2), 0.2f);
  const Math::Matrix<4, double> turned = store->getTransform();
  // Up stays vertical, so the 0.3 and 0.2 passed with the heading cause no tilt.
  EXPECT_NEAR(turned.m[1][1], 1.0, 1e-6);
  // The heading is absolute. The launch had already turned the store to Z, so adding a quarter
  // turn to that would have moved its forward axis off Z. The sign is left open.
  EXPECT_NEAR(std::abs(turned.m[0][2]), 1.0, 1e-6);
  EXPECT_EQ(turned.getRow3(3), (Vec3d{0.0, 100.0, 0.0}));
}

TEST_F(StoresTest, ADropTanksMassSplitsIntoDryAndFuelWithTheFuelMassLast)
{
  struct SCase
  {
    const char* m_pFile;
    float m_fDry, m_fCapacity;
  };
  // A total of 400 alone splits into 100 and 300. A dry mass of 40 leaves 360 for fuel. Given
  // both, the fuel mass decides: 400 − 300 = 100 dry, and the 40 is overridden.
  const SCase cases[] = {{"Tank.txt", 100.0f, 300.0f}, {"TankDry.txt", 40.0f, 360.0f}, {"TankBoth.txt", 100.0f, 300.0f}};
  for (const SCase& c : cases)
  {
    auto* tank = make<CDropFuelTank>(c.m_pFile);
    ASSERT_NE(tank, nullptr) << c.m_pFile;
    EXPECT_FLOAT_EQ(tank->getDryMass(), c.m_fDry) << c.m_pFile;
    EXPECT_FLOAT_EQ(tank->getFuelCapacity(), c.m_fCapacity) << c.m_pFile;
    EXPECT_FLOAT_EQ(tank->getFuel(), 1.0f);
    EXPECT_EQ(tank->getObjectType(), GOT_DROP_FUEL_TANK);
    // The cast converts to the base that getDamage() returns, so that the two addresses can be
    // compared.
    EXPECT_EQ(tank->getDamage(), static_cast<CDamage*>(tank));
  }
}

TEST_F(StoresTest, ADroppedTankLeaksEmptyAndLosesItsFuelMass)
{
  auto* tank = launched<CDropFuelTank>("Tank.txt", {0.0, 3000.0, 0.0}, {0.0, 0.0, 0.0});
  ASSERT_NE(tank, nullptr);
  // 300 kg of capacity, full, leaking half of the capacity per second, with no fire.
  ASSERT_TRUE(tank->setReleaseState(300.0f, 1.0f, 0.5f, 0.0f));
  EXPECT_FLOAT_EQ(tank->getTotalMass(), 400.0f);
  float handed = 0.0f;
  EXPECT_TRUE(tank->getCommand(CDropFuelTank::COMMAND_FUEL, &handed));
  EXPECT_EQ(handed, 1.0f);
  steps(*tank, 50);
  // One second at 0.5 per second leaves half the fuel, so the mass is 100 + 0.5 × 300 = 250.
  EXPECT_NEAR(tank->getFuel(), 0.5f, 1e-4f);
  EXPECT_NEAR(tank->getTotalMass(), 250.0f, 0.05f);
  // 101 steps in all are 2.02 s, just past the two seconds a full tank lasts; the level must stop
  // at exactly 0 and not go negative.
  steps(*tank, 51);
  EXPECT_EQ(tank->getFuel(), 0.0f);
  EXPECT_FLOAT_EQ(tank->getTotalMass(), 100.0f);
  SWorldState state;
  tank->getWorldState(state);
  EXPECT_FLOAT_EQ(state.m_fMass, 100.0f);
  std::int32_t packed = 0;
  EXPECT_TRUE(tank->getCommandValue(CDropFuelTank::COMMAND_LEAK_FIRE, &packed));
  EXPECT_EQ(packed, 1024) << "a leak of 0.5, no fire";
}

TEST_F(StoresTest, ADroppedTankIsRemovedAtTheFirstOfItsTwoTimersFromItsFirstFreeStep)
{
  struct SCase
  {
    const char* m_pFile;
    int m_iSteps;
  };
  // The defaults: 60 s; the life of one second comes before a landed delay of two.
  for (const SCase& c : {SCase{"Tank.txt", 3000}, SCase{"TankBoth.txt", 50}})
  {
    auto* tank = launched<CDropFuelTank>(c.m_pFile, {0.0, 100000.0, 0.0}, {0.0, 0.0, 0.0});
    ASSERT_NE(tank, nullptr);
    // The timers start at this first free step, so it is taken separately and not counted in the
    // steps of the case.
    steps(*tank, 1);
    steps(*tank, c.m_iSteps);
    // After exactly 3000 or 50 further steps the tank is still there, and one more removes it,
    // which pins the limit to a single step.
    EXPECT_EQ(tank->getStateFlag(), 0) << c.m_pFile;
    steps(*tank, 1);
    EXPECT_EQ(tank->getStateFlag(), 1) << c.m_pFile;
  }
}

TEST(DropFuelTankLevels, PackIntoTwoHalvesClampedBelow32)
{
  struct SCase
  {
    float m_fLeak, m_fFire;
    bool m_bBurning;
    std::uint32_t m_uPacked;
  };
  // A level is scaled by 2048, so 0.5 becomes 1024 and 0.25 becomes 512. The leak takes the low 16
  // bits and the fire the high ones. The fire is packed only while burning, negatives become 0,
  // and large levels stop at 65515, just under 32 × 2048.
  const SCase cases[] = {{0.5f, 0.25f, true, 1024u | (512u << 16)},
                         {0.5f, 0.25f, false, 1024u},
                         {40.0f, 100.0f, true, 65515u | (65515u << 16)},
                         {-1.0f, 0.0f, true, 0u}};
  for (const SCase& c : cases)
    EXPECT_EQ(CDropFuelTank::packLevels(c.m_fLeak, c.m_fFire, c.m_bBurning), c.m_uPacked) << c.m_fLeak;
}

TEST(AircraftEffectCurve, SlowAndFastFormsAndTheRefusedInputs)
{
  struct SCase
  {
    bool m_bForced;
    double m_fSwitch, m_fSpeed, m_fIntensity, m_fResult;
  };
  // Above the switch speed the result is 0.11 + 0.89 × intensity × (speed − switch) / 230. The
  // third case gives 0.11 + 0.89 × 0.5 × 0.5 = 0.3325, and 400 m/s is capped at 1. Forcing uses
  // this form below the switch speed too, where the speed term turns negative.
  const SCase cases[] = {{false, 20.0, 10.0, 0.5, 0.05},
                         {false, 20.0, 20.0, 1.0, 0.09},
                         {false, 20.0, 135.0, 0.5, 0.3325},
                         {false, 20.0, 400.0, 1.0, 1.0},
                         {true, 20.0, 10.0, 0.5, 0.11 - 10.0 / 230.0 * 0.5 * 0.89}};
  for (const SCase& c : cases)
  {
    double result = -1.0;
    EXPECT_EQ(IDropTankCarrier::FX_animation(c.m_bForced, c.m_fSwitch, c.m_fSpeed, c.m_fIntensity, result), 0);
    EXPECT_NEAR(result, c.m_fResult, 1e-12) << c.m_bForced << " " << c.m_fSpeed;
  }
  struct SFault
  {
    double m_fSwitch, m_fSpeed, m_fIntensity;
    const char* m_pText;
  };
  // Each entry breaks one rule only, since exactly one report is expected. The switch speed must
  // stay below 250, so 250 itself is refused.
  const SFault faults[] = {{20.0f, -1.0f, 0.5f, "Input fTAS < 0!\n\nfTAS = -1.000000 m/sec"},
                           {20.0f, 50.0f, 1.5f, "Input fIntensity is out of range: [0...1]!\n\nfIntensity = 1.500000"},
                           {250.0f, 50.0f, 0.5f,
                            "Input fSwitchTAS is out of range: [0 ... 250.000000 m/sec)!\n\nfSwitchTAS = 250.000000 m/sec"}};
  for (const SFault& f : faults)
  {
    // Drops the reports of earlier calls, so that the count below belongs to this fault.
    TVK::CDebugInfo::clearReports();
    double result = -1.0;
    EXPECT_NE(IDropTankCarrier::FX_animation(false, f.m_fSwitch, f.m_fSpeed, f.m_fIntensity, result), 0);
    EXPECT_EQ(result, -1.0) << "left alone";
    const std::vector<TVK::CDebugInfo::SReport> reports = TVK::CDebugInfo::getReports();
    ASSERT_EQ(reports.size(), 1u) << f.m_pText;
    // The report is compared with this literal name, which differs from the class the function is
    // called on here.
    EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::FX_animation");
    EXPECT_EQ(reports[0].m_sText, f.m_pText);
  }
}

TEST_F(StoresTest, AFreeTanksLeakAndFireEffectsFollowItsFuelAndCrossFadeAsItBurns)
{
  auto* tank = launched<CDropFuelTank>("Tank.txt", {0.0, 3000.0, 0.0}, {0.0, -60.0, 0.0});
  ASSERT_NE(tank, nullptr);
  // The expected value comes from the same curve function at the tank's 60 m/s, so the test checks
  // which switch speed and intensity the tank feeds in and not the curve itself.
  const auto curve = [](float switchSpeed, float x) {
    double value = 0.0;
    EXPECT_EQ(IDropTankCarrier::FX_animation(false, switchSpeed, 60.0, x, value), 0);
    return float(value);
  };
  // No leak, no effects.
  EXPECT_EQ(tank->getEffectValue(CDropFuelTank::EFFECT_LEAK), 0.0f);
  EXPECT_EQ(tank->getEffectValue(CDropFuelTank::EFFECT_FIRE), 0.0f);
  // Leaking: ten times the leak, at most a tenth of the fuel aboard (kg); the fire shows nothing.
  ASSERT_TRUE(tank->setReleaseState(300.0f, 1.0f, 0.05f, 0.0f));
  // Ten times 0.05 is 0.5; the cap, a tenth of 300 kg, is far above it.
  EXPECT_FLOAT_EQ(tank->getEffectValue(CDropFuelTank::EFFECT_LEAK), curve(20.0f, 0.5f));
  ASSERT_TRUE(tank->setReleaseState(300.0f, 0.01f, 0.05f, 0.0f));
  // With 1% of 300 kg aboard, a tenth of the 3 kg left is 0.3, which now caps the 0.5.
  EXPECT_FLOAT_EQ(tank->getEffectValue(CDropFuelTank::EFFECT_LEAK), curve(20.0f, 0.3f));
  EXPECT_EQ(tank->getEffectValue(CDropFuelTank::EFFECT_FIRE), 0.0f);
  // Burning on 6 kg: a tenth of it, at least 0.2, at most the fire; all of it on the leak's side
  // until the cross-fade moves.
  ASSERT_TRUE(tank->setReleaseState(300.0f, 0.02f, 0.05f, 0.9f));
  // 2% of 300 kg is 6 kg, and a tenth of that is 0.6, inside the limits of 0.2 and 0.9. A burning
  // tank uses a switch speed of 10 in place of 20.
  EXPECT_FLOAT_EQ(tank->getEffectValue(CDropFuelTank::EFFECT_LEAK), curve(10.0f, 0.6f));
  EXPECT_FLOAT_EQ(tank->getEffectValue(CDropFuelTank::EFFECT_FIRE), curve(10.0f, 0.0f));
  CQuickVector<SAnimationVal> list;
  // No update runs here: the cross-fade moves when the animation state is read, and twenty reads
  // carry it fully over to the fire.
  for (int i = 0; i < 20; ++i)
  {
    // Keeps the list to the arguments of a single call, since the last entries are checked by
    // position.
    list.clear();
    tank->getAnimationState(list);
  }
  EXPECT_FLOAT_EQ(tank->getEffectValue(CDropFuelTank::EFFECT_FIRE), curve(10.0f, 0.6f));
  EXPECT_FLOAT_EQ(tank->getEffectValue(CDropFuelTank::EFFECT_LEAK), curve(10.0f, 0.0f));
  // The state lists the locks, then both effects.
  ASSERT_GE(list.size(), 3);
  EXPECT_EQ(list[list.size() - 2].m_iId, 50690);
  EXPECT_EQ(list[list.size() - 1].m_iId, 50691);
  EXPECT_FLOAT_EQ(list[list.size() - 1].getValue(), curve(10.0f, 0.6f));
}

TEST_F(StoresTest, AHangingTankShowsOnlyItsYouthOnACarrierThatIsNoAircraft)
{
  auto* carrier = make<CCarrier>("Carrier.txt");
  auto* tank = make<CDropFuelTank>("Tank.txt");
  ASSERT_TRUE(carrier && tank);
  ASSERT_TRUE(carrier->attachChild(tank, 0));
  tank->setFuelLink(3, "DropTank", 1, 2);
  EXPECT_EQ(tank->getTankItem(), 3);
  EXPECT_EQ(tank->getTankConvex(), "DropTank");
  EXPECT_EQ(tank->getAttachLocksValue(), 0.0f);
  steps(*tank, 2);
  CQuickVector<SAnimationVal> list;
  tank->getAnimationState(list);
  // Exactly one entry means that neither the locks nor the leak and fire effects are listed here,
  // although the locks value itself can still be asked for.
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].m_iId, 1);
  EXPECT_EQ(tank->getLinearVelocity(), (Vec3f{0.0f, 0.0f, 0.0f})) << "hanging, it does not fall";
  EXPECT_TRUE(tank->detachFromCarrier());
  EXPECT_EQ(tank->getAttachLocksValue(), 1.0f);
}

TEST_F(StoresTest, AContainerShowsItsLocksAndFallsAsASolidOnceFree)
{
  auto* carrier = make<CCarrier>("Carrier.txt");
  auto* container = make<CParachutedContainer>("Container.txt");
  ASSERT_TRUE(carrier && container);
  EXPECT_EQ(container->getObjectType(), GOT_CARGO_CONTAINER);
  ASSERT_TRUE(carrier->attachChild(container, 0));
  // Returns −1 with no flags when the container lists no locks, so a missing argument cannot pass
  // for shut locks.
  auto locks = [&] {
    CQuickVector<SAnimationVal> list;
    container->getAnimationState(list);
    for (const SAnimationVal& value : list)
      if (value.m_iId == CAttachedObject::DEFAULT_ATTACH_LOCKS_ARG)
        return std::make_pair(value.getValue(), value.m_uFlags);
    return std::make_pair(-1.0f, std::uint16_t(0));
  };
  EXPECT_EQ(locks(), std::make_pair(0.0f, std::uint16_t(0x201)));
  steps(*container, 2);
  EXPECT_EQ(container->getLinearVelocity(), (Vec3f{0.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(container->detachFromCarrier());
  // Launching comes after the release: the store must be off its carrier before the solid is set
  // moving.
  container->launch({0.0, 2000.0, 0.0}, {60.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0f);
  EXPECT_EQ(locks().first, 1.0f);
  steps(*container, 10);
  // Ten steps are 0.2 s, in which gravity adds nearly 2 m/s; the bound of 1 leaves room for drag
  // and for a first update without flight.
  EXPECT_LT(container->getLinearVelocity().y, -1.0f);
  EXPECT_LT(container->getLinearVelocity().x, 60.0f);
}
