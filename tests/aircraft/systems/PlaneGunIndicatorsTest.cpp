// The cockpit's gun indicators: rounds counter drums, the cylindrical counter and the lamps.
#include "tests/aircraft/systems/GunWorld.h"

#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/Gun.h"

namespace PlaneTest
{
namespace
{
// Fixture for the cockpit's gun displays. A test builds an aircraft from configuration text, calls
// an indicator method and checks the result in two places: the state kept for the gun, and the
// value sent to the cockpit as a command byte. The helpers work on gun 0 and need it to have a
// belt, so they are meant for payloads that load it.
class PlaneGunIndicatorsTest : public GunWorldTest
{
protected:
  // Gun 0 with one ammunition type of the lines in payload 0, none in payload 1.
  CPlane* oneGun(const std::string& ammunition)
  {
    // The caller's lines land inside the [GunAmmunition 0] block, so they must be complete lines
    // ending in a line break. Payload 1 names -1 as the gun's ammunition and thereby leaves it
    // without any.
    return armed("[WeaponMode 0]\n" + gunBlock(0) + "[end]\n[GunAmmunition 0]\n" + ammunition +
                 "[end]\n[Ammunition 0]\nname = \"a\"\nGunAmmunition0 = 0\n[end]\n"
                 "[Ammunition 1]\nname = \"b\"\nGunAmmunition0 = -1\n[end]\n");
  }

  static int roundsLeft(const CPlane& plane)
  {
    const TVK::CGun& gun = *plane.getGun(0).m_pGun;
    // Counted from the gun's belt position, so elements before it do not matter.
    return gun.m_pAmmunitionBelt->getRoundsLeft(gun.m_iAmmunitionBeltPosition);
  }

  // Takes the next round out of the loaded belt, as a shot does.
  static void takeRound(CPlane& plane)
  {
    TVK::CGun& gun = *plane.getGun(0).m_pGun;
    TVK::CAmmunitionBelt& belt = *gun.m_pAmmunitionBelt;
    // Elements that are no round, such as separators or places already taken, are skipped. The
    // gun's own position stays as it is, and a belt without rounds is left unchanged.
    for (int i = gun.m_iAmmunitionBeltPosition; i < belt.getElementsCount(); ++i)
      if (belt.getCartridgeStatus(i) == TVK::CAmmunitionBelt::STATUS_ROUND)
      {
        belt.takeElement(i);
        return;
      }
  }

  static float cockpitArg(CPlane& plane, std::int32_t id, int index)
  {
    // A value outside 0 to 1 as the start, so a read that fills in nothing fails the caller's
    // comparison.
    float value = -1.0f;
    plane.getCommandByte(28000 + id, index, &value);
    return value;
  }
};

TEST_F(PlaneGunIndicatorsTest, DrumsShowTheRoundsAndTurnTheShortWay)
{
  CPlane* made = oneGun("RoundsInMagazine = 234\n");
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(roundsLeft(*made), 234);
  EXPECT_EQ(made->gunBulletsDigitsCountersSimulate(0), 0);
  const SPlaneGun& gun = made->getGun(0);
  // The digits are stored units first: 234 gives 4, 3, 2.
  EXPECT_EQ(gun.m_Digits[0], 4);
  EXPECT_EQ(gun.m_Digits[1], 3);
  EXPECT_EQ(gun.m_Digits[2], 2);
  // From 0 up to 4 is the shorter way, to 3 and 2 as well.
  EXPECT_TRUE(gun.m_DrumDirections[0]);
  // A drum's position is a fraction of a turn with digit d at d/10, and one call moves it by 1/55
  // of a turn. The longest short way, half a turn, takes 28 calls, so 60 are ample.
  EXPECT_NEAR(gun.m_DrumPositions[0], 1.0 / 55.0, 1e-12);
  // The drums settle on their digits and stay.
  for (int i = 0; i < 60; ++i)
    made->gunBulletsDigitsCountersSimulate(0);
  EXPECT_DOUBLE_EQ(gun.m_DrumPositions[0], 0.4);
  // 0.3 is 16.5 steps of 1/55, so the last step has to be cut short to stop on the digit; 0.4 and
  // 0.2 are whole numbers of steps, 22 and 11.
  EXPECT_DOUBLE_EQ(gun.m_DrumPositions[1], 0.3);
  EXPECT_DOUBLE_EQ(gun.m_DrumPositions[2], 0.2);
  EXPECT_EQ(made->gunBulletsDigitsCountersSimulate(5), 5) << "no gun in the slot";
}

TEST_F(PlaneGunIndicatorsTest, From200To199TheUnitsAndTensTurnDownFrom0To9)
{
  CPlane* made = oneGun("RoundsInMagazine = 200\n");
  ASSERT_NE(made, nullptr);
  // The drums must rest on 2, 0, 0 first; otherwise the single step checked below would not start
  // from 0.
  for (int i = 0; i < 60; ++i)
    made->gunBulletsDigitsCountersSimulate(0);
  const SPlaneGun& gun = made->getGun(0);
  ASSERT_DOUBLE_EQ(gun.m_DrumPositions[2], 0.2);
  takeRound(*made);
  ASSERT_EQ(roundsLeft(*made), 199);
  made->gunBulletsDigitsCountersSimulate(0);
  // From 0 to 9 is one tenth of a turn down or nine tenths up. The first step down goes below 0
  // and has to come back in at 1 - 1/55.
  for (int k = 0; k < 2; ++k)
  {
    SCOPED_TRACE(k);
    EXPECT_EQ(gun.m_Digits[k], 9);
    EXPECT_FALSE(gun.m_DrumDirections[k]) << "down";
    EXPECT_NEAR(gun.m_DrumPositions[k], 1.0 - 1.0 / 55.0, 1e-12) << "wrapped below 0";
  }
  EXPECT_EQ(gun.m_Digits[2], 1);
  // From 0 down to 0.9 are 5.5 steps, covered by the one above and these ten.
  for (int i = 0; i < 10; ++i)
    made->gunBulletsDigitsCountersSimulate(0);
  EXPECT_DOUBLE_EQ(gun.m_DrumPositions[0], 0.9);
}

TEST_F(PlaneGunIndicatorsTest, TheCylindricalCounterShowsTheSpentShareAndReportsBadArguments)
{
  CPlane* made = oneGun("RoundsInMagazine = 50\nReservedMagazines = 1\nMaxRoundsInMagazine = 80\n");
  ASSERT_NE(made, nullptr);
  // 50 rounds in the gun and one reserve magazine of 50.
  ASSERT_EQ(roundsLeft(*made), 100);
  // Without a counter size: 100 rounds of (1 + 1) x 80.
  EXPECT_EQ(made->cylindricalAmmoCounterAnimation(0, 1, 0), 0);
  // 1 - 100/160 = 0.375. The value travels as a byte, so it may be off by half a step of 1/255.
  EXPECT_NEAR(cockpitArg(*made, 470, 1), 1.0f - 100.0f / 160.0f, 0.5f / 255.0f);
  // A counter of 150 holds all 100; one of 40 shows the 60 beyond it, more than it holds.
  EXPECT_EQ(made->cylindricalAmmoCounterAnimation(0, 2, 150), 0);
  EXPECT_NEAR(cockpitArg(*made, 470, 2), 1.0f - 100.0f / 150.0f, 0.5f / 255.0f);
  EXPECT_EQ(made->cylindricalAmmoCounterAnimation(0, 3, 40), 0);
  EXPECT_EQ(cockpitArg(*made, 470, 3), 0.0f);
  reports();
  // Each case breaks one argument: a negative gun, an index past the last counter, a negative
  // size.
  for (const auto& [gun, index, size] : {std::tuple{-1, 0, 0}, std::tuple{0, 4, 0}, std::tuple{0, 0, -1}})
  {
    SCOPED_TRACE(index);
    EXPECT_EQ(made->cylindricalAmmoCounterAnimation(gun, index, size), 20);
    const auto list = reports();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_sText, "Error in CPlane::cylindricalAmmoCounterAnimation() method: invalid function argument");
  }
  // Payload 1 gives the gun no ammunition: nothing.
  ASSERT_TRUE(made->setPayloadVariant(1));
  // The same result as for a slot without a gun in the drum test, and no report: a gun without
  // ammunition is a normal state.
  EXPECT_EQ(made->cylindricalAmmoCounterAnimation(0, 0, 0), 5);
  EXPECT_TRUE(reports().empty());
}

TEST_F(PlaneGunIndicatorsTest, TheReadyLampFollowsTheGunAndTheCockingLampClimbsToItsNextPhase)
{
  CPlane* made = oneGun("RoundsInMagazine = 10\n");
  ASSERT_NE(made, nullptr);
  // Taken from the gun instead of assumed, so the expectations below hold for either state.
  const bool ready = made->getGun(0).m_pGun->isReadyForFire();
  made->gunReadyLampAnimation(0, 0);
  EXPECT_EQ(made->getGunLamps(0).m_dReady, ready ? 1.0 : 0.0);
  EXPECT_FLOAT_EQ(cockpitArg(*made, 476, 0), ready ? 1.0f : 0.0f);
  // A readiness that differs from the clear toggle starts the lamp towards the phase 1/6.
  made->gunCockingLampAnimation(0, 1);
  const SGunLamps& lamp = made->getGunLamps(0);
  if (ready)
  {
    // A single call reaches the phase, so the animation has already ended and the toggle has taken
    // over the readiness. Another call with the same readiness would find no difference to start
    // from.
    EXPECT_DOUBLE_EQ(lamp.m_dCockingPhase, 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(lamp.m_dCocking, 1.0 / 6.0);
    EXPECT_FALSE(lamp.m_bCockingAnimating);
    EXPECT_TRUE(lamp.m_bCockingToggle);
    EXPECT_NEAR(cockpitArg(*made, 473, 1), 1.0f / 6.0f, 1.0f / 255.0f);
  }
  else
    EXPECT_EQ(lamp.m_dCockingPhase, 0.0);
}
} // namespace
} // namespace PlaneTest

namespace PlaneTest
{
namespace
{
TEST_F(PlaneGunIndicatorsTest, TheInstrumentsCountEveryGunAndShowTheRoundsOfLoadedOnes)
{
  CPlane* made = armed("[WeaponMode 0]\n" + gunBlock(0) + gunBlock(1) + "[end]\n[GunAmmunition 0]\nRoundsInMagazine = 37\n"
                       "[end]\n[Ammunition 0]\nname = \"a\"\nGunAmmunition0 = 0\nGunAmmunition1 = -1\n[end]\n");
  ASSERT_NE(made, nullptr);
  const TVK::CCockpitInstruments& cockpit = *made->getAeroplane()->getPointerToCockpitInstruments();
  // Asserted, because the second indicator is dereferenced further down.
  ASSERT_EQ(cockpit.getGunsCount(), 2) << "a gun without a belt counts too";
  const TVK::CCockpitInstruments::SGunIndicator& loaded = *cockpit.getGunIndicator(0);
  EXPECT_EQ(loaded.m_iRounds, 37);
  EXPECT_FALSE(loaded.m_bDamaged);
  EXPECT_EQ(loaded.m_iState, made->getGun(0).m_pGun->isReadyForFire() ? 1 : 0);
  const TVK::CCockpitInstruments::SGunIndicator& empty = *cockpit.getGunIndicator(1);
  EXPECT_EQ(empty.m_iRounds, 0);
  EXPECT_EQ(empty.m_iState, 0);
  EXPECT_EQ(empty.m_dOverheat, 0.0);
  // The aircraft's total stays at the 37 rounds of gun 0: the gun without a belt adds nothing.
  EXPECT_EQ(made->getAeroplane()->getPointerToInstruments()->m_iBullets, 37);
}
} // namespace
} // namespace PlaneTest
