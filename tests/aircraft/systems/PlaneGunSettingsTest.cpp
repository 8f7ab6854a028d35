// The gun services the turrets share: a gun from its block and type, a belt, a muzzle speed.
#include "tests/aircraft/systems/GunWorld.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/GunDrawAnimation.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <gtest/gtest.h>

namespace
{
using namespace SimulationSystem;
using PlaneTest::GunWorldTest;

// Fixture for the static gun services of CPlane, which need a world and configuration text but no
// aircraft. gunOf writes a gun type file, loads a block that refers to it and returns the gun the
// service made; the belt and bullet speed services are called directly. Errors are checked through
// the reports, which are emptied by each reading.
class GunSettingsTest : public GunWorldTest
{
protected:
  void TearDown() override
  {
    // Closes the shared randomizer before the base fixture goes down, so the seed one test sets
    // cannot shape the draws of the next.
    TVK::TSingleton<TVK::CRandomizer>::closeInstance();
    GunWorldTest::TearDown();
  }

  // A gun made from a block text and a gun-type text written as Guns/Type.txt.
  std::unique_ptr<TVK::CGun> gunOf(const std::string& block, const std::string& type)
  {
    write(std::string(GUNS) + "Type.txt", type);
    m_Block.LoadFromText("[Gun 0]\nGunType = \"" + std::string(GUNS) + "Type.txt\"\n" + block + "[end]\n");
    // The service fills an empty pointer; one that already holds a gun is kept and raises an
    // assertion.
    std::unique_ptr<TVK::CGun> gun;
    CPlane::initGunSettings(&m_World, m_Block.GetBlock("Gun"), gun);
    return gun;
  }

  static std::vector<int> misfires(const TVK::CAmmunitionBelt& belt)
  {
    std::vector<int> out;
    for (int i = 0; i < belt.getElementsCount(); ++i)
      if (belt.isMisfire(i))
        out.push_back(i);
    return out;
  }

  // Kept as a member so that a test can hand the block last loaded to the service again, as the
  // check with a gun already present does.
  CFGREADER m_Block;
};

TEST_F(GunSettingsTest, TheTypeIsReadInItsUnitsAndTheLaterKeyWins)
{
  // The first text is the gun's block on the aircraft, the second the gun type's file: the sound
  // slots come from the block, name, calibre and rates from the type.
  const auto gun = gunOf("BarrelTemperatureDecreaseCorrectionData = 0.5, 2, 360\n"
                         "CarriageAdditionalBulletDispertionAngle = 1, 2\nGunSoundsIdx = 7\nShotSoundType = 3\n",
                         "Name = \"MG 17\"\nGage = 7.92\nShotRate = 900\nShotRate = 1200\n"
                         "BulletDispertionAngleData = 1, 2, 50, 30\nBulletSpeedReducingData = 0.9, 100, 150, 220, 0.6\n"
                         "CockBeforeReload = true\n");
  ASSERT_NE(gun, nullptr);
  const TVK::SGunPerformance& p = gun->getPerformance();
  EXPECT_STREQ(p.m_sModelName, "MG 17");
  EXPECT_DOUBLE_EQ(p.m_dCaliber, 7.92);
  // ShotRate stands twice in the type, 900 and then 1200; the later line wins.
  EXPECT_EQ(p.m_iShotRate, 1200);
  EXPECT_DOUBLE_EQ(p.m_BarrelTemperatureDecreaseCorrectionData[0], 0.5);
  // A speed in km/h becomes a dynamic pressure: 360 km/h is 100 m/s, and 0.5 · 1.225 · 100² = 6125
  // Pa.
  EXPECT_DOUBLE_EQ(p.m_BarrelTemperatureDecreaseCorrectionData[2], 6125.0);
  // Angles are written in degrees and kept in radians: 2° is 0.0349066.
  EXPECT_NEAR(p.m_CarriageAdditionalBulletDispertionAngle[1], 0.0349066, 1e-7);
  EXPECT_NEAR(p.m_BulletDispertionAngleData[0], 0.0174533, 1e-7);
  EXPECT_NEAR(p.m_BulletDispertionAngleData[1], 0.0349066, 1e-7);
  // Temperatures are written in °C and kept in kelvin: 50 + 273.15 = 323.15. The fourth number,
  // 30, is taken over unchanged.
  EXPECT_DOUBLE_EQ(p.m_BulletDispertionAngleData[2], 323.15);
  EXPECT_DOUBLE_EQ(p.m_BulletDispertionAngleData[3], 30.0);
  EXPECT_DOUBLE_EQ(p.m_BulletSpeedReducingData[1], 373.15);
  EXPECT_TRUE(p.m_bCockBeforeReload);
  EXPECT_EQ(p.m_iGunSoundsIdx, 7);
  EXPECT_EQ(p.m_iShotSoundType, 3);
  EXPECT_TRUE(reports().empty());
}

// A firing gun without its sound slots reports an error every step it fires; every bundled
// aircraft's guns name theirs within the handling sounds' 1..8 and the shot types' 0..5.
TEST_F(GunSettingsTest, EveryBundledAircraftsGunsNameTheirSoundSlots)
{
  for (const char* file : {"biplane_a.txt", "bomber_a.txt", "fighter_a.txt", "fighter_b.txt", "fighter_c.txt", "twin_a.txt"})
  {
    SCOPED_TRACE(file);
    CPlane* made = make(file);
    ASSERT_TRUE(made && made->initTVK());
    made->setWeaponMods(1);
    made->initGunsAndAmmunition();
    // Counted so that an aircraft whose guns were not built fails below instead of passing with
    // nothing checked.
    int guns = 0;
    for (int n = 0; n < CPlane::MAX_GUNS; ++n)
    {
      const TVK::CGun* gun = made->getGun(n).m_pGun.get();
      if (!gun)
        continue;
      ++guns;
      EXPECT_GE(gun->getGunSoundsIdx(), 1) << n;
      EXPECT_LE(gun->getGunSoundsIdx(), 8) << n;
      EXPECT_GE(gun->getShotSoundType(), 0) << n;
      EXPECT_LE(gun->getShotSoundType(), 5) << n;
    }
    EXPECT_GT(guns, 0);
  }
}

TEST_F(GunSettingsTest, DrawAnimationsTakeTheirModesAndArguments)
{
  // Each DrawAnimationArgIdx line pairs an animation's number with its draw argument, 4 with 120
  // and 9 with 121. The type describes animation 4 alone, so the line for 9 creates nothing.
  const auto gun = gunOf("DrawAnimationArgIdx = 4, 120\nDrawAnimationArgIdx = 9, 121\n",
                         "Name = \"MG 17\"\n[DrawAnimation 4]\nSmoothAsPeriodic = true\n"
                         "[GunMode reloading]\nPoint = 0, 0\nPoint = 1, 1\n[end]\n"
                         "[GunMode foo]\nPoint = 0, 1\n[end]\n[end]\n");
  ASSERT_NE(gun, nullptr);
  const auto animations = gun->getPointersToGunDrawAnimations();
  ASSERT_EQ(animations.size(), 1u);
  EXPECT_EQ(animations[0]->getID(), 4);
  EXPECT_EQ(animations[0]->getDrawArgumentIdx(), 120);
  EXPECT_TRUE(animations[0]->m_bSmoothAsPeriodic);
  // The label "reloading" is mode 5.
  EXPECT_TRUE(animations[0]->hasMode(5));
  for (int mode = 1; mode <= 4; ++mode)
    EXPECT_FALSE(animations[0]->hasMode(mode)) << "the unknown label is skipped";
  EXPECT_TRUE(reports().empty());
}

TEST_F(GunSettingsTest, WithoutTypeNoGunAndAnUnnamedTypeIsReported)
{
  m_Block.LoadFromText("[Gun 0]\nGunType = \"LuaScripts/WorldObjects/Guns/None.txt\"\n[end]\n");
  std::unique_ptr<TVK::CGun> gun;
  CPlane::initGunSettings(&m_World, m_Block.GetBlock("Gun"), gun);
  EXPECT_EQ(gun, nullptr);
  // Reading the missing file may be reported elsewhere; CPlane itself must stay silent about a gun
  // without a type.
  for (const auto& report : reports())
    EXPECT_EQ(report.m_sMethod.find("CPlane"), std::string::npos) << report.m_sText;

  // A type without a name still yields a gun; the missing name is just reported.
  EXPECT_NE(gunOf("", "Gage = 13\n"), nullptr);
  const auto list = reports();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_iLevel, 9);
  EXPECT_EQ(list[0].m_sText, "Error inside CPlane::initGun(...):\n\nThe Gun model name not initialized!");

  std::unique_ptr<TVK::CGun> taken = std::make_unique<TVK::CGun>();
  TVK::CGun* before = taken.get();
  // m_Block still holds the block of the last gunOf call, so this call could make a gun if the
  // pointer were empty.
  CPlane::initGunSettings(&m_World, m_Block.GetBlock("Gun"), taken);
  EXPECT_EQ(taken.get(), before);
  EXPECT_EQ(countAssertions(reports(), "SimulationSystem::CPlane::initGunSettings"), 1);
}

TEST_F(GunSettingsTest, BeltsHoldSeparatorsAndSpreadMisfiresWithoutRandomizer)
{
  // Without the shared randomizer the misfires follow a fixed pattern, which makes the positions
  // below predictable.
  TVK::TSingleton<TVK::CRandomizer>::closeInstance();
  std::unique_ptr<TVK::CAmmunitionBelt> belt;
  CPlane::initGunAmmunitionBelt(7.92, 2, 10, 0, belt);
  ASSERT_NE(belt, nullptr);
  // Two reserve magazines and the loaded one hold 3 × 10 rounds, and two separators stand between
  // them: 32 elements. The separators sit at 10 and, after ten more rounds, at 21, with status
  // 255.
  EXPECT_EQ(belt->getElementsCount(), 32);
  EXPECT_DOUBLE_EQ(belt->getCaliber(), 7.92);
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(belt->getCartridgeStatus(i), i == 10 || i == 21 ? 255 : 1) << i;
  EXPECT_TRUE(misfires(*belt).empty());

  std::unique_ptr<TVK::CAmmunitionBelt> spread;
  CPlane::initGunAmmunitionBelt(7.92, 0, 10, 3, spread);
  ASSERT_NE(spread, nullptr);
  // The count of 3 is used in full here, while with a randomizer it is the upper limit.
  EXPECT_EQ(misfires(*spread), (std::vector<int>{1, 3, 5}));

  // A calibre of 0 still builds a belt; a belt already there is kept.
  std::unique_ptr<TVK::CAmmunitionBelt> zero;
  CPlane::initGunAmmunitionBelt(0.0, 0, 5, 0, zero);
  ASSERT_NE(zero, nullptr);
  TVK::CAmmunitionBelt* kept = zero.get();
  CPlane::initGunAmmunitionBelt(7.92, 0, 5, 0, zero);
  EXPECT_EQ(zero.get(), kept);
  EXPECT_EQ(countAssertions(reports(), "SimulationSystem::CPlane::initGunAmmunitionBelt"), 1);
}

TEST_F(GunSettingsTest, RandomizedMisfiresTakeOneDrawForTheCountAndOneForEachPosition)
{
  // A seed whose first draws are about 0.5, 0.25 and 0.75: two misfires at 3 and 8.
  std::uint32_t seed = 1;
  // Looks for a seed instead of fixing one, so the test does not depend on the generator's exact
  // numbers. The loop leaves the matching seed in the variable.
  for (;; ++seed)
  {
    TVK::CRandomizer probe;
    probe.seed(seed);
    // Declared in one statement, the three draws still happen from left to right, in the order the
    // belt takes them.
    const float a = probe.getRandom(), b = probe.getRandom(), c = probe.getRandom();
    if (a >= 0.5f && a < 0.75f && b >= 0.2f && b < 0.3f && c >= 0.7f && c < 0.8f)
      break;
  }
  // The shared randomizer starts from the seed just probed, so its first three draws are a, b and
  // c; any draw before the belt is built would shift them.
  TVK::CRandomizer::instance()->seed(seed);
  std::unique_ptr<TVK::CAmmunitionBelt> belt;
  CPlane::initGunAmmunitionBelt(7.92, 0, 10, 3, belt);
  ASSERT_NE(belt, nullptr);
  // a between 0.5 and 0.75 picks 2 out of 0 to 3 misfires. b near 0.25 and c near 0.75 of ten
  // rounds give the indices 2 and 7, the third and eighth round.
  EXPECT_EQ(misfires(*belt), (std::vector<int>{2, 7}));
}

TEST_F(GunSettingsTest, BulletSpeedByExactGunNameTheLastMatchWinning)
{
  write(std::string(BULLETS) + "Speeds.txt",
        "DefaultBulletSpeed = 760\nBulletSpeed = \"MG 17\", 790\nBulletSpeed = \"MG 151\", 700\n");
  write(std::string(BULLETS) + "Twice.txt", "BulletSpeed = \"MG 17\", 790\nBulletSpeed = \"MG 17\", 810\n");
  write(std::string(BULLETS) + "Other.txt", "BulletSpeed = \"MG 15\", 790\n");
  struct SCase
  {
    const char* m_sFile;
    const char* m_sGun;
    double m_dSpeed;
  };
  // "MG 15" and the lower-case "mg 17" match no line and get the file's default of 760. Other.txt
  // has neither a match nor a default and falls back to 800.
  for (const SCase& c : {SCase{"Speeds.txt", "MG 17", 790.0}, SCase{"Speeds.txt", "MG 15", 760.0},
                         SCase{"Speeds.txt", "mg 17", 760.0}, SCase{"Twice.txt", "MG 17", 810.0},
                         SCase{"Other.txt", "MG 17", 800.0}})
  {
    SCOPED_TRACE(std::string(c.m_sFile) + " " + c.m_sGun);
    EXPECT_DOUBLE_EQ(CPlane::readBulletSpeed(&m_World, c.m_sGun, (std::string(BULLETS) + c.m_sFile).c_str()),
                     c.m_dSpeed);
  }
  // Both fallbacks are ordinary results and leave no report.
  EXPECT_TRUE(reports().empty());

  EXPECT_DOUBLE_EQ(CPlane::readBulletSpeed(nullptr, "MG 17", (std::string(BULLETS) + "Speeds.txt").c_str()), 800.0);
  EXPECT_DOUBLE_EQ(CPlane::readBulletSpeed(&m_World, "MG 17", "LuaScripts/WorldObjects/Ballistics/None.txt"), 800.0);
  // One assertion for the missing world and one for the missing file; both calls still return a
  // usable 800.
  EXPECT_EQ(countAssertions(reports(), "SimulationSystem::CPlane::readBulletSpeed"), 2);
}

TEST_F(GunSettingsTest, ShippedProjectilesGiveTheirGunsSpeeds)
{
  struct SCase
  {
    const char* m_sBullet;
    const char* m_sGun;
    double m_dSpeed;
  };
  // "MG 13" appears with two bullets and gets 760 from one and 750 from the other: the speed
  // belongs to the pair of bullet and gun, not to the gun alone.
  for (const SCase& c : {SCase{"Bullet_7_92mm.txt", "MG 7.92 Sync", 755.0}, SCase{"Bullet_7_92mm.txt", "MG 13", 760.0},
                         SCase{"Bullet_13mm.txt", "MG 13", 750.0}, SCase{"Bullet_7_7mm.txt", "MG 7.7 WWI", 740.0},
                         SCase{"Shell_20mm_HE.txt", "Cannon 20", 705.0}})
    EXPECT_DOUBLE_EQ(CPlane::readBulletSpeed(&m_World, c.m_sGun, (std::string(BULLETS) + c.m_sBullet).c_str()),
                     c.m_dSpeed)
      << c.m_sBullet;
}
} // namespace
