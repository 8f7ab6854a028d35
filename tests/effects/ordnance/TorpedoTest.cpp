// A torpedo on the example mission: where it finds itself (air, land, the river, its bed), removed
// without a burst when it touches anything while arming and bursting once after, its motor's curve,
// its propeller, its life, what it does as it enters the water (canopy, entry object, float hooks)
// and its splashes.
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/ordnance/Torpedo.h"
#include "effects/scenery/Parachute.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

using namespace SimulationSystem;

namespace
{
constexpr float TORPEDO_STEP = 0.02f;
constexpr const char* HIT = "LuaScripts/WorldObjects/TorpedoTest/Hit.txt";
// The example mission's open ground and its river.
constexpr double LAND_X = 5000.0, LAND_Z = 2000.0;
constexpr double RIVER_X = 5000.0, RIVER_Z = 5000.0;
// The example mission's sea: a bowl some 40 m deep around (9000, 1000), its surface at 0.
constexpr double SEA_X = 8700.0, SEA_Z = 1000.0;
constexpr float DEGREES = 180.0f / std::numbers::pi_v<float>;
constexpr const char* SHIPPED = "LuaScripts/WorldObjects/Bombs/Torpedo.txt";

// What a torpedo makes where it enters the water, counted.
class CWaterEntryProbe : public CPhysicsBody
{
public:
  CWaterEntryProbe(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, 0)
  {
    ++sm_iMade;
  }
  static inline int sm_iMade = 0;
};

class TorpedoTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::filesystem::create_directories("LuaScripts/WorldObjects/TorpedoTest");
    write("Hit.txt", "class_name = CBatchExplosion\nobject_name = TorpedoHit\n");
    write("Torpedo.txt", "class_name = CTorpedo\nobject_name = Torpedo\nmass = 800\nEnableFreeze = false\n"
                         "Hit = \"" + std::string(HIT) + "\"\n");
    write("Short.txt", "class_name = CTorpedo\nobject_name = Torpedo\nmass = 800\nEnableFreeze = false\nLiveTime = 1\n");
    // The shipped life, and no burst: with the shipped hull, and without one (which meets the
    // ground by itself as these steps run no world collision pass). Their container's life and
    // landed time outlast the torpedo's life (out of the water its container's 600 s and 60 s
    // would end it first).
    write("Lasting.txt", "class_name = CTorpedo\nobject_name = Torpedo\nmass = 800\n"
                         "collisionbody = \"collision/torpedo.col\"\nLifeTimeDelay = 1000\nLandedDelay = 1000\n");
    write("Resting.txt", "class_name = CTorpedo\nobject_name = Torpedo\nmass = 800\nLifeTimeDelay = 1000\n"
                         "LandedDelay = 1000\n");
    write("Canopied.txt", "class_name = CTorpedo\nobject_name = Torpedo\nmass = 800\nEnableFreeze = false\n"
                          "ParachuteDelay = 1\n[parachute]\n"
                          "VisibleParachute = \"LuaScripts/WorldObjects/Parachutes/Canopy.txt\"\n[end]\n");
    write("Probe.txt", "class_name = CWaterEntryProbe\n");
    write("Entering.txt", "class_name = CTorpedo\nobject_name = Torpedo\nmass = 800\nEnableFreeze = false\n"
                          "OnDropWaterScript = \"LuaScripts/WorldObjects/TorpedoTest/Probe.txt\"\n");
    // No motor: it glides on level at the depth it is put.
    write("Splashing.txt", "class_name = CTorpedo\nobject_name = Torpedo\nmass = 800\nEnableFreeze = false\n"
                           "EngineThrust = 0\n[splash]\nsplasharg = 5003\n[end]\n");
    write("Hooked.txt", "class_name = CTorpedo\nobject_name = Torpedo\nmass = 800\nEnableFreeze = false\n"
                        "floathook = 0, 0, 0, 5001, 0\nfloathook = 1, 30, 0, 5002, 1\nfloathook = -1, 0, 0, 0, 1\n");
    ASSERT_EQ(loadServerMission(m_World), 1);
    CGameObjectFactory* factory = m_World.getFactory();
    ASSERT_NE(factory, nullptr);
    factory->registerCreator("CTorpedo", new CNetCreator<CTorpedo>);
    factory->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    factory->registerCreator("CParachute", new CNetCreator<CParachute>);
    factory->registerCreator("CWaterEntryProbe", new CNetCreator<CWaterEntryProbe>);
    CWaterEntryProbe::sm_iMade = 0;
    SObjectAttr attr;
    m_Batches = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
    ASSERT_NE(m_Batches, nullptr);
  }
  void TearDown() override { closeServerMission(m_World); }

  static void write(const char* name, const std::string& text)
  {
    std::ofstream(std::string("LuaScripts/WorldObjects/TorpedoTest/") + name) << text;
  }

  double height(double x, double z, unsigned flags) const
  {
    return m_World.getMissionManager()->getDBLandscape()->getHeight(x, z, nullptr, flags);
  }

  CTorpedo* launched(const Vec3d& at, const Vec3d& velocity, const char* file = "Torpedo.txt")
  {
    return launchedFrom((std::string("LuaScripts/WorldObjects/TorpedoTest/") + file).c_str(), at, velocity,
                        {1.0, 0.0, 0.0});
  }
  CTorpedo* launchedFrom(const char* path, const Vec3d& at, const Vec3d& velocity, const Vec3d& direction)
  {
    SObjectAttr attr;
    attr.m_BelongsToID = 77;
    auto* torpedo = dynamic_cast<CTorpedo*>(m_World.createObject(path, 0, &attr));
    if (torpedo)
      torpedo->launch(at, velocity, direction, 0.0f);
    return torpedo;
  }

  static void steps(CTorpedo& torpedo, int count)
  {
    for (int i = 0; i < count && torpedo.getStateFlag() == 0; ++i)
    {
      static_cast<CPhysicsBody&>(torpedo).update(TORPEDO_STEP);
      torpedo.propagateWorldMatrix(nullptr);
      torpedo.rotateWorldStates();
    }
  }

  std::int32_t bursts() const
  {
    const CBatchHandler* handler = m_Batches->findHandlerByScript(HIT);
    return handler ? handler->getObjectCount() : 0;
  }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
  CBatchFactory* m_Batches = nullptr;
};
} // namespace

TEST(TorpedoMotor, TwiceTheThrustFromRestNoneAtTwiceThePrioritySpeed)
{
  struct SCase
  {
    float m_fSpeed, m_fPriority, m_fFactor;
  };
  const SCase cases[] = {{0.0f, 20.0f, 2.0f},  {10.0f, 20.0f, 1.0f + std::sqrt(0.5f)},
                         {20.0f, 20.0f, 1.0f}, {30.0f, 20.0f, 1.0f - std::sqrt(0.5f)},
                         {40.0f, 20.0f, 0.0f}, {60.0f, 20.0f, 0.0f},
                         {5.0f, 0.0f, 0.0f},   {1.0f, 0.5f, 0.0f},
                         {0.25f, 0.5f, 1.0f + std::sqrt(0.5f)}};
  for (const SCase& c : cases)
    EXPECT_NEAR(CTorpedo::motorFactor(c.m_fSpeed, c.m_fPriority), c.m_fFactor, 1e-6f)
      << c.m_fSpeed << " " << c.m_fPriority;
}

TEST(TorpedoSteering, SignedAngleInDegreesNegativeAlongTheAxis)
{
  const Vec3f x{1.0f, 0.0f, 0.0f}, z{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
  EXPECT_NEAR(signedAngleDegrees(x, z, up), 90.0f, 1e-4f);
  EXPECT_NEAR(signedAngleDegrees(z, x, up), -90.0f, 1e-4f);
  EXPECT_EQ(signedAngleDegrees(x, x, up), 0.0f);
  EXPECT_EQ(signedAngleDegrees(x, Vec3f{}, up), 0.0f) << "no course, no turn";
}

TEST_F(TorpedoTest, ItsMediumIsTheAirTheLandTheRiverOrItsBed)
{
  const double surface = height(RIVER_X, RIVER_Z, CTorpedo::SURFACE_QUERY);
  const double bed = height(RIVER_X, RIVER_Z, CTorpedo::GROUND_QUERY);
  ASSERT_GT(surface - bed, 1.0) << "a river deep enough";
  const double land = height(LAND_X, LAND_Z, CTorpedo::GROUND_QUERY);
  struct SCase
  {
    Vec3d m_At;
    std::int32_t m_iMedium;
  };
  const SCase cases[] = {{{LAND_X, land + 50.0, LAND_Z}, CTorpedo::MEDIUM_AIR},
                         {{LAND_X, land + 0.1, LAND_Z}, CTorpedo::MEDIUM_LAND},
                         {{RIVER_X, (surface + bed) / 2, RIVER_Z}, CTorpedo::MEDIUM_WATER},
                         {{RIVER_X, bed + 0.1, RIVER_Z}, CTorpedo::MEDIUM_BOTTOM}};
  for (const SCase& c : cases)
  {
    CTorpedo* torpedo = launched(c.m_At, {0.0, 0.0, 0.0});
    ASSERT_NE(torpedo, nullptr);
    steps(*torpedo, 1);
    EXPECT_EQ(torpedo->getMedium(), c.m_iMedium) << c.m_At.y;
    EXPECT_EQ(torpedo->isInWater(), c.m_iMedium == CTorpedo::MEDIUM_WATER) << c.m_At.y;
    EXPECT_EQ(torpedo->getEngineValue(), 0.0f) << "no run while arming";
    EXPECT_FALSE(torpedo->isRunning());
  }
}

TEST_F(TorpedoTest, TouchingTheGroundWhileArmingRemovesItWithoutABurstAndArmedItBurstsOnce)
{
  const double land = height(LAND_X, LAND_Z, CTorpedo::GROUND_QUERY);
  CTorpedo* early = launched({LAND_X, land + 1.0, LAND_Z}, {0.0, -10.0, 0.0});
  ASSERT_NE(early, nullptr);
  steps(*early, 50);
  EXPECT_EQ(early->getStateFlag(), 1);
  EXPECT_GT(early->getArmingTime(), 0.0f);
  EXPECT_EQ(bursts(), 0);

  // Armed after 6 s of fall.
  CTorpedo* armed = launched({LAND_X, land + 200.0, LAND_Z}, {0.0, 0.0, 0.0});
  ASSERT_NE(armed, nullptr);
  steps(*armed, 301);
  ASSERT_EQ(armed->getStateFlag(), 0);
  EXPECT_LE(armed->getArmingTime(), 0.0f);
  steps(*armed, 500);
  EXPECT_EQ(armed->getStateFlag(), 1);
  EXPECT_EQ(bursts(), 1);
}

TEST_F(TorpedoTest, ThePropellerTurnsAPieceEachStateAndWrapsAndTheLifeEndsAnywhere)
{
  const double land = height(LAND_X, LAND_Z, CTorpedo::GROUND_QUERY);
  CTorpedo* torpedo = launched({LAND_X, land + 3000.0, LAND_Z}, {0.0, 0.0, 0.0});
  ASSERT_NE(torpedo, nullptr);
  CQuickVector<SAnimationVal> list;
  float last = 0.0f;
  for (int i = 1; i <= 30; ++i)
  {
    list.clear();
    torpedo->getAnimationState(list);
    const float angle = torpedo->getPropAngle();
    EXPECT_GE(angle, 0.0f);
    EXPECT_LT(angle, 1.0f);
    EXPECT_NEAR(std::fmod(angle - last + 1.0f, 1.0f), 0.04f, 1e-4f) << i;
    last = angle;
  }
  bool propeller = false, running = false;
  for (const SAnimationVal& entry : list)
  {
    propeller = propeller || (entry.m_iId == 701 && entry.m_uFlags == CTorpedo::PROPELLER_FLAGS);
    running = running || (entry.m_iId == CTorpedo::RUNNING_ARG && entry.getValue() == 0.0f);
  }
  EXPECT_TRUE(propeller);
  EXPECT_TRUE(running);

  CTorpedo* brief = launched({LAND_X, land + 3000.0, LAND_Z}, {0.0, 0.0, 0.0}, "Short.txt");
  ASSERT_NE(brief, nullptr);
  steps(*brief, 50);
  EXPECT_EQ(brief->getStateFlag(), 0);
  steps(*brief, 2);
  EXPECT_EQ(brief->getStateFlag(), 1);
}

// The life as shipped, with no burst to end it sooner: come down on land once armed (and resting
// there), and running out at sea (on to whatever shore it meets).
TEST_F(TorpedoTest, ItsLifeOf650SecondsEndsItOnLandAndAtSea)
{
  const double land = height(LAND_X, LAND_Z, CTorpedo::GROUND_QUERY);
  const double sea = height(SEA_X, SEA_Z, CTorpedo::SURFACE_QUERY);
  struct SCase
  {
    const char* m_sWhat;
    const char* m_sFile;
    Vec3d m_At, m_Velocity;
    bool m_bInWater;
  };
  const SCase cases[] = {{"on land", "Resting.txt", {LAND_X, land + 200.0, LAND_Z}, {0.0, 0.0, 0.0}, false},
                         {"at sea", "Lasting.txt", {SEA_X, sea - 2.0, SEA_Z}, {20.0, 0.0, 0.0}, true}};
  constexpr int SETTLE_STEPS = 1000;
  // 650 s less half a second, then a second more.
  constexpr int ALIVE_STEPS = 32475;
  for (const SCase& c : cases)
  {
    CTorpedo* torpedo = launched(c.m_At, c.m_Velocity, c.m_sFile);
    ASSERT_NE(torpedo, nullptr) << c.m_sWhat;
    steps(*torpedo, SETTLE_STEPS);
    ASSERT_EQ(torpedo->getStateFlag(), 0) << c.m_sWhat;
    EXPECT_EQ(torpedo->isInWater(), c.m_bInWater) << c.m_sWhat;
    if (!c.m_bInWater)
    {
      EXPECT_LT(torpedo->getCogPosition().y, land + 1.0) << "lying on the ground";
      EXPECT_LT(Math::length(torpedo->getLinearVelocity()), 0.1f) << "lying on the ground";
    }
    steps(*torpedo, ALIVE_STEPS - SETTLE_STEPS);
    EXPECT_EQ(torpedo->getStateFlag(), 0) << c.m_sWhat;
    steps(*torpedo, 50);
    EXPECT_EQ(torpedo->getStateFlag(), 1) << c.m_sWhat;
  }
}

TEST_F(TorpedoTest, InTheRiverItDrivesOnItsMotorButDoesNotRunWhileArming)
{
  const double surface = height(RIVER_X, RIVER_Z, CTorpedo::SURFACE_QUERY);
  const double bed = height(RIVER_X, RIVER_Z, CTorpedo::GROUND_QUERY);
  ASSERT_GT(surface - 0.8, bed + 0.2);
  CTorpedo* torpedo = launched({RIVER_X, surface - 0.8, RIVER_Z}, {0.0, 0.0, 0.0});
  ASSERT_NE(torpedo, nullptr);
  torpedo->setCourse({1.0, 0.0, 0.0});
  // The first water step takes the float hooks; the motor pushes from the next.
  steps(*torpedo, 1);
  EXPECT_EQ(torpedo->getMedium(), CTorpedo::MEDIUM_WATER);
  EXPECT_EQ(torpedo->getEngineValue(), 0.0f);
  steps(*torpedo, 1);
  EXPECT_FALSE(torpedo->isRunning()) << "still arming";
  EXPECT_GT(torpedo->getEngineValue(), 1000.0f) << "from rest, up to twice its thrust";
  EXPECT_LE(torpedo->getEngineValue(), 2000.0f);
}

// At the water entry each float hook measures where the surface crosses the 20 m reach through its
// point (from 10 m below it, in body axes); a reach that does not meet the surface reads 0.5.
TEST_F(TorpedoTest, ItsFloatHooksTakeTheSurfaceOnceAtTheWaterEntryAndShowIt)
{
  const double surface = height(RIVER_X, RIVER_Z, CTorpedo::SURFACE_QUERY);
  CTorpedo* torpedo = launched({RIVER_X, surface - 0.8, RIVER_Z}, {0.0, 0.0, 0.0}, "Hooked.txt");
  ASSERT_NE(torpedo, nullptr);
  steps(*torpedo, 1);
  ASSERT_EQ(torpedo->getMedium(), CTorpedo::MEDIUM_WATER);
  const std::vector<CTorpedo::SFloatHook>& hooks = torpedo->getFloatHooks();
  ASSERT_EQ(hooks.size(), 3u);
  // 10 m to the level, 0.8 m to the surface and 0.1 m over it.
  EXPECT_NEAR(hooks[0].m_fValue, 0.05f * 10.9f, 1e-3f);
  EXPECT_FALSE(hooks[0].m_bDecks);
  EXPECT_FLOAT_EQ(hooks[1].m_fValue, 0.5f) << "its reach lies wholly above the water";
  EXPECT_TRUE(hooks[1].m_bDecks);
  steps(*torpedo, 5);
  EXPECT_NEAR(hooks[0].m_fValue, 0.05f * 10.9f, 1e-3f) << "taken only at the entry";

  CQuickVector<SAnimationVal> list;
  torpedo->getAnimationState(list);
  int shown = 0;
  for (const SAnimationVal& entry : list)
    if (entry.m_iId == 5001 || entry.m_iId == 5002)
    {
      ++shown;
      EXPECT_EQ(entry.m_uFlags, 1) << entry.m_iId;
      EXPECT_NEAR(entry.getValue(), hooks[entry.m_iId == 5001 ? 0 : 1].m_fValue, 1e-3f) << entry.m_iId;
    }
  EXPECT_EQ(shown, 2) << "a hook without an argument shows nothing";

  // A copy on another machine takes the same hook values and the wake into its arguments.
  CPhysicsBody::CCommandMap arguments;
  torpedo->receiveNetArguments(arguments);
  const int hook = arguments.find(5001);
  ASSERT_GE(hook, 0);
  EXPECT_NEAR(arguments.valueAt(hook).getValue(), hooks[0].m_fValue, 1e-3f);
  EXPECT_EQ(arguments.valueAt(hook).m_uFlags, 1);
  EXPECT_GE(arguments.find(5002), 0);
  EXPECT_GE(arguments.find(63235), 0) << "the wake";
  EXPECT_EQ(arguments.find(0), -1) << "a hook without an argument shows nothing";
}

// Dropped under its canopy, it lets the canopy go as it enters the water.
TEST_F(TorpedoTest, ItsCanopyIsRemovedAtTheWaterEntry)
{
  const double surface = height(SEA_X, SEA_Z, CTorpedo::SURFACE_QUERY);
  CTorpedo* torpedo = launched({SEA_X, surface + 150.0, SEA_Z}, {40.0, 0.0, 0.0}, "Canopied.txt");
  ASSERT_NE(torpedo, nullptr);
  std::int32_t canopy = -1;
  for (int i = 0; i < 1000 && !torpedo->isInWater() && torpedo->getStateFlag() == 0; ++i)
  {
    steps(*torpedo, 1);
    if (const auto* open = dynamic_cast<const CGameObject*>(torpedo->findCanopy(*torpedo)))
      canopy = open->getId();
  }
  ASSERT_GE(canopy, 0) << "opened in the air";
  ASSERT_TRUE(torpedo->isInWater());
  EXPECT_EQ(torpedo->getMedium(), CTorpedo::MEDIUM_WATER);
  EXPECT_FALSE(torpedo->hasCanopyObject());
  EXPECT_EQ(m_World.getObject(canopy), nullptr);
}

// Its water-entry object is made as it goes in, and not again while it stays in.
TEST_F(TorpedoTest, ItMakesItsWaterEntryObjectOnceAsItGoesIn)
{
  const double surface = height(SEA_X, SEA_Z, CTorpedo::SURFACE_QUERY);
  CTorpedo* torpedo = launched({SEA_X, surface + 5.0, SEA_Z}, {30.0, -5.0, 0.0}, "Entering.txt");
  ASSERT_NE(torpedo, nullptr);
  for (int i = 0; i < 200 && !torpedo->isInWater(); ++i)
    steps(*torpedo, 1);
  ASSERT_TRUE(torpedo->isInWater());
  EXPECT_EQ(CWaterEntryProbe::sm_iMade, 1);
  steps(*torpedo, 20);
  EXPECT_TRUE(torpedo->isInWater());
  EXPECT_EQ(CWaterEntryProbe::sm_iMade, 1) << "once";
}

// A splash point whose height drops by more than 2 m between its samples (one every 0.1 s, the last
// 30 kept) splashes: its argument rises over its start value 0.5; once the drop has left its
// samples and the splash's second has run, it shows the start value scaled by the speed again.
TEST_F(TorpedoTest, ASplashPointSplashesWhenItsHeightDropsByMoreThanTwoMetres)
{
  const double surface = height(SEA_X, SEA_Z, CTorpedo::SURFACE_QUERY);
  CTorpedo* torpedo = launched({SEA_X, surface - 0.5, SEA_Z}, {20.0, 0.0, 0.0}, "Splashing.txt");
  ASSERT_NE(torpedo, nullptr);
  const auto splash = [torpedo]
  {
    CQuickVector<SAnimationVal> list;
    torpedo->getAnimationState(list);
    for (const SAnimationVal& entry : list)
      if (entry.m_iId == 5003)
        return entry.getValue();
    return -1.0f;
  };
  steps(*torpedo, 40);
  ASSERT_EQ(torpedo->getMedium(), CTorpedo::MEDIUM_WATER);
  const float gliding = splash();
  EXPECT_GT(gliding, 0.4f) << "moving at about its priority speed";
  EXPECT_LE(gliding, 0.5f);

  const Vec3d at = torpedo->getCogPosition();
  torpedo->launch({at.x, surface - 3.5, at.z}, {20.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0f);
  steps(*torpedo, 15);
  EXPECT_GT(splash(), 0.5f);
  steps(*torpedo, 250);
  ASSERT_EQ(torpedo->getMedium(), CTorpedo::MEDIUM_WATER);
  EXPECT_NEAR(surface - torpedo->getCogPosition().y, 3.5, 0.5) << "still gliding level";
  const float after = splash();
  EXPECT_GT(after, 0.4f);
  EXPECT_LE(after, 0.5f);
}

TEST_F(TorpedoTest, OnTheSeaItHoldsItsCruiseDepthAndItsCourseAfterThirtySeconds)
{
  const double surface = height(SEA_X, SEA_Z, CTorpedo::SURFACE_QUERY);
  ASSERT_EQ(surface, 0.0) << "the sea's flat surface";
  for (double x = SEA_X; x <= SEA_X + 1000.0; x += 100.0)
    ASSERT_LT(height(x, SEA_Z, CTorpedo::GROUND_QUERY), -20.0) << x << ": deep along the run";
  struct SCase
  {
    const char* m_sWhat;
    double m_dHeading, m_dHeight, m_dSpeed;
    bool m_bCourse;
  };
  // Dropped into the water by an aircraft, which gives no course (it keeps its heading), and pushed
  // out of a tube 1 m over the sea 30 degrees off the course the tube gives.
  const SCase cases[] = {{"dropped", 0.0, -1.0, 60.0, false}, {"turning", 30.0, 1.0, 17.0, true}};
  const Vec3d course{1.0, 0.0, 0.0};
  for (const SCase& c : cases)
  {
    const double heading = c.m_dHeading * std::numbers::pi / 180.0;
    const Vec3d direction{std::cos(heading), 0.0, std::sin(heading)};
    CTorpedo* torpedo = launchedFrom(SHIPPED, {SEA_X, surface + c.m_dHeight, SEA_Z},
                                     direction * c.m_dSpeed + Vec3d{0.0, -5.0, 0.0}, direction);
    ASSERT_NE(torpedo, nullptr) << c.m_sWhat;
    if (c.m_bCourse)
      torpedo->setCourse(course);
    steps(*torpedo, 1500);
    ASSERT_EQ(torpedo->getStateFlag(), 0) << c.m_sWhat;
    EXPECT_EQ(torpedo->getMedium(), CTorpedo::MEDIUM_WATER) << c.m_sWhat;
    EXPECT_TRUE(torpedo->isRunning()) << c.m_sWhat;
    // From 30 s on, sampled over the next 10 s.
    for (int sample = 0; sample < 20; ++sample)
    {
      const double depth = surface - torpedo->getCogPosition().y;
      EXPECT_NEAR(depth, torpedo->getCruiseDepth(), 0.5) << c.m_sWhat << " " << sample;
      const Vec3f forward = torpedo->getOrientation().getRow3(0);
      EXPECT_NEAR(std::atan2(forward.z, forward.x) * DEGREES, 0.0f, 2.0f) << c.m_sWhat << " " << sample;
      const Vec3f velocity = torpedo->getLinearVelocity();
      EXPECT_NEAR(std::atan2(velocity.z, velocity.x) * DEGREES, 0.0f, 2.0f) << c.m_sWhat << " " << sample;
      EXPECT_NEAR(Math::length(velocity), torpedo->getPrioritySpeed(), 1.5f) << c.m_sWhat << " " << sample;
      steps(*torpedo, 25);
    }
  }
}
