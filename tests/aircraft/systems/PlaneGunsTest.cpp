// The gun slots of an owned aircraft from its weapon modes, and the convergence of fixed guns.
#include "tests/aircraft/systems/GunWorld.h"

#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/StaticObject.h"
#include "effects/ordnance/FiringTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
using namespace SimulationSystem;
using PlaneTest::GunWorldTest;

// The method name that reports about a single gun block carry; the tests use it to tell these
// reports from those of initGuns and initGunsParallax.
constexpr const char* GUN_METHOD = "SimulationSystem::CPlane::initGun";

class PlaneGunsTest : public GunWorldTest
{
protected:
  // Wraps gun blocks in a numbered weapon mode. The blocks must end with a line break, because
  // "[end]" is put straight after them.
  static std::string mode(int label, const std::string& blocks) { return "[WeaponMode " + std::to_string(label) + "]\n" + blocks + "[end]\n"; }
};

TEST_F(PlaneGunsTest, TheHigherModeDefinesASlotAndReservedKeepsItEmpty)
{
  // Mode 0 fills slots 2 and 3. Mode 1 names slot 2 again, so with mask 0x3 slot 2 takes 0.75 from
  // mode 1 while slot 3 keeps what mode 0 gave it.
  const std::string low = mode(0, gunBlock(2, "ProbabilityOfHit = 0.25\n") + gunBlock(3));
  CPlane* both = armed(low + mode(1, gunBlock(2, "ProbabilityOfHit = 0.75\n")), 0x3);
  ASSERT_NE(both, nullptr);
  EXPECT_TRUE(both->getGun(2).m_bPresent);
  EXPECT_DOUBLE_EQ(both->getGun(2).m_dProbabilityOfHit, 0.75);
  EXPECT_TRUE(both->getGun(3).m_bPresent);
  EXPECT_TRUE(both->areGunsInitialised());

  // The reserved block in mode 1 wins over the real gun in mode 0: no carriage and no weapon
  // groups are left in slot 2, and slot 3 is not affected.
  CPlane* reserved = armed(low + mode(1, "[Gun 2]\nGunType = \"Reserved\"\n[end]\n"), 0x3);
  ASSERT_NE(reserved, nullptr);
  EXPECT_FALSE(reserved->getGun(2).m_bPresent);
  EXPECT_EQ(reserved->getGun(2).m_pCarriage, nullptr);
  for (bool group : reserved->getGun(2).m_WeaponGroups)
    EXPECT_FALSE(group);
  EXPECT_TRUE(reserved->getGun(3).m_bPresent);

  // The same configuration as the first case with mask 0x1: mode 1 is now off, so its 0.75 is
  // ignored and 0.25 from mode 0 stands.
  CPlane* onlyLow = armed(low + mode(1, gunBlock(2, "ProbabilityOfHit = 0.75\n")), 0x1);
  ASSERT_NE(onlyLow, nullptr);
  EXPECT_DOUBLE_EQ(onlyLow->getGun(2).m_dProbabilityOfHit, 0.25);
}

TEST_F(PlaneGunsTest, ACarriageWithoutGunAndAnIndexOutOfRangeAreReported)
{
  // Three blocks in one mode: slot 1 names a part but no gun, 12 lies one past the last index, and
  // 4 is sound. Slot 4 shows that the two bad blocks do not stop the ones after them.
  CPlane* made = armed(mode(0, "[Gun 1]\nAttachToPart = \"WingL_Mid_0\"\n[end]\n" + gunBlock(12) + gunBlock(4)));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->getGun(1).m_bPresent);
  EXPECT_NE(made->getGun(1).m_pCarriage, nullptr);
  // A block without a gun still yields a present slot with a carriage, so code that walks the
  // slots has to check m_pGun apart from m_bPresent.
  EXPECT_EQ(made->getGun(1).m_pGun, nullptr);
  EXPECT_TRUE(made->getGun(4).m_bPresent);
  EXPECT_NE(made->getGun(4).m_pGun, nullptr);
  // Both flags start false, so a report that never comes fails the test just as one with the wrong
  // level does.
  bool index = false, carriage = false;
  for (const auto& report : reports())
  {
    if (report.m_sText == "Gun index is out of range: [0...11]!\nnumGun = 12\nAirplane model name: \"Fighter A\"")
      index = report.m_iLevel == 21 && report.m_sMethod == GUN_METHOD;
    if (report.m_sText == "Error inside CPlane::initGuns():\n\nThe Gun 1 is not initialized properly!")
      carriage = report.m_iLevel == 22;
  }
  EXPECT_TRUE(index);
  EXPECT_TRUE(carriage);
}

TEST_F(PlaneGunsTest, AnAdditionalElementHangsOnThePartItNames)
{
  // A plane with the same gun and no element, so that the mass difference below is the element's
  // 10 alone.
  CPlane* bare = armed(mode(0, gunBlock(4)));
  ASSERT_NE(bare, nullptr);
  // Reading the reports also empties them, so a bare call like this one drops what earlier steps
  // left behind.
  reports();
  CPlane* made = armed(mode(0, "[AdditionalElement]\nAttachToPart = \"WingL_Mid_0\"\nMass = 10\n[end]\n" + gunBlock(4)));
  ASSERT_NE(made, nullptr);
  EXPECT_NEAR(made->getAeroplane()->getMass() - bare->getAeroplane()->getMass(), 10.0, 1e-9);
  const auto found = reports();
  EXPECT_EQ(countAssertions(found, "SimulationSystem::CPlane::initGuns"), 0);
  for (const auto& report : found)
    EXPECT_EQ(report.m_sText.find("out of range"), std::string::npos) << report.m_sText;
}

TEST_F(PlaneGunsTest, GunBlockValuesAreCheckedAndReplaced)
{
  // One configuration line, the number of assertions it must raise in initGun and the values the
  // slot must hold afterwards. Fields the line does not touch are expected at their defaults: 0, 0
  // for cocking, -1 for re-arm time and flash group, 0 for magazines.
  struct SCase
  {
    const char* m_sLines;
    int m_iAssertions;
    double m_Cocking[2];
    double m_dReArm;
    int m_iFlashGroup;
    int m_iReserved;
  };
  // A cocking pair in falling order (0.8, 0.3) is dropped whole to 0, 0, whereas 0.2, 1.5 keeps
  // its first value and has the second cut to 1. A re-arm time of -1 equals the default and passes
  // quietly; -2 raises an assertion and becomes -1. Flash group 5 is accepted and 6 falls back to
  // -1.
  for (const SCase& c : {SCase{"CockingPosition = 0.8, 0.3\n", 1, {0.0, 0.0}, -1.0, -1, 0},
                         SCase{"CockingPosition = 0.2, 1.5\n", 1, {0.2, 1.0}, -1.0, -1, 0},
                         SCase{"ReArmTime = -1\n", 0, {0.0, 0.0}, -1.0, -1, 0},
                         SCase{"ReArmTime = -2\n", 1, {0.0, 0.0}, -1.0, -1, 0},
                         SCase{"ReArmTime = 20\n", 0, {0.0, 0.0}, 20.0, -1, 0},
                         SCase{"FlashAnimationGroup = 6\n", 1, {0.0, 0.0}, -1.0, -1, 0},
                         SCase{"FlashAnimationGroup = 5\n", 0, {0.0, 0.0}, -1.0, 5, 0},
                         SCase{"MaxReservedMagazines = -3\n", 1, {0.0, 0.0}, -1.0, -1, 0},
                         SCase{"MaxReservedMagazines = 2\n", 0, {0.0, 0.0}, -1.0, -1, 2}})
  {
    SCOPED_TRACE(c.m_sLines);
    reports();
    CPlane* made = armed(mode(0, gunBlock(0, c.m_sLines)));
    ASSERT_NE(made, nullptr);
    const SPlaneGun& gun = made->getGun(0);
    // The count covers this case alone, since the reports were emptied just before the plane was
    // built.
    EXPECT_EQ(countAssertions(reports(), GUN_METHOD), c.m_iAssertions);
    EXPECT_DOUBLE_EQ(gun.m_CockingPosition[0], c.m_Cocking[0]);
    EXPECT_DOUBLE_EQ(gun.m_CockingPosition[1], c.m_Cocking[1]);
    EXPECT_DOUBLE_EQ(gun.m_dReArmTime, c.m_dReArm);
    EXPECT_EQ(gun.m_iFlashAnimationGroup, c.m_iFlashGroup);
    EXPECT_EQ(gun.m_iMaxReservedMagazines, c.m_iReserved);
  }
}

TEST_F(PlaneGunsTest, TextsAreCutToTheirFields)
{
  const std::string longName(200, 'x');
  CPlane* made = armed(mode(0, gunBlock(0, "DamageConvex = \"" + longName + "\"\n")));
  ASSERT_NE(made, nullptr);
  // Of the 200 characters the first 127 are kept. The name checked next shows that the overlong
  // text did not spill into that field.
  EXPECT_EQ(std::string(made->getGun(0).m_sDamageConvex), longName.substr(0, 127));
  EXPECT_STREQ(made->getGun(0).m_sName, "MG 13");
}

TEST_F(PlaneGunsTest, TheEightGunFighterHasItsGunsBeltsAndAmmunitionMass)
{
  CPlane* made = make("fighter_c.txt");
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->initTVK());
  // Measured after initTVK() and before the guns exist, so the later difference is what guns and
  // ammunition setup added.
  const double empty = made->getAeroplane()->getMass();
  made->setWeaponMods(1);
  reports();
  made->initGunsAndAmmunition();
  EXPECT_TRUE(reports().empty());
  const char* names[] = {"MG 7.92 Sync", "MG 7.92 Sync", "MG 13", "MG 13", "MG 13", "MG 13", "Cannon 20", "Cannon 20"};
  double mass = 0.0;
  for (int i = 0; i < CPlane::MAX_GUNS; ++i)
  {
    SCOPED_TRACE(i);
    const SPlaneGun& gun = made->getGun(i);
    EXPECT_EQ(gun.m_bPresent, i < 8);
    if (i >= 8)
      continue;
    ASSERT_NE(gun.m_pCarriage, nullptr);
    ASSERT_NE(gun.m_pGun, nullptr);
    EXPECT_STREQ(gun.m_sName, names[i]);
    // Just the first two guns, the synchronised ones, may have a synchronizer. The cast drops
    // const so that the getter can be called.
    EXPECT_EQ(const_cast<TVK::CGun&>(*gun.m_pGun).getPointerToSynchronizer() != nullptr, i < 2);
    EXPECT_NE(gun.m_pBelt, nullptr);
    EXPECT_NE(gun.m_pUnlimitedBelt, nullptr);
    // The slot owns a limited and an unlimited belt; after setup the gun must be fed from the
    // limited one.
    EXPECT_EQ(gun.m_pGun->m_pAmmunitionBelt, gun.m_pBelt.get());
    EXPECT_TRUE(gun.m_bAmmunitionMassLoaded);
    EXPECT_NE(gun.m_pCurrentPosition, nullptr);
    // Guns 0 and 1 use ammunition 0, guns 2 to 5 use 1, and guns 6 and 7 use 2, matching the three
    // gun types in the name list.
    const SGunAmmunition& a = made->getGunAmmunition(i < 2 ? 0 : i < 6 ? 1 : 2);
    // The magazine in the gun counts on top of the reserved ones: 2 reserved magazines of 100
    // rounds would give 300 rounds.
    EXPECT_EQ(gun.m_iRounds, (a.m_iReservedMagazines + 1) * a.m_iRoundsInMagazine);
    mass += gun.m_iRounds * a.m_dRoundMass + a.m_dResidualMass;
  }
  // 14 + 68 + 58 = 140. The mass is checked two ways: here as the aeroplane's gain, and below as
  // the sum of rounds times round mass plus residual mass over the eight guns.
  EXPECT_NEAR(made->getAeroplane()->getMass() - empty, 2 * 7.0 + 4 * 17.0 + 2 * 29.0, 1e-6);
  EXPECT_NEAR(mass, 140.0, 1e-6);
}

class PlaneConvergenceTest : public PlaneGunsTest
{
protected:
  // A fighter whose gun sits at (1, 0.5, 1.5) in aircraft axes, its sight at (0, 1, 0), converging
  // at 150 m with the ammunition's first firing table.
  CPlane* converging(const std::string& table)
  {
    // The gun's place is chosen in aircraft axes but CarriagePosition takes the other frame, so a
    // first plane is built just to convert the point.
    CPlane* probe = plane(fighter());
    if (!probe || !probe->initTVK())
      return nullptr;
    TVK::CVector3D ics;
    EXPECT_EQ(probe->getAeroplane()->calcPosition_icsByPosition_acs(2, TVK::CVector3D(1.0, 0.5, 1.5), ics), 0);
    const std::string position = std::to_string(ics.x) + ", " + std::to_string(ics.y) + ", " + std::to_string(ics.z);
    // Both ammunition variants use the same gun ammunition. A switch between them changes the
    // payload and nothing in the ballistics, so the tests can watch for the new convergence by
    // itself.
    return armed("GunsightPosition = 0, 1, 0\nParallaxDistance = 150\n" +
                 mode(0, gunBlock(0, "CarriagePosition = " + position + "\n")) +
                 "[GunAmmunition 0]\nRoundsInMagazine = 10\ntarget0 = \"" + table + "\"\n[end]\n"
                 "[Ammunition 0]\nname = \"a\"\nGunAmmunition0 = 0\n[end]\n"
                 "[Ammunition 1]\nname = \"b\"\nGunAmmunition0 = 0\n[end]\n");
  }
};

TEST_F(PlaneConvergenceTest, TheTableGivesTheElevation)
{
  // Two rows: 0° a metre below the line, 1° a metre above it, at every distance.
  auto table = std::make_unique<SFiringTable>();
  table->m_iMaxHeight = 100;
  table->m_iStep = 10;
  table->m_iRows = 2;
  // The sight is at height 1 and the gun at 0.5, so the height wanted is 0.5. Between rows at -1
  // and 1 that is (0.5 + 1) / 2 = 0.75, hence 0.75 degrees, which the last check converts to
  // radians.
  for (int row = 0; row < 2; ++row)
  {
    table->m_Rows[row].m_fElevation = float(row);
    table->m_Rows[row].m_iFilled = SFiringTable::POINTS;
    for (float& height : table->m_Rows[row].m_Heights)
      height = row == 0 ? -1.0f : 1.0f;
  }
  std::filesystem::create_directories(m_Root / "Tables");
  // The structure is written as raw bytes, so the file follows its memory layout. The temporary
  // stream closes at the end of the statement, before the plane that reads the table is made.
  std::ofstream(m_Root / "Tables/line.tbl", std::ios::binary).write(reinterpret_cast<const char*>(table.get()), sizeof *table);
  CPlane* made = converging("Tables/line.tbl");
  ASSERT_NE(made, nullptr);
  made->setPayloadVariant(1);
  EXPECT_EQ(made->initGunsParallax(), 0);
  // dy = 0.5: three quarters of the way from the lower row to the upper one.
  EXPECT_NEAR(made->getGun(0).m_pCurrentPosition->getOrientation().getPitch(), 0.75 * 0.017453292519943295, 1e-7);
}

TEST_F(PlaneConvergenceTest, FixedGunsConvergeOnceAPayloadAndAgainAfterAChange)
{
  CPlane* made = converging("Tables/none.tbl");
  ASSERT_NE(made, nullptr);
  // The configuration's default ammunition (variant 0) is the first payload.
  EXPECT_EQ(made->initGunsParallax(), 0);
  // Returns 5 when the current payload has already been converged, and 0 when the work was done
  // now.
  EXPECT_EQ(made->initGunsParallax(), 5) << "converged already";
  made->setPayloadVariant(1);
  reports();
  EXPECT_EQ(made->initGunsParallax(), 0);
  const TVK::COrientation& aimed = made->getGun(0).m_pCurrentPosition->getOrientation();
  // The gun is 1.5 to the side and 1 ahead, so 149 m remain to the point at 150 m: atan(1.5 / 149)
  // = 0.0100668. The minus sign turns it back towards the centre line.
  EXPECT_NEAR(aimed.getYaw(), -0.0100668, 1e-7);
  // With no table there is no elevation, even though the gun sits half a metre below the sight.
  EXPECT_NEAR(aimed.getPitch(), 0.0, 1e-12);
  EXPECT_EQ(made->initGunsParallax(), 5);
  // Going back to variant 0 converges again although it was done at the start: what counts is the
  // change, not whether a payload was seen before.
  made->setPayloadVariant(0);
  EXPECT_EQ(made->initGunsParallax(), 0);
  // Only the missing table is reported.
  for (const auto& report : reports())
    EXPECT_EQ(report.m_sText.rfind("Can not get the ballistics spreadsheet", 0), 0u) << report.m_sText;
}

TEST_F(PlaneConvergenceTest, AMissingFiringTableIsReportedAndTheGunAimsLevel)
{
  CPlane* made = converging("Tables/none.tbl");
  ASSERT_NE(made, nullptr);
  reports();
  // A missing table does not make the call fail; it still returns 0, and the report is the only
  // sign.
  EXPECT_EQ(made->initGunsParallax(), 0);
  const auto found = reports();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].m_sText, "Can not get the ballistics spreadsheet for bullet \"\"!\niGun 0\niGunAmmunIdx = 0\n"
                                     "Airplane model name: \"Fighter A\"");
  EXPECT_EQ(found[0].m_iLevel, 16);
  EXPECT_EQ(found[0].m_sMethod, "SimulationSystem::CPlane::initGunsParallax");
  EXPECT_NEAR(made->getGun(0).m_pCurrentPosition->getOrientation().getPitch(), 0.0, 1e-12);
}
} // namespace
