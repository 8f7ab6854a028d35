// Belts and guns: the belt builder's layout, bursts at the rate with the belt, counters and cases
// kept true, misfires and cocking, magazine changes, overheating to the jam, the synchroniser and
// the draw animations.
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
using namespace TVK;

// Fires a gun step by step without an aircraft and checks what leaves it against what its belt
// loses. The firing tests share one path: machineGun gives the type data, makeBelt lays out the
// rounds, arm loads and cocks the gun, and run sets the trigger and adds up the releases of each 5
// ms step. The order matters, because a gun that is loaded but not cocked is not ready to fire.
// The gun counts rounds down in the test's own belt, so that belt has to outlive the firing.
constexpr double SUB_STEP = 0.005;

SGunPerformance machineGun(int rate)
{
  SGunPerformance p;
  std::strcpy(p.m_sModelName, "MG_12_7mm");
  p.m_iShotRate = rate;
  // The tests wait 0.6 s after a cocking command, just past this stroke; a longer time here would
  // have them check a gun that is still cocking.
  p.m_dMainManuallyCockingTime = 0.5;
  p.m_dReserveManuallyCockingTime = 1.5;
  // The two stages add up to 1.5 s, the total against which the reload test measures its progress.
  p.m_ReLoadingStagesTime[0] = 1.0;
  p.m_ReLoadingStagesTime[1] = 0.5;
  p.m_CartridgeCasesEjectionPosition[0] = -0.2;
  p.m_CartridgeCasesEjectionSpeed[1] = -5.0;
  return p;
}

// A belt as the aircraft's builder lays it out: magazines of rounds, each after the first led by a
// separator; misfires at the given elements.
std::unique_ptr<CAmmunitionBelt> makeBelt(int rounds, int reserved, std::initializer_list<int> misfires = {})
{
  auto belt = std::make_unique<CAmmunitionBelt>();
  // The first magazine needs only its rounds, each reserve one more element for its separator: 10
  // rounds with 2 reserves take 10 + 2 * 11 = 32 elements.
  EXPECT_EQ(belt->init(12.7, rounds + reserved * (rounds + 1)), RESULT_OK);
  for (int k = 0; k <= reserved; ++k)
    for (int i = 0; i <= rounds; ++i)
    {
      // Elements are written at s + i - 1, so i = 0 is the separator before magazine k. With 10
      // rounds and k = 1, s is 11: the separator lands on 10 and the rounds on 11 to 20.
      const int s = k * (rounds + 1);
      // The first magazine has no separator, and its i = 0 would address element -1.
      if (s + i == 0)
        continue;
      // Misfires are given as belt elements, not as a count of rounds, so separators shift them in
      // the reserve magazines. A separator itself is never marked.
      const bool misfire = i > 0 && std::find(misfires.begin(), misfires.end(), s + i - 1) != misfires.end();
      EXPECT_EQ(belt->loadElement(s + i - 1, i == 0 ? CAmmunitionBelt::STATUS_SEPARATOR : CAmmunitionBelt::STATUS_ROUND,
                                  true, misfire),
                RESULT_OK);
    }
  return belt;
}

// Totals over one run: bullets fired, whole cartridges thrown out unfired, and empty cases.
struct SBurst
{
  int m_iBullets = 0, m_iCartridges = 0, m_iCases = 0;
};

SBurst run(CGun& gun, double seconds, bool trigger)
{
  // The sign chooses pressing or releasing, and the 1 ms travel is shorter than one step. The
  // command stays in force after run returns, so a test that needs the trigger up has to run once
  // with false.
  gun.setTriggerMoveTimeCommand(trigger ? 0.001 : -0.001);
  SBurst out;
  // Adding 0.5 rounds to the nearest step, so that a quotient such as 0.6 / 0.005 falling just
  // under 120 doesn't lose a step.
  for (int i = 0; i < int(seconds / SUB_STEP + 0.5); ++i)
  {
    gun.simulation(SUB_STEP);
    // The getters give the releases of the last step only, so they are read once after every step.
    out.m_iBullets += gun.getReleasedBullets();
    out.m_iCartridges += gun.getReleasedCartridges();
    out.m_iCases += gun.getReleasedCartridgeCases();
  }
  return out;
}

// Loaded at 0 and cocked, ready to fire.
void arm(CGun& gun, CAmmunitionBelt& belt)
{
  // A failed ASSERT leaves only arm, not the test that called it, so a gun that didn't load also
  // shows up as later failures there.
  ASSERT_EQ(gun.loadAmmunitionBelt(&belt, 0), RESULT_OK);
  EXPECT_FALSE(gun.isReadyForFire());
  EXPECT_DOUBLE_EQ(gun.getFiringPinPosition(), 0.0);
  // A time of 0 stands for the type's own cocking time, here 0.5 s; the draw animation test
  // depends on that timing.
  ASSERT_EQ(gun.setCockingTimeCommand(0.0), RESULT_OK);
  run(gun, 0.6, false);
  ASSERT_TRUE(gun.isReadyForFire());
}

TEST(GunTest, TheBeltLaysMagazinesOutWithSeparators)
{
  const auto belt = makeBelt(10, 2);
  EXPECT_EQ(belt->getElementsCount(), 32);
  EXPECT_EQ(belt->getCartridgeStatus(10), CAmmunitionBelt::STATUS_SEPARATOR);
  EXPECT_EQ(belt->getCartridgeStatus(21), CAmmunitionBelt::STATUS_SEPARATOR);
  EXPECT_EQ(belt->getCartridgeStatus(9), CAmmunitionBelt::STATUS_ROUND);
  // Separators take up elements but are not rounds: 32 elements less 2 separators leave 30.
  EXPECT_EQ(belt->m_iRoundsLeft, 30);
  // Counted from element 11, the first round of the second magazine, two full magazines remain.
  EXPECT_EQ(belt->getRoundsLeft(11), 20);
  EXPECT_EQ(belt->getNumMagazines(), 3);
  EXPECT_EQ(belt->getNumCartridgesInMagazine(0), 10);
  EXPECT_EQ(belt->getNumCartridgesInMagazine(10), 10);
  EXPECT_EQ(belt->clearElement(3), RESULT_OK);
  EXPECT_EQ(belt->m_iRoundsLeft, 29);
}

TEST(GunTest, ABeltIndexOutOfRangeIsReportedAndWritesNothing)
{
  const auto belt = makeBelt(5, 0);
  for (const int index : {-1, 5, 1000})
  {
    // Reports accumulate between calls, so they are cleared for each index to make the single
    // report below belong to this load. Index 5 is the first one past a belt of five.
    CDebugInfo::clearReports();
    EXPECT_LT(belt->loadElement(index, CAmmunitionBelt::STATUS_ROUND, true, false), 0) << index;
    ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
    EXPECT_EQ(CDebugInfo::getReports()[0].m_iLevel, RESULT_OUT_OF_RANGE);
    EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, "Element index is out of range: [0...4]!\nindex = " + std::to_string(index));
    EXPECT_EQ(belt->getCartridgeStatus(index), CAmmunitionBelt::STATUS_EMPTY);
  }
  EXPECT_EQ(belt->m_iRoundsLeft, 5);
  CAmmunitionBelt empty;
  EXPECT_NE(empty.init(7.92, 0), RESULT_OK);
  EXPECT_EQ(empty.getElementsCount(), 0);
}

TEST(GunTest, ABurstFiresAtTheRateAndTheCountersFallByTheSame)
{
  struct SCase
  {
    int m_iRate;
    double m_dSeconds;
  } const cases[] = {{800, 2.0}, {1200, 2.0}, {600, 1.5}};
  for (const SCase& c : cases)
  {
    CGun gun;
    ASSERT_EQ(gun.init(machineGun(c.m_iRate), 0, false), RESULT_OK);
    const auto belt = makeBelt(400, 0);
    arm(gun, *belt);
    const SBurst burst = run(gun, c.m_dSeconds, true);
    // The expected count is rate / 60 * seconds, for example 800 / 60 * 2 = 26.7. One round of
    // slack covers where the first and last shots fall within the burst.
    EXPECT_NEAR(burst.m_iBullets, c.m_iRate / 60.0 * c.m_dSeconds, 1.0) << c.m_iRate;
    EXPECT_EQ(burst.m_iCases, burst.m_iBullets);
    EXPECT_EQ(burst.m_iCartridges, 0);
    EXPECT_EQ(belt->m_iRoundsLeft, 400 - burst.m_iBullets);
    // The belt was loaded at element 0 and has no separators, so the position equals the number of
    // rounds fired.
    EXPECT_EQ(gun.m_iAmmunitionBeltPosition, burst.m_iBullets);
    EXPECT_TRUE(gun.m_bFiring);
    run(gun, 0.1, false);
    EXPECT_FALSE(gun.m_bFiring);
  }
}

TEST(GunTest, AGunNeverReleasesMoreRoundsThanItsBeltHolds)
{
  CGun gun;
  ASSERT_EQ(gun.init(machineGun(1200), 0, false), RESULT_OK);
  const auto belt = makeBelt(15, 0);
  arm(gun, *belt);
  // At 20 rounds a second the belt lasts under a second, so the trigger is held long after the
  // last round.
  const SBurst burst = run(gun, 3.0, true);
  EXPECT_EQ(burst.m_iBullets, 15);
  EXPECT_EQ(belt->m_iRoundsLeft, 0);
  EXPECT_FALSE(gun.m_bFiring);
  EXPECT_FALSE(gun.isReadyForFire());
  // An empty belt with no reserve doesn't count as a finished magazine; the reload test shows the
  // opposite case, where another magazine follows.
  EXPECT_FALSE(gun.isMagazineFinished());
  EXPECT_DOUBLE_EQ(gun.getHideAmmunitionArg(), 1.0);
}

TEST(GunTest, ASafetyLockedGunHoldsFire)
{
  CGun gun;
  ASSERT_EQ(gun.init(machineGun(600), 0, false), RESULT_OK);
  const auto belt = makeBelt(100, 0);
  arm(gun, *belt);
  gun.setSafetyLockMoveTimeCommand(0.5);
  run(gun, 0.6, false);
  EXPECT_TRUE(gun.isFireLocked());
  EXPECT_EQ(run(gun, 1.0, true).m_iBullets, 0);
  // The lock stops the trigger at 0.3 of its travel even though the command to press it is still
  // in force.
  EXPECT_DOUBLE_EQ(gun.getTriggerPosition(), 0.3);
  gun.setSafetyLockMoveTimeCommand(-0.5);
  run(gun, 0.6, false);
  EXPECT_FALSE(gun.isFireLocked());
  EXPECT_GT(run(gun, 1.0, true).m_iBullets, 0);
}

TEST(GunTest, AMisfireStopsTheGunUntilCockingThrowsTheRoundOutWhole)
{
  CGun gun;
  ASSERT_EQ(gun.init(machineGun(600), 0, false), RESULT_OK);
  const auto belt = makeBelt(50, 0, {7});
  arm(gun, *belt);
  SBurst burst = run(gun, 2.0, true);
  // Elements 0 to 6 fire and element 7 is the dud, so seven bullets leave before the gun stops.
  EXPECT_EQ(burst.m_iBullets, 7);
  EXPECT_TRUE(gun.isMisfire());
  EXPECT_FALSE(gun.m_bFiring);
  run(gun, 0.01, false);
  ASSERT_EQ(gun.setCockingTimeCommand(0.0), RESULT_OK);
  EXPECT_TRUE(gun.isMainManuallyCocking());
  burst = run(gun, 0.6, false);
  EXPECT_EQ(burst.m_iCartridges, 1);
  EXPECT_EQ(burst.m_iBullets, 0);
  EXPECT_FALSE(gun.isMisfire());
  EXPECT_TRUE(gun.isReadyForFire());
  // The dud leaves the belt as well: 50 less 7 fired less 1 thrown out is 42, and the position
  // moves on to 8.
  EXPECT_EQ(belt->m_iRoundsLeft, 42);
  EXPECT_EQ(gun.m_iAmmunitionBeltPosition, 8);
}

TEST(GunTest, AFinishedMagazineIsChangedByAReload)
{
  CGun gun;
  ASSERT_EQ(gun.init(machineGun(600), 0, false), RESULT_OK);
  const auto belt = makeBelt(10, 1);
  arm(gun, *belt);
  EXPECT_EQ(run(gun, 3.0, true).m_iBullets, 10);
  EXPECT_TRUE(gun.isMagazineFinished());
  EXPECT_TRUE(gun.needReload());
  EXPECT_EQ(belt->getNumMagazines(0), 2);
  // Without an argument position the count starts at the belt's beginning; from the gun's present
  // position only the reserve magazine is left.
  EXPECT_EQ(belt->getNumMagazines(gun.m_iAmmunitionBeltPosition), 1);
  ASSERT_EQ(gun.reLoadCommand(), RESULT_OK);
  EXPECT_TRUE(gun.isReLoading());
  run(gun, 1.0, false);
  EXPECT_TRUE(gun.isReLoading());
  // One second of the 1.5 s reload has passed, so the argument stands near 0.667.
  EXPECT_NEAR(gun.m_Arguments[CGun::GUN_ARG_RELOADING].m_dValue, 1.0 / 1.5, 0.01);
  run(gun, 0.6, false);
  EXPECT_FALSE(gun.isMagazineFinished());
  EXPECT_TRUE(gun.isReadyForFire());
  // The reload steps over the separator at element 10 to the first round of the second magazine,
  // and leaves the gun ready without a separate cocking command.
  EXPECT_EQ(gun.m_iAmmunitionBeltPosition, 11);
  EXPECT_EQ(run(gun, 3.0, true).m_iBullets, 10);
  EXPECT_EQ(gun.reLoadCommand(), RESULT_NOTHING_TO_DO);
}

SGunPerformance hotGun()
{
  SGunPerformance p = machineGun(900);
  p.m_dBarrelTemperatureIncreasePerShot = 4.0;
  p.m_dBarrelTemperatureDecreaseCoefficient = 0.02;
  // Speed falls from 500 K over 100 K to 0.9; the jam 150 K above 500 K; the rate halves there.
  const double speed[5] = {0.9, 500.0, 100.0, 150.0, 0.5};
  std::copy_n(speed, 5, p.m_BulletSpeedReducingData);
  // The overheating test expects the wide angle of 0.004 at 650 K, which is 450 + 200 and also the
  // jam temperature of 500 + 150.
  const double dispersion[4] = {0.001, 0.004, 450.0, 200.0};
  std::copy_n(dispersion, 4, p.m_BulletDispertionAngleData);
  return p;
}

TEST(GunTest, ALongBurstOverheatsTheBarrelUntilTheGunJams)
{
  CGun gun;
  ASSERT_EQ(gun.init(hotGun(), 0, false), RESULT_OK);
  // At 15 rounds a second, 60 seconds use at most about 900 rounds, so the gun can only stop by
  // jamming, not by running out.
  const auto belt = makeBelt(2000, 0);
  arm(gun, *belt);
  EXPECT_DOUBLE_EQ(gun.getRateOfFire(), 900.0);
  EXPECT_DOUBLE_EQ(gun.getBulletDispertionAngle(), 0.001);
  int shots = 0;
  double lastRate = gun.getRateOfFire();
  bool slowed = false;
  for (int second = 0; second < 60 && !gun.isJammed(); ++second)
  {
    shots += run(gun, 1.0, true).m_iBullets;
    slowed = slowed || gun.getRateOfFire() < lastRate;
    lastRate = gun.getRateOfFire();
  }
  EXPECT_TRUE(slowed);
  ASSERT_TRUE(gun.isJammed());
  // Jammed at the shot that reached 650 K; the barrel has cooled a little since.
  EXPECT_NEAR(gun.getBarrelOverheatRate(), 1.0, 0.01);
  EXPECT_NEAR(gun.getRateOfFire(), 450.0, 5.0);
  EXPECT_NEAR(gun.getBarrelTemperature(), 650.0, 1.5);
  // The speed loss is complete at 600 K, so this holds exactly although the barrel has already
  // cooled a little from 650 K.
  EXPECT_DOUBLE_EQ(gun.getBulletSpeedReducingCoefficient(), 0.9);
  EXPECT_NEAR(gun.getBulletDispertionAngle(), 0.004, 1e-5);
  EXPECT_LT(gun.getDamageModel().getLife(), 1.0);
  EXPECT_FALSE(gun.isReadyForFire());
  EXPECT_EQ(run(gun, 1.0, true).m_iBullets, 0);
  EXPECT_EQ(belt->m_iRoundsLeft, 2000 - shots);
  // Cooled and cocked, it fires again.
  run(gun, 120.0, false);
  EXPECT_LT(gun.getBarrelOverheatRate(), 1.0);
  // The long pause has brought the barrel below the jam temperature and released the trigger; the
  // cocking stroke then makes the gun usable again.
  ASSERT_EQ(gun.setCockingTimeCommand(0.0), RESULT_OK);
  run(gun, 0.6, false);
  EXPECT_FALSE(gun.isJammed());
  EXPECT_GT(run(gun, 0.5, true).m_iBullets, 0);
}

TEST(GunTest, ASynchronisedGunNeverFiresIntoABlade)
{
  for (const double rpm : {300.0, 1200.0, 2400.0, 3000.0})
  {
    CAirscrew screw(SAirscrewData{1, 3.0, 3, 1.0}, 1, false, 3000.0);
    CGun gun;
    ASSERT_EQ(gun.init(machineGun(1000), 0, false), RESULT_OK);
    ASSERT_EQ(gun.createSynchronizer(), RESULT_OK);
    CSynchronizer* sync = gun.getPointerToSynchronizer();
    sync->setPointerToAirscrew(&screw);
    sync->setMuzzleAngle(0.4);
    const auto belt = makeBelt(1000, 0);
    arm(gun, *belt);
    // The trigger is commanded directly instead of through run, because the airscrew has to be
    // stepped together with the gun.
    gun.setTriggerMoveTimeCommand(0.001);
    int shots = 0;
    for (int i = 0; i < 400; ++i)
    {
      // The airscrew moves first, so the gun decides on the same phase that the check below reads.
      screw.simulate(rpm, 0.0, 100.0, g_AirDensity, SUB_STEP);
      gun.simulation(SUB_STEP);
      const int released = gun.getReleasedBullets();
      for (int k = 0; k < 3 && released > 0; ++k)
      {
        // The three blades stand a third of a turn apart. The remainder folds the difference into
        // half a turn either way, so a blade just behind the muzzle isn't taken for one almost a
        // full turn ahead: 6.1 rad becomes about -0.18.
        const double gap = std::remainder(screw.getPhaseAngle() + k * g_Pi2 / 3 - 0.4, g_Pi2);
        EXPECT_GE(std::abs(gap), CSynchronizer::BLOCKED_HALF_ANGLE) << rpm;
      }
      shots += released;
    }
    // Without this a gun that never fired would pass the blade check.
    EXPECT_GT(shots, 0) << rpm;
  }
}

TEST(GunTest, DrawAnimationsFollowTheirModeCurves)
{
  CGun gun;
  ASSERT_EQ(gun.init(machineGun(600), 0, false), RESULT_OK);
  auto* bolt = new CGunDrawAnimation;
  ASSERT_EQ(bolt->setID(3), RESULT_OK);
  EXPECT_LT(bolt->setID(-1), 0);
  EXPECT_EQ(bolt->addGunDrawAnimationPoint(CGun::GUN_MODE_MAIN_MANUAL_COCKING, 0.0, 0.0), RESULT_OK);
  EXPECT_EQ(bolt->addGunDrawAnimationPoint(CGun::GUN_MODE_MAIN_MANUAL_COCKING, 1.0, 0.8), RESULT_OK);
  // Added out of order on purpose of the check: the values below hold only if the curve is read by
  // phase, not by the order of adding.
  EXPECT_EQ(bolt->addGunDrawAnimationPoint(CGun::GUN_MODE_MAIN_MANUAL_COCKING, 0.5, 1.0), RESULT_OK);
  EXPECT_EQ(bolt->addGunDrawAnimationPoint(6, 0.5, 1.0), RESULT_OUT_OF_RANGE);
  bolt->setDrawArgumentIdx(77);
  ASSERT_EQ(gun.addGunDrawAnimation(bolt), RESULT_OK);
  EXPECT_LT(gun.addGunDrawAnimation(nullptr), 0);
  ASSERT_EQ(gun.getPointersToGunDrawAnimations().size(), 1u);
  const auto belt = makeBelt(20, 0);
  ASSERT_EQ(gun.loadAmmunitionBelt(belt.get(), 0), RESULT_OK);
  // arm isn't used here, since it would finish the stroke that the curve is to be sampled in.
  ASSERT_EQ(gun.setCockingTimeCommand(0.0), RESULT_OK);
  run(gun, 0.125, false);
  // 0.125 s of the 0.5 s stroke is phase 0.25, halfway from 0 to 1.0 on the curve.
  EXPECT_NEAR(bolt->getValue(), 0.5, 1e-9);
  run(gun, 0.25, false);
  // 0.375 s in all is phase 0.75, halfway from 1.0 down to 0.8.
  EXPECT_NEAR(bolt->getValue(), 0.9, 1e-9);
  EXPECT_EQ(bolt->getID(), 3);
  EXPECT_EQ(bolt->getDrawArgumentIdx(), 77);
}

TEST(GunTest, InitKeepsTheTypeDataAndRefusesNoRate)
{
  SGunPerformance p = machineGun(700);
  p.m_iTriggerPositionArgIdx = 12;
  p.m_dShotAnimationPeriod = 0.08;
  CGun gun;
  ASSERT_EQ(gun.init(p, 0, false), RESULT_OK);
  EXPECT_STREQ(gun.m_sModelName, "MG_12_7mm");
  EXPECT_EQ(gun.m_Arguments[CGun::GUN_ARG_TRIGGER].m_iIdx, 12);
  EXPECT_EQ(gun.m_Arguments[CGun::GUN_ARG_SAFETY_LOCK].m_iIdx, -1);
  EXPECT_DOUBLE_EQ(gun.m_dShotAnimationPeriod, 0.08);
  EXPECT_DOUBLE_EQ(gun.getClaimedRateOfFire(), 700.0);
  double position[3], speed[3];
  gun.getCartridgeCasesEjectionData(position, speed);
  EXPECT_DOUBLE_EQ(position[0], -0.2);
  EXPECT_DOUBLE_EQ(speed[1], -5.0);
  const auto belt = makeBelt(30, 0);
  EXPECT_LT(gun.loadAmmunitionBelt(belt.get(), 31), 0);
  ASSERT_EQ(gun.loadAmmunitionBelt(belt.get(), 5), RESULT_OK);
  // Loaded at element 5, the belt has 25 rounds left. The first argument divides and the second
  // caps the count: 25 / 50 = 0.5, then 10 / 50 = 0.2, and a divisor of zero gives 0.
  EXPECT_DOUBLE_EQ(gun.getCartridgesInMagazineArg(50, 100), 0.5);
  EXPECT_DOUBLE_EQ(gun.getCartridgesInMagazineArg(50, 10), 0.2);
  EXPECT_DOUBLE_EQ(gun.getCartridgesInMagazineArg(0, 10), 0.0);
  CGun refused;
  EXPECT_LT(refused.init(machineGun(0), 0, false), 0);
}
} // namespace
