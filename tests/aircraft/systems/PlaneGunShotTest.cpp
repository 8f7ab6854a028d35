// Shots of an owned aircraft into a world with a batch factory: the projectile records the pools
// hold, who fired them and the tracer rhythm of the belt.
#include "tests/aircraft/systems/GunWorld.h"
#include "tests/effects/batch/ProjectileCount.h"

#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchFactory.h"

#include <gtest/gtest.h>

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
    // The factory catalogues the files that exist when it is made.
    m_World.setFactory(nullptr);
    m_Factory = std::make_unique<CGameObjectFactory>(&m_World, "LuaScripts/WorldObjects/");
    m_World.setFactory(m_Factory.get());
    SObjectAttr attr;
    m_pBatches = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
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

  std::vector<const SBatchProjectileRecord*> records() const
  {
    std::vector<const SBatchProjectileRecord*> out;
    for (std::int32_t h = 0; h < m_pBatches->getHandlerCount(); ++h)
      if (auto* bullets = dynamic_cast<CBatchBallistics*>(m_pBatches->getHandler(h)))
        for (std::int32_t i = 0; i < bullets->getObjectCount(); ++i)
          if (const SBatchProjectileRecord* record = bullets->getRecord(i))
            out.push_back(record);
    return out;
  }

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
