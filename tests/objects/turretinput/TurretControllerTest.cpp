// The turret controller: posture and the gunner figure's default arguments, the bail-out check
// and what keeps a gunner in his seat, moves of no duration, and mission notifications.
#include "TurretWorld.h"

#include "interfaces/mission/MissionMessages.h"
#include "objects/BodyNotification.h"

#include <cmath>

using namespace TurretTest;

namespace
{
// The fixture adds nothing to TurretWorldTest; the subclass gives these tests a suite name of
// their own, while helpers such as manned, plane, gunnerOf and step are inherited.
class TurretControllerTest : public TurretWorldTest
{
};

// Steps until the condition holds, at most limit steps; the steps taken.
template <class F>
int stepUntil(CController* controller, F&& done, int limit)
{
  // The condition is tested before each step, so one that already holds gives 0. A result equal to
  // limit can also mean that the condition never held, so callers pass a limit well above the
  // count they expect, such as 40 for 26.
  int steps = 0;
  while (!done() && steps < limit)
  {
    controller->update(0.02);
    ++steps;
  }
  return steps;
}
} // namespace

TEST_F(TurretControllerTest, PostureArgumentReadsOneSeatedAndTheCrewLossBlendStanding)
{
  CTurret* turret = nullptr;
  auto* controller = manned(turret);
  ASSERT_NE(controller, nullptr);
  // Posture runs from 1 for seated down to 0 for standing.
  EXPECT_FLOAT_EQ(controller->getDefaultArgValue(CTurretController::ARG_POSTURE), 1.0f);

  gunnerOf(controller)->setAiming(true);
  // The step that sees the aim starts the move; 0.5 s to stand up: 25 steps more.
  EXPECT_EQ(stepUntil(controller, [&] { return controller->isStanding(); }, 40), 26);
  EXPECT_FLOAT_EQ(turret->getSitAmount(), 0.0f);
  EXPECT_FLOAT_EQ(controller->getDefaultArgValue(CTurretController::ARG_POSTURE), 0.0f);

  // The gunner is lost: the turret's crew-loss blend d rises by the step.
  gunnerOf(controller)->reduceHealth(1.0f);
  // Only the turret is updated here, not the controller, yet the posture argument follows the
  // blend. Ten steps reach 0.2, which is 0.02 a step; the tolerance allows for ten rounded
  // additions.
  for (int i = 0; i < 10; ++i)
    turret->update(STEP);
  EXPECT_NEAR(turret->getGunnerDeathFade(), 0.2f, 1e-5f);
  EXPECT_NEAR(controller->getDefaultArgValue(CTurretController::ARG_POSTURE), 0.2f, 1e-5f);
}

TEST_F(TurretControllerTest, FlagsOfThePositionArgumentsThePostureAndTheLiveArguments)
{
  CTurret* turret = nullptr;
  auto* controller = manned(turret);
  ASSERT_NE(controller, nullptr);
  // The first position argument is the only one without the 128 bit: 130 is 128 + 2 and 136 is 128
  // + 8.
  const std::uint16_t expected[8] = {2, 130, 130, 130, 130, 136, 136, 130};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(controller->getDefaultArgFlags(FIRST_POS_ARG + i), expected[i]) << "argument " << i;
  EXPECT_EQ(controller->getDefaultArgFlags(CTurretController::ARG_POSTURE), 130);
  EXPECT_EQ(controller->getDefaultArgFlags(22002), 136);
  EXPECT_EQ(controller->getDefaultArgFlags(999), 136);
  // Live arguments of a seated gunner stand at the middle.
  EXPECT_FLOAT_EQ(controller->getDefaultArgValue(22002), 0.5f);
}

TEST_F(TurretControllerTest, GunnerOfADeadPilotLocksStandsUpBlendsAndPressesEject)
{
  CControlled* aircraft = plane(false);
  CTurret* turret = nullptr;
  auto* controller = manned(turret);
  ASSERT_NE(controller, nullptr);
  ASSERT_TRUE(aircraft->attachChild(turret, 1));

  // The bail-out condition holds from the start, but 63 steps must leave the gunner unlocked with
  // eject unpressed; the 64th does both at once.
  step(controller, 63);
  EXPECT_FALSE(controller->isLocked());
  EXPECT_FALSE(inputinterface::isPressed(gunnerOf(controller)->getControl(GOT_VEHICLE_TURRET, 285)));
  step(controller);
  ASSERT_TRUE(controller->isLocked());
  const inputinterface::IControlValue* eject = gunnerOf(controller)->getControl(GOT_VEHICLE_TURRET, 285);
  EXPECT_EQ(inputinterface::getButtonState(eject), 136);
  EXPECT_TRUE(inputinterface::isPressed(eject));

  // Up in 0.5 s, then the figure blends to its rest over 1 s.
  EXPECT_EQ(stepUntil(controller, [&] { return controller->isStanding(); }, 40), 26);
  EXPECT_FLOAT_EQ(controller->getPreEjectBlend(), 0.0f);
  EXPECT_FLOAT_EQ(controller->getDefaultArgValue(CTurretController::ARG_POSTURE), 0.0f);
  // The live argument reads 0 at the end of the stand-up and is carried to its middle, 0.5, by the
  // blend that follows, while the posture stays 0 throughout.
  EXPECT_NEAR(controller->getDefaultArgValue(22002), 0.0f, 1e-6f);
  // 50 steps of 0.02 s, give or take the last one's rounding.
  EXPECT_NEAR(stepUntil(controller, [&] { return controller->isPreEjectDone(); }, 80), 50, 1);
  EXPECT_FLOAT_EQ(controller->getDefaultArgValue(CTurretController::ARG_POSTURE), 0.0f);
  EXPECT_FLOAT_EQ(controller->getDefaultArgValue(22002), 0.5f);
  // The press has to outlast both moves, not just the step that locked the gunner.
  EXPECT_TRUE(inputinterface::isPressed(gunnerOf(controller)->getControl(GOT_VEHICLE_TURRET, 285)));
  // The pre-eject motion done, the turret's step asks its hatch open.
  EXPECT_EQ(turret->getHatch().m_OpenRequest, 0);
  // Controller steps alone leave the request at 0. The turret reads the finished pre-eject motion
  // in its own step, so it has to be simulated after the controller is done.
  turret->simulate(0.02f);
  EXPECT_EQ(turret->getHatch().m_OpenRequest, 1);
}

TEST_F(TurretControllerTest, AHatchAskedOpenUnderATurretControllerPublishesAtLeastTheShare)
{
  CTurret* turret = nullptr;
  ASSERT_NE(manned(turret), nullptr);
  // The hatch itself still shut: 0.05 from the request alone.
  turret->setHatchOpen(true);
  turret->simulate(0.02f);
  EXPECT_EQ(turret->getHatch().m_fValue, 0.0f);
  EXPECT_FLOAT_EQ(turret->getCanopyOpening(), 0.05f);
  turret->setHatchOpen(false);
  turret->simulate(0.02f);
  // With the request withdrawn the share goes too, and as the hatch never moved the opening is
  // exactly 0 again.
  EXPECT_EQ(turret->getCanopyOpening(), 0.0f);
}

TEST_F(TurretControllerTest, WhatKeepsAGunnerInHisSeat)
{
  // The file has to exist before manned loads a turret from it in the last case.
  write("Eager.txt", turretText("EjectOnlyAfterPreviousGunner = false"));
  struct SCase
  {
    const char* m_sName;
    bool m_bPilotAlive;
    bool m_bNoBailOut;
    int m_iEarlierGunner; // -1 none, 0 dead, 1 alive
    const char* m_sTurret;
    bool m_bLocks;
  };
  // The fourth row is the one that locks with the default turret; each of the first three differs
  // from it in one condition that holds the gunner back. The last repeats the third with the other
  // turret file, so the setting alone turns the result.
  const SCase cases[] = {
    {"pilot alive", true, false, -1, "Turret.txt", false},
    {"command 25003", false, true, -1, "Turret.txt", false},
    {"live earlier gunner", false, false, 1, "Turret.txt", false},
    {"dead earlier gunner", false, false, 0, "Turret.txt", true},
    {"live earlier gunner, eject at once", false, false, 1, "Eager.txt", true},
  };
  for (const SCase& test : cases)
  {
    CControlled* aircraft = plane(test.m_bPilotAlive);
    if (test.m_bNoBailOut)
      aircraft->setCommand(25003, 1.0f, 0);
    if (test.m_iEarlierGunner >= 0)
    {
      CTurret* earlier = nullptr;
      auto* first = manned(earlier);
      ASSERT_NE(first, nullptr);
      // Here the crew flag, not health, makes the earlier gunner count as alive or dead.
      gunnerOf(first)->setInfoFlags(test.m_iEarlierGunner ? ICrewMember::INFO_ACTIVE_CREW : 0);
      ASSERT_TRUE(aircraft->attachChild(earlier, 1));
    }
    CTurret* turret = nullptr;
    auto* controller = manned(turret, test.m_sTurret);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(aircraft->attachChild(turret, 2));
    // Twice the 64 steps after which the test above sees the lock, so a gunner still unlocked is
    // being held back and not merely waiting for the check.
    step(controller, 128);
    EXPECT_EQ(controller->isLocked(), test.m_bLocks) << test.m_sName;
  }
}

TEST_F(TurretControllerTest, MovesOfTheShortestDurationEndWithinIt)
{
  write("Quick.txt", "class_name = CTurret\nStandDuration = 0\nSitDuration = 0\nPreEjectDuration = 0\n"
                     "[attach 0]\n[end]\n[TurretsPos]\n[end]\n[TurretsGun]\n[end]\n");
  CTurret* turret = nullptr;
  auto* controller = manned(turret, "Quick.txt");
  ASSERT_NE(controller, nullptr);
  // Durations are at least a tenth of a second: five steps.
  EXPECT_FLOAT_EQ(turret->getStandDuration(), 0.1f);
  EXPECT_FLOAT_EQ(turret->getPreEjectDuration(), 0.1f);

  gunnerOf(controller)->setAiming(true);
  // One step to start the move, five of 0.02 s for the 0.1 s, and one spare for rounding.
  step(controller, 7);
  EXPECT_FLOAT_EQ(controller->getPosture(), 0.0f);
  gunnerOf(controller)->setAiming(false);
  step(controller, 7);
  EXPECT_FLOAT_EQ(controller->getPosture(), 1.0f);
  EXPECT_FALSE(controller->isSeating());

  CControlled* aircraft = plane(false);
  ASSERT_TRUE(aircraft->attachChild(turret, 1));
  // The controller has already run 7 + 7 = 14 steps. By the count of 64 seen above, the lock falls
  // on about the 50th of these, which leaves time for standing up and blending, five steps or so
  // each, before the checks below.
  step(controller, 64);
  ASSERT_TRUE(controller->isLocked());
  step(controller, 8);
  EXPECT_FLOAT_EQ(controller->getPosture(), 0.0f);
  EXPECT_TRUE(controller->isPreEjectDone());
  // A zero duration used as a divisor could give 0/0, and a NaN would then reach the figure's
  // arguments.
  EXPECT_FALSE(std::isnan(controller->getDefaultArgValue(CTurretController::ARG_POSTURE)));
}

TEST_F(TurretControllerTest, NotificationsLimitAmmunitionAndSetTheCountry)
{
  CTurret* turret = nullptr;
  auto* controller = manned(turret);
  ASSERT_NE(controller, nullptr);
  SBodyNotification limit;
  limit.m_iCommand = MissionManagerSpace::MSPM_CMD_BEHAVIOUR_LIMITAMMO;
  limit.m_bFlag = 1;
  // Both notifications enter through the gunner, but their effects are read elsewhere: the
  // ammunition limit on the turret's gun, the country on the controller's attributes.
  gunnerOf(controller)->notifyChildren(&limit);
  EXPECT_TRUE(turret->getGun(0)->isLimitedAmmo());

  SBodyNotification country;
  country.m_iCommand = MissionManagerSpace::MSPM_CMD_BEHAVIOUR_COUNTRY;
  country.m_iParam = 201;
  gunnerOf(controller)->notifyChildren(&country);
  EXPECT_EQ(controller->getAttr().m_CountryID, 201);
}
