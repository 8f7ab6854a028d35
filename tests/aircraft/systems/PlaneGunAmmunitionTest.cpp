// The guns' ammunition: types, belts, carried mass, bullet sequence and tracer rhythm, and the
// switch between limited and unlimited ammunition.
#include "tests/aircraft/systems/GunWorld.h"

#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Gun.h"

#include <gtest/gtest.h>

namespace
{
using namespace SimulationSystem;
using PlaneTest::GunWorldTest;

// Arms a fighter from text and checks the gun's record as rounds, mass and belts change. The text
// names a gun block, an ammunition type and payload variants, and the variant decides whether the
// gun gets that type. Loading fills the rounds, adds the mass and builds the belt; releasing or
// unloading takes them off again. The calls answer with a code: 0 is done and 5 is nothing to do,
// while other numbers tell why a call failed. Tests keep a reference to the record, so they see
// each change without fetching it again.
class PlaneGunAmmunitionTest : public GunWorldTest
{
protected:
  // One gun (slot 0) with the ammunition block's lines; payload 0 gives it ammunition 0, payload
  // 1 too, payload 2 none.
  CPlane* oneGun(const std::string& ammunition, const std::string& gunLines = "")
  {
    return armed("[WeaponMode 0]\n" + gunBlock(0, gunLines) + "[end]\n[GunAmmunition 0]\n" + ammunition +
                 "[end]\n[Ammunition 0]\nname = \"a\"\nGunAmmunition0 = 0\n[end]\n"
                 "[Ammunition 1]\nname = \"b\"\nGunAmmunition0 = 0\n[end]\n"
                 "[Ammunition 2]\nname = \"c\"\nGunAmmunition0 = -1\n[end]\n");
  }

  // Every entry names the same bullet, so a list of any length has a single calibre and can build
  // a belt.
  static std::string bullets(int count)
  {
    std::string out;
    for (int i = 0; i < count; ++i)
      out += "object" + std::to_string(i) + " = \"" + BULLETS + "Bullet_13mm.txt\"\n";
    return out;
  }
};

TEST_F(PlaneGunAmmunitionTest, TheTypesAreReadWithTheirLeastValues)
{
  CPlane* made = oneGun("RoundsInMagazine = 50\nReservedMagazines = 1\nExpendableMass = 30\nResidualMass = 2\n"
                        "MaxRoundsInMagazine = 0\nAmountRoundsWithOneTracer = -2\n" +
                        bullets(2) + "target0 = \"Tables/13mm.tbl\"\n");
  ASSERT_NE(made, nullptr);
  const SGunAmmunition& a = made->getGunAmmunition(0);
  EXPECT_TRUE(a.m_bUsed);
  // Values that are too small are raised to the least allowed: 0 rounds in a magazine become 1,
  // and a tracer spacing of -2 becomes 0.
  EXPECT_EQ(a.m_iMaxRoundsInMagazine, 1);
  EXPECT_EQ(a.m_iAmountRoundsWithOneTracer, 0);
  // The expendable mass is shared over the loaded magazine and the reserve: 30 / (50 × 2) = 0.3.
  // The residual mass is left out of the share.
  EXPECT_DOUBLE_EQ(a.m_dRoundMass, 0.3);
  EXPECT_DOUBLE_EQ(a.m_dResidualMass, 2.0);
  EXPECT_STREQ(a.m_BulletPath[1], "LuaScripts/WorldObjects/Ballistics/Bullet_13mm.txt");
  EXPECT_STREQ(a.m_BulletPath[2], "");
  EXPECT_STREQ(a.m_FiringTablePath[0], "Tables/13mm.tbl");
  // The block gives no case visual, so this path is the default.
  EXPECT_STREQ(a.m_sCaseVisualPath, "LuaScripts/WorldObjects/Trash/BatchTrashBush.txt");
  EXPECT_FALSE(made->getGunAmmunition(1).m_bUsed);
}

TEST_F(PlaneGunAmmunitionTest, LoadingPutsTheWholeMassOnAndEachRoundTakesItsShare)
{
  // The same fighter without guns or ammunition gives the mass that the loads below are measured
  // against.
  CPlane* probe = plane(fighter());
  ASSERT_TRUE(probe && probe->initTVK());
  const double empty = probe->getAeroplane()->getMass();
  CPlane* made = oneGun("RoundsInMagazine = 50\nReservedMagazines = 1\nExpendableMass = 30\nResidualMass = 2\n");
  ASSERT_NE(made, nullptr);
  const SPlaneGun& gun = made->getGun(0);
  EXPECT_EQ(gun.m_iRounds, 100);
  // Expendable and residual mass go on together: 30 + 2 = 32.
  EXPECT_NEAR(made->getAeroplane()->getMass() - empty, 32.0, 1e-9);
  ASSERT_NE(gun.m_pBelt, nullptr);
  // The belt has one element more than the 100 rounds.
  EXPECT_EQ(gun.m_pBelt->getElementsCount(), 101);
  EXPECT_EQ(made->releaseRoundMass(0), 0);
  EXPECT_EQ(gun.m_iRounds, 99);
  // One round takes its 0.3 off: 32 - 0.3 = 31.7.
  EXPECT_NEAR(made->getAeroplane()->getMass() - empty, 31.7, 1e-9);

  made->setUnlimAmmo(true);
  // With unlimited ammunition a release does nothing and answers 5, so neither the rounds nor the
  // mass move.
  EXPECT_EQ(made->releaseRoundMass(0), 5);
  EXPECT_EQ(gun.m_iRounds, 99);
  EXPECT_NEAR(made->getAeroplane()->getMass() - empty, 31.7, 1e-9);

  // Unloading takes off the residual mass along with the remaining rounds, which brings the
  // aircraft back to its empty mass. A second call finds nothing loaded and answers 5.
  EXPECT_EQ(made->setAmmunitionMass(0, false), 0);
  EXPECT_EQ(gun.m_iRounds, 0);
  EXPECT_NEAR(made->getAeroplane()->getMass(), empty, 1e-9);
  EXPECT_EQ(made->setAmmunitionMass(0, false), 5);
}

TEST_F(PlaneGunAmmunitionTest, TheLastRoundGoneTheNextReleaseIsReported)
{
  // No reserve is given, so the gun has this one round and the second release already finds it
  // empty.
  CPlane* made = oneGun("RoundsInMagazine = 1\nExpendableMass = 1\n");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->releaseRoundMass(0), 0);
  reports();
  EXPECT_EQ(made->releaseRoundMass(0), 6);
  const auto list = reports();
  ASSERT_EQ(list.size(), 1u);
  // Texts number the guns from 1 while the calls count from 0, so slot 0 is "Gun 1" here.
  EXPECT_EQ(list[0].m_sText,
            "There is no rounds any more in the Gun 1 ammunition!\niRounds = 0\nAirplane model name: \"Fighter A\"");
  EXPECT_EQ(made->releaseRoundMass(12), 21);
}

TEST_F(PlaneGunAmmunitionTest, BulletsOfTwoCalibresBuildNoBeltAndRearmingSaysWhy)
{
  CPlane* made = oneGun("RoundsInMagazine = 10\nobject0 = \"" + std::string(BULLETS) + "Bullet_7_92mm.txt\"\n" +
                        "object1 = \"" + BULLETS + "Bullet_7_7mm.txt\"\n");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getGun(0).m_pBelt, nullptr);
  // The unlimited belt is refused as well, so switching to unlimited ammunition would not get
  // round the mixed calibres.
  EXPECT_EQ(made->getGun(0).m_pUnlimitedBelt, nullptr);
  EXPECT_FALSE(made->getGun(0).m_bAmmunitionMassLoaded);
  // Drops the reports of the setup, so the first one read below comes from the loading.
  reports();
  EXPECT_EQ(made->gunLoading(0, 0), 9) << "not done: the gun stays empty";
  const auto list = reports();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].m_iLevel, 9);
  EXPECT_EQ(list[0].m_sText, "Bulets Caliber for Gun 1 is not the same!\n\nAirplane model name: \"Fighter A\"");
}

TEST_F(PlaneGunAmmunitionTest, AGunWithoutAmmunitionInTheVariantHasNothingToLoad)
{
  CPlane* made = oneGun("RoundsInMagazine = 10\n");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gunLoading(0, 0), 5) << "its mass is loaded already";
  // Payload 2 gives the gun -1, no ammunition, so the call has no type whose mass it could change.
  made->setPayloadVariant(2);
  EXPECT_EQ(made->setAmmunitionMass(0, false), 5);
}

TEST_F(PlaneGunAmmunitionTest, BulletSequenceAndTracerRhythm)
{
  struct SCase
  {
    int m_iBullets;
    int m_iTracer;
    std::vector<int> m_Bullets;
  };
  // Each call moves to the next bullet and wraps at their number. Two bullets give 1, 0, 1 from a
  // start at 0, five reach 4 before returning to 0, and a single one stays at 0.
  for (const SCase& c : {SCase{2, 0, {1, 0, 1, 0, 1}}, SCase{5, 5, {1, 2, 3, 4, 0, 1}}, SCase{1, 3, {0, 0, 0}}})
  {
    SCOPED_TRACE(c.m_iBullets);
    CPlane* made = oneGun("RoundsInMagazine = 10\nAmountRoundsWithOneTracer = " + std::to_string(c.m_iTracer) + "\n" +
                          bullets(c.m_iBullets));
    ASSERT_NE(made, nullptr);
    const SPlaneGun& gun = made->getGun(0);
    EXPECT_EQ(gun.m_iBulletIndex, 0);
    // The counter may start anywhere in its range, so the test takes the start it finds and
    // follows the rhythm from there.
    int tracer = gun.m_iTracerCounter;
    EXPECT_GE(tracer, 0);
    // With no tracers the bound becomes 1, which leaves 0 as the one value allowed.
    EXPECT_LT(tracer, std::max(1, c.m_iTracer));
    for (int expected : c.m_Bullets)
    {
      EXPECT_EQ(made->increaseBulletsCounter(0), 0);
      EXPECT_EQ(gun.m_iBulletIndex, expected);
      // The test for a spacing above 0 also avoids a remainder by zero.
      tracer = c.m_iTracer > 0 ? (tracer + 1) % c.m_iTracer : 0;
      EXPECT_EQ(gun.m_iTracerCounter, tracer);
    }
  }
}

TEST_F(PlaneGunAmmunitionTest, UnlimitedAmmunitionLeavesTheLimitedBeltWhereItWas)
{
  // Set up with a payload that gives the gun nothing, then loaded at feed position 7.
  CPlane* made = plane(fighter("[WeaponMode 0]\n" + gunBlock(0) +
                               "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 50\nReservedMagazines = 1\n[end]\n"
                               "[Ammunition 0]\nname = \"a\"\nGunAmmunition0 = 0\n[end]\n"
                               "[Ammunition 1]\nname = \"b\"\nGunAmmunition0 = -1\n[end]\n"));
  ASSERT_TRUE(made && made->initTVK());
  made->setWeaponMods(1);
  // Chosen before the guns are set up, because the setup builds belts for the variant it finds;
  // with this one it builds none.
  made->setPayloadVariant(1);
  made->initGunsAndAmmunition();
  const SPlaneGun& gun = made->getGun(0);
  EXPECT_EQ(gun.m_pBelt, nullptr);
  EXPECT_EQ(made->gunLoading(0, 7), 5) << "the variant gives the gun no ammunition";
  made->setPayloadVariant(0);
  // The second argument is the feed position, which the gun takes over once the belt is built.
  EXPECT_EQ(made->gunLoading(0, 7), 0);
  ASSERT_NE(gun.m_pGun, nullptr);
  ASSERT_NE(gun.m_pBelt, nullptr);
  EXPECT_EQ(gun.m_pGun->m_iAmmunitionBeltPosition, 7);
  const int rounds = gun.m_iRounds;
  EXPECT_EQ(rounds, 100);

  made->setUnlimAmmo(true);
  EXPECT_EQ(gun.m_pGun->m_pAmmunitionBelt, gun.m_pUnlimitedBelt.get());
  // The limited belt's position is kept aside while the unlimited belt is in the gun. Switching
  // back restores both, so the gun goes on at 7 with its 100 rounds.
  EXPECT_EQ(gun.m_iSavedBeltPosition, 7);
  EXPECT_EQ(gun.m_pUnlimitedBelt->getCartridgeStatus(3), 0) << "the rounds before the feed are cleared";
  made->setUnlimAmmo(false);
  EXPECT_EQ(gun.m_pGun->m_pAmmunitionBelt, gun.m_pBelt.get());
  EXPECT_EQ(gun.m_pGun->m_iAmmunitionBeltPosition, 7);
  EXPECT_EQ(gun.m_iRounds, rounds);
}

TEST_F(PlaneGunAmmunitionTest, TypesWithoutBeltsGetNone)
{
  ASSERT_EQ(registerFighterTypes({1, 100}), 2);
  for (const char* type : {"t1", "t100"})
  {
    SCOPED_TRACE(type);
    CPlane* made = plane("class_name = CPlane\nplane_class = \"" + std::string(type) +
                         "\"\ncollisionbody = \"collision/fighter_a.col\"\n[WeaponMode 0]\n" + gunBlock(0) +
                         "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 10\n[end]\n"
                         "[Ammunition 0]\nname = \"a\"\nGunAmmunition0 = 0\n[end]\n");
    ASSERT_TRUE(made && made->initTVK());
    made->setWeaponMods(1);
    made->initGunsAndAmmunition();
    // Both aircraft have the same gun and ammunition text, so the type alone decides: t1 gets a
    // belt and t100 does not.
    EXPECT_EQ(made->getGun(0).m_pBelt != nullptr, std::string(type) == "t1");
  }
}
} // namespace
