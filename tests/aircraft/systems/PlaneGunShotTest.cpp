// Shots of an owned aircraft into a world with a batch factory: the projectile records the pools
// hold, who fired them and the tracer rhythm of the belt.
#include "tests/aircraft/systems/GunWorld.h"
#include "tests/effects/batch/ProjectileCount.h"

#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchFactory.h"
#include "aircraft/systems/GunFiringState.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/LandscapeFacade.h"
#include "interfaces/flightmodel/StaticObject.h"
#include "interfaces/flightmodel/Terrain.h"
#include "interfaces/mission/MissionManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
using namespace SimulationSystem;
using PlaneTest::GunWorldTest;

class PlaneGunShotTest : public GunWorldTest
{
protected:
  void SetUp() override
  {
    GunWorldTest::SetUp();
    write("LuaScripts/WorldObjects/BatchFactory.txt", "class_name = CBatchFactory\n");
    // The 13 mm bullet at two other muzzle speeds.
    std::stringstream bullet;
    bullet << std::ifstream(m_Root / BULLETS / "Bullet_13mm.txt").rdbuf();
    std::ofstream(m_Root / BULLETS / "Fast.txt") << bullet.str() << "\nDefaultBulletSpeed = 1000\n";
    std::ofstream(m_Root / BULLETS / "Slow.txt") << bullet.str() << "\nDefaultBulletSpeed = 520\n";
    std::ofstream(m_Root / BULLETS / "Mid.txt") << bullet.str() << "\nDefaultBulletSpeed = 800\n";
    // The 13 mm gun at 1200 rounds a minute, its spread fixed at 1.5° or 0 and no heat effects.
    for (const char* spread : {"1.5", "0"})
    {
      std::ifstream in(m_Root / GUNS / "MG_13mm.txt");
      std::ofstream out(m_Root / GUNS / (std::string("Spread_") + spread + ".txt"));
      for (std::string line; std::getline(in, line);)
        if (line.rfind("Name", 0) == 0)
          out << "Name = \"Test gun\"\n";
        else if (line.rfind("ShotRate", 0) == 0)
          out << "ShotRate = 1200\n";
        else if (line.rfind("BulletDispertionAngleData", 0) == 0)
          out << "BulletDispertionAngleData = " << spread << ", " << spread << ", 260, 200\n";
        else if (line.rfind("BulletSpeedReducingData", 0) == 0)
          out << "BulletSpeedReducingData = 0, 310, 160, 230, 0\n";
        else
          out << line << "\n";
    }
    // The mission load makes the world's batch factory.
    load();
    m_pBatches = m_World.getBatchFactory();
    ASSERT_NE(m_pBatches, nullptr);
  }

  // A fighter with one 13 mm gun whose belt has a tracer every k rounds, its payload set.
  CPlane* oneGun(int tracerEvery)
  {
    CPlane* made = armed("[WeaponMode 0]\n" + gunBlock(0) + "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 40\nExpendableMass = 4\n" +
                         "AmountRoundsWithOneTracer = " + std::to_string(tracerEvery) + "\nobject0 = \"" + BULLETS +
                         "Bullet_13mm.txt\"\n[end]\n[Ammunition 0]\nname = \"a\"\nGunAmmunition0 = 0\n[end]\n");
    if (made)
      made->setPayloadVariant(0);
    return made;
  }

  // A fighter with one gun of the given type firing the 800 m/s bullet, its payload set.
  CPlane* testGun(const std::string& type, const std::string& lines = "")
  {
    CPlane* made = armed("[WeaponMode 0]\n[Gun 0]\nGunType = \"" + std::string(GUNS) + type + "\"\n" +
                         "AttachToPart = \"WingL_Mid_0\"\nAmmunitionAttachToPart = \"WingL_Mid_0\"\n" + lines +
                         "[end]\n[end]\n[GunAmmunition 0]\nRoundsInMagazine = 40\nExpendableMass = 4\nobject0 = \"" +
                         BULLETS + "Mid.txt\"\n[end]\n[Ammunition 0]\nname = \"a\"\nGunAmmunition0 = 0\n[end]\n");
    if (made)
      made->setPayloadVariant(0);
    return made;
  }

  std::vector<const SBatchProjectileRecord*> records() const { return liveProjectiles(m_pBatches); }

  CBatchFactory* m_pBatches = nullptr;
};

TEST_F(PlaneGunShotTest, ShotsAreTheAircraftsOwnWithTheBeltsTracerRhythm)
{
  struct SCase
  {
    int m_iTracerEvery;
    int m_iMarkedOfEight;
  };
  // Every k-th round is the plain one; k 0 marks them all.
  for (const SCase& c : {SCase{4, 6}, SCase{0, 8}, SCase{2, 4}})
  {
    SCOPED_TRACE(c.m_iTracerEvery);
    for (std::int32_t h = 0; h < m_pBatches->getHandlerCount(); ++h)
      m_pBatches->getHandler(h)->clearObjects();
    CPlane* plane = oneGun(c.m_iTracerEvery);
    ASSERT_NE(plane, nullptr);
    reports();
    for (int shot = 0; shot < 8; ++shot)
      ASSERT_EQ(plane->gunShot(0, 0.02), TVK::RESULT_OK);
    EXPECT_TRUE(reports().empty());
    const auto shots = records();
    ASSERT_EQ(shots.size(), 8u);
    int marked = 0;
    for (const SBatchProjectileRecord* record : shots)
    {
      marked += record->isTracer();
      EXPECT_EQ(record->m_iShooterRoot, plane->getId());
      EXPECT_EQ(record->m_iOwner, plane->getOriginatorId());
      EXPECT_FALSE(record->hasFlag(SBatchProjectileRecord::PF_REPLICA_SHOT));
    }
    EXPECT_EQ(marked, c.m_iMarkedOfEight);
    const SProjectileCount count = countProjectiles(m_pBatches, plane->getId(), plane->getOriginatorId());
    EXPECT_EQ(count.m_iOwn, 8);
    EXPECT_EQ(count.m_iReplayed, 0);
  }
}

// The first shot of a fresh aircraft draws (u, v) from dispersion state 0 (−0.8554399, −0.7249316). The launch in gun axes is (cos(√(u² + v²)·A)·S, sin(v·A)·S, sin(u·A)·S), turned by the gun and
// its part; the shot's bytes are rate / 10000, S / 1300 and A / 30°; the part takes −Mass × the
// launch as its impulse.
TEST_F(PlaneGunShotTest, TheShotsBytesLaunchAndRecoil)
{
  struct SCase
  {
    const char* m_sType;
    double m_dSpread;
    int m_Bytes[3];
  };
  constexpr double S = 800.0;
  constexpr double MASS = 0.034;
  std::uint32_t state = 0;
  float v = 0.0f;
  const float u = randomGaussianPair(state, v);
  for (const SCase& c : {SCase{"Spread_1.5.txt", 1.5, {31, 157, 13}}, SCase{"Spread_0.txt", 0.0, {31, 157, 0}}})
  {
    SCOPED_TRACE(c.m_sType);
    for (std::int32_t h = 0; h < m_pBatches->getHandlerCount(); ++h)
      m_pBatches->getHandler(h)->clearObjects();
    CPlane* plane = testGun(c.m_sType);
    ASSERT_NE(plane, nullptr);
    reports();
    ASSERT_EQ(plane->gunShot(0, 0.0), TVK::RESULT_OK);
    EXPECT_TRUE(reports().empty());
    for (int byte = 0; byte < 3; ++byte)
    {
      float value = 0.0f;
      ASSERT_TRUE(plane->getCommandByte(2045, byte, &value));
      EXPECT_EQ(std::lround(value * 255.0f), c.m_Bytes[byte]) << byte;
    }
    // No spread: straight along the gun's axis at the bullet's speed.
    const double a = c.m_dSpread * TVK::g_DegToRad;
    const TVK::CVector3D gunAxes(std::cos(std::sqrt(double(u) * u + double(v) * v) * a) * S, std::sin(v * a) * S,
                                 std::sin(u * a) * S);
    if (c.m_dSpread == 0.0)
    {
      EXPECT_EQ(gunAxes.x, S);
      EXPECT_EQ(gunAxes.y, 0.0);
      EXPECT_EQ(gunAxes.z, 0.0);
    }
    const SPlaneGun& gun = plane->getGun(0);
    const TVK::CItem& part = *plane->getAeroplane()->getPointersToItems()[gun.m_iAttachToPart];
    const TVK::CVector3D launch =
      part.calcVector3D_wcsByVector3D_ics(gun.m_pCurrentPosition->getOrientation().calcVector3D_bcsByVector3D_ocs(gunAxes));
    const auto shots = records();
    ASSERT_EQ(shots.size(), 1u);
    // At rest the platform adds nothing.
    EXPECT_NEAR(shots[0]->m_Velocity[0], launch.x, 2e-3);
    EXPECT_NEAR(shots[0]->m_Velocity[1], launch.y, 2e-3);
    EXPECT_NEAR(shots[0]->m_Velocity[2], launch.z, 2e-3);
    // The part keeps its impulses weighted by their size: one impulse I is kept as |I|·I.
    const double impulse[3] = {-MASS * launch.x, -MASS * launch.y, -MASS * launch.z};
    const double size = std::sqrt(impulse[0] * impulse[0] + impulse[1] * impulse[1] + impulse[2] * impulse[2]);
    const SPartCollisionsInfo& kept = plane->getPartCollisionsInfo(gun.m_iAttachToPart);
    for (int i = 0; i < 3; ++i)
      EXPECT_DOUBLE_EQ(kept.m_ForceSum[i], size * impulse[i]) << i;
  }
}

// Over the dogfight valley's sea-bay slope the shot keeps the ground below its muzzle in half
// metres, ⌊2h + 0.5⌋.
TEST_F(PlaneGunShotTest, TheLaunchGroundInHalfMetres)
{
  MissionManagerSpace::MissionManager manager(true);
  ASSERT_TRUE(manager.openMission((m_Source / "Multiplayer/Dogfight/example.mission").string().c_str()));
  TVK::CEarth_DBLandscapeFacade::createInstance()->setMissionManager(&manager);
  struct SCase
  {
    double m_dX;
    double m_dHeight;
    std::int16_t m_iGround;
  };
  // 10.31 m: 20.62 half metres round up to 21; 10.09 m: 20.18 round down to 20.
  for (const SCase& c : {SCase{7158.0, 10.313, 21}, SCase{7166.0, 10.090, 20}})
  {
    SCOPED_TRACE(c.m_dX);
    for (std::int32_t h = 0; h < m_pBatches->getHandlerCount(); ++h)
      m_pBatches->getHandler(h)->clearObjects();
    CPlane* plane = testGun("Spread_0.txt");
    ASSERT_NE(plane, nullptr);
    ASSERT_TRUE(plane->setPosition(c.m_dX, 100.0, 1000.0));
    ASSERT_EQ(plane->gunShot(0, 0.0), TVK::RESULT_OK);
    const auto shots = records();
    ASSERT_EQ(shots.size(), 1u);
    TVK::CEarth_Terrain terrain;
    const double height = terrain.getGeneralSurfaceHeight(shots[0]->m_Position[0], shots[0]->m_Position[2]);
    EXPECT_NEAR(height, c.m_dHeight, 0.005);
    EXPECT_EQ(shots[0]->m_iLaunchGround, c.m_iGround);
  }
  TVK::CEarth_DBLandscapeFacade::closeInstance();
}

// A shot starts a flash only when none runs: its variant c (value c·0.25 + 0.01) never repeats the
// last, and it ends 0.23 later at 4.6 a second. The gun's flash group shows 1 for 25 ms, then 0.82.
TEST_F(PlaneGunShotTest, MuzzleFlashesNeverRepeatTheirVariantAndTheGroupShowsFor25Milliseconds)
{
  CPlane* plane = testGun("Spread_0.txt", "FlashAnimationGroup = 2\n");
  ASSERT_NE(plane, nullptr);
  const SPlaneGun& gun = plane->getGun(0);
  int last = gun.m_iLastFlashVariant;
  bool seen[4] = {};
  for (int shot = 0; shot < 30; ++shot)
  {
    ASSERT_EQ(plane->gunShot(0, 0.0), TVK::RESULT_OK);
    const double value = gun.m_dFlashValue;
    const int variant = int(std::lround((value - 0.01) / 0.25));
    ASSERT_GE(variant, 0);
    ASSERT_LE(variant, 3);
    EXPECT_DOUBLE_EQ(value, variant * 0.25 + 0.01);
    EXPECT_DOUBLE_EQ(gun.m_dFlashEnd, value + 0.23);
    EXPECT_NE(variant, last) << shot;
    EXPECT_EQ(gun.m_iLastFlashVariant, variant);
    seen[variant] = true;
    last = variant;
    // A round while the flash runs leaves it alone.
    ASSERT_EQ(plane->gunShot(0, 0.0), TVK::RESULT_OK);
    EXPECT_EQ(gun.m_dFlashValue, value);
    int steps = 0;
    for (; gun.m_dFlashValue > 0.0 && steps < 100; ++steps)
      plane->gunFlashAnimationsSimulate(0.012);
    // 0.23 at 4.6 a second: 50 ms, passed in the fifth step of 12 ms.
    EXPECT_EQ(steps, 5) << shot;
    EXPECT_EQ(gun.m_dFlashValue, 0.0);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
  struct SCase
  {
    double m_dAfter;
    double m_dValue;
    double m_dTimer;
  };
  for (const SCase& c : {SCase{0.024, 1.0, 0.024}, SCase{0.025, 0.82, -1.0}})
  {
    SCOPED_TRACE(c.m_dAfter);
    ASSERT_EQ(plane->gunShot(0, 0.0), TVK::RESULT_OK);
    EXPECT_EQ(plane->getGunFiring().m_FlashTimers[2], 0.0);
    plane->gunFlashAnimationsSimulate(c.m_dAfter);
    EXPECT_EQ(plane->getGunFiring().m_FlashValues[2], c.m_dValue);
    EXPECT_EQ(plane->getGunFiring().m_FlashTimers[2], c.m_dTimer);
    EXPECT_EQ(plane->getGunFiring().m_FlashValues[1], 0.82) << "other groups stay idle";
    plane->gunFlashAnimationsSimulate(0.1);
  }
}

// The gun keeps its bullets' batch handler between shots; a new batch factory in the world (its
// handlers all new) gets the next rounds, and every one lands in a pool.
TEST_F(PlaneGunShotTest, ShotsFollowTheWorldsBatchFactoryWhenItIsReplaced)
{
  CPlane* plane = oneGun(0);
  ASSERT_NE(plane, nullptr);
  for (int round = 0; round < 3; ++round)
  {
    SCOPED_TRACE(round);
    for (int shot = 0; shot < 4; ++shot)
      ASSERT_EQ(plane->gunShot(0, 0.02), TVK::RESULT_OK);
    EXPECT_EQ(records().size(), 4u);
    ASSERT_TRUE(m_World.removeObject(m_pBatches));
    EXPECT_EQ(plane->gunShot(0, 0.02), 22) << "no factory, no projectile";
    SObjectAttr attr;
    m_pBatches = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
    ASSERT_NE(m_pBatches, nullptr);
    ASSERT_EQ(m_World.getBatchFactory(), m_pBatches);
    EXPECT_TRUE(records().empty());
  }
  reports();
}

// Each round takes the speed of its own bullet in the belt sequence, and of the ammunition set
// the payload loads, however often the gun fires.
TEST_F(PlaneGunShotTest, EachRoundLeavesAtItsOwnBulletsSpeed)
{
  const std::string fast = std::string("\"") + BULLETS + "Fast.txt\"\n";
  const std::string slow = std::string("\"") + BULLETS + "Slow.txt\"\n";
  CPlane* plane = armed("[WeaponMode 0]\n" + gunBlock(0) + "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 40\n" +
                        "ExpendableMass = 4\nobject0 = " + fast + "object1 = " + slow + "[end]\n[GunAmmunition 1]\n" +
                        "RoundsInMagazine = 40\nExpendableMass = 4\nobject0 = " + slow + "[end]\n[Ammunition 0]\nname = \"a\"\n" +
                        "GunAmmunition0 = 0\n[end]\n[Ammunition 1]\nname = \"b\"\nGunAmmunition0 = 1\n[end]\n");
  ASSERT_NE(plane, nullptr);
  struct SCase
  {
    int m_iVariant;
    double m_Speeds[4];
  };
  // Whole sequences, so the next set starts at its first bullet.
  for (const SCase& c : {SCase{0, {1000, 520, 1000, 520}}, SCase{1, {520, 520, 520, 520}}, SCase{0, {1000, 520, 1000, 520}}})
  {
    SCOPED_TRACE(c.m_iVariant);
    plane->setPayloadVariant(c.m_iVariant);
    for (double speed : c.m_Speeds)
    {
      ASSERT_EQ(plane->gunShot(0, 0.02), TVK::RESULT_OK);
      float sent = 0.0f;
      ASSERT_TRUE(plane->getCommandByte(2045, 1, &sent));
      EXPECT_NEAR(sent * 1300.0, speed, 1300.0 / 255.0);
    }
  }
  EXPECT_TRUE(reports().empty());
}

// Switched in the middle of a sequence to a set with a shorter one, the gun goes on with the new
// set's first bullet instead of refusing every shot from then on.
TEST_F(PlaneGunShotTest, ASetWithAShorterSequenceStartsAtItsFirstBullet)
{
  const std::string fast = std::string("\"") + BULLETS + "Fast.txt\"\n";
  const std::string slow = std::string("\"") + BULLETS + "Slow.txt\"\n";
  CPlane* plane = armed("[WeaponMode 0]\n" + gunBlock(0) + "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 40\n" +
                        "ExpendableMass = 4\nobject0 = " + fast + "object1 = " + slow + "[end]\n[GunAmmunition 1]\n" +
                        "RoundsInMagazine = 40\nExpendableMass = 4\nobject0 = " + slow + "[end]\n[Ammunition 0]\nname = \"a\"\n" +
                        "GunAmmunition0 = 0\n[end]\n[Ammunition 1]\nname = \"b\"\nGunAmmunition0 = 1\n[end]\n");
  ASSERT_NE(plane, nullptr);
  plane->setPayloadVariant(0);
  ASSERT_EQ(plane->gunShot(0, 0.02), TVK::RESULT_OK);
  plane->setPayloadVariant(1);
  for (int round = 0; round < 3; ++round)
  {
    ASSERT_EQ(plane->gunShot(0, 0.02), TVK::RESULT_OK) << round;
    float sent = 0.0f;
    ASSERT_TRUE(plane->getCommandByte(2045, 1, &sent));
    EXPECT_NEAR(sent * 1300.0, 520.0, 1300.0 / 255.0);
  }
  EXPECT_TRUE(reports().empty());
}
} // namespace
