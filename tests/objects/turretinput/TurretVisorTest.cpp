// The visor of a turret: its speed and precision angle, a full-turn yaw, the gunner's sticks it
// follows and finds at its direction when he takes over, and its sound variables.
#include "TurretWorld.h"

#include "cameras/BotHead.h"
#include "crew/character/BotCharacter.h"

#include <cmath>

using namespace TurretTest;

namespace
{
// Drives a turret's visor in steps of 0.02 s, either by setting its target directly or through a
// gunner's sticks, and compares yaw, targets, stick values and sound commands. Angles are in
// radians, while a stick at 1 stands for the upper limit, 90 degrees of yaw in the plain turret.
// The first turret update after a gunner takes control sets his sticks to the visor's direction,
// so the tests that steer by stick run that update before they move one.
constexpr float DEG = 0.017453292f;

class TurretVisorTest : public TurretWorldTest
{
protected:
  void SetUp() override
  {
    TurretWorldTest::SetUp();
    write("Precise.txt", turretText("VisorPrecisionAngle = 10"));
    write("FullTurn.txt", turretText("VisorYawMin = -180\nVisorYawMax = 180\nVisorPitchSpeed = 0.5"));
    write("AimFree.txt", turretText("VisorDisableWhileAim = 1"));
    // The site 0 takes the head that the unconsciousness test attaches to this gunner.
    write("Character.txt", "class_name = CBotCharacter\ncontroller = LuaScripts/WorldObjects/Controllers/TurretInput.txt\n"
                           "[attach 0]\n[end]\n");
    write("Head.txt", "class_name = CBotHead\n");
  }

  void registerClasses(CGameObjectFactory& factory) override
  {
    TurretWorldTest::registerClasses(factory);
    factory.registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
    factory.registerCreator("CBotHead", new CNetCreator<CBotHead>);
  }

  void axis(const char* name, double value) { input().findControl(name)->getValue()->set({value}); }
  double stick(const char* name) { return input().findControl(name)->getValue()->get()->m_dValue; }
  static float command(const CTurret& turret, std::int32_t id)
  {
    // Stays -1 if the turret writes nothing, so a missing command cannot pass for a sound value of
    // 0 or 0.5.
    float value = -1.0f;
    turret.getCommand(id, &value);
    return value;
  }
  static float yaw(const CTurret& turret) { return turret.getVisorCurrentYaw(); }
};
} // namespace

TEST_F(TurretVisorTest, TheGunnersStickTurnsTheVisorNinetyDegreesInFiftySteps)
{
  CTurret* turret = nullptr;
  auto* controller = manned(turret);
  ASSERT_NE(controller, nullptr);
  gunnerOf(controller)->setHumanControlled(true);
  // This update aligns the sticks with the visor; a stick moved before it would be overwritten.
  turret->update(STEP);
  EXPECT_EQ(yaw(*turret), 0.0f);
  axis("TC_VISOR_YAW", 1.0);
  float before = yaw(*turret);
  // A step is a quarter turn per second × 0.02 s = 1.8 degrees, or 0.0314 rad. After 49 steps the
  // visor is at 88.2 degrees, and the fiftieth, below, brings it to 90.
  for (int i = 0; i < 49; ++i)
  {
    turret->update(STEP);
    EXPECT_LE(yaw(*turret) - before, 0.0314160f) << i;
    before = yaw(*turret);
  }
  EXPECT_LT(yaw(*turret), 90.0f * DEG);
  turret->updateVisorSounds();
  // An axis turning this way reads 0.75 and one at rest 0.5; the yaw falls back to 0.5 once the
  // visor is held at its limit and the sounds are updated again.
  EXPECT_EQ(command(*turret, CVisorController::SND_VISOR_YAW), 0.75f);
  EXPECT_EQ(command(*turret, CVisorController::SND_VISOR_PITCH), 0.5f);
  turret->update(STEP);
  EXPECT_NEAR(yaw(*turret), 90.0f * DEG, 1e-4f);
  turret->update(STEP);
  EXPECT_FLOAT_EQ(yaw(*turret), 90.0f * DEG) << "held at the limit";
  turret->updateVisorSounds();
  EXPECT_EQ(command(*turret, CVisorController::SND_VISOR_YAW), 0.5f);
  turret->stopVisorArgs();
  EXPECT_EQ(command(*turret, CVisorController::SND_VISOR_YAW), 0.5f);
  turret->resetVisorSounds();
  EXPECT_EQ(command(*turret, CVisorController::SND_VISOR_YAW), 0.0f);
  EXPECT_EQ(command(*turret, CVisorController::SND_VISOR_PITCH), 0.0f);
}

TEST_F(TurretVisorTest, WithinThePrecisionAngleTheSpeedAndTheStepAreScaledBoth)
{
  CTurret* turret = make<CTurret>("Precise.txt");
  ASSERT_NE(turret, nullptr);
  turret->update(STEP);
  // 5 degrees to go of a 10 degree precision angle: a quarter of the full step.
  turret->setTargetFromControls(0.0f, 5.0f / 90.0f);
  turret->update(STEP);
  // The factor 5 / 10 = 0.5 counts twice, for the speed and for the step: 0.5 × 0.5 = 0.25 of the
  // full 0.0314 rad, about 0.0079 rad or 0.45 degrees.
  EXPECT_NEAR(yaw(*turret), 0.25f * STEP * 0.25f * 6.2831855f, 1e-6f);
  // -9 lies outside the stick's range, so a value that resetToDefault left unwritten would show.
  float pitchStick = -9.0f, yawStick = -9.0f;
  turret->resetToDefault(&pitchStick, &yawStick);
  EXPECT_EQ(pitchStick, 0.0f);
  EXPECT_EQ(yawStick, 0.0f);
  EXPECT_EQ(turret->getVisorYawAxis().m_fTarget, 0.0f);
}

TEST_F(TurretVisorTest, AFullTurnVisorWrapsAcrossTheBackAndALimitedOneStops)
{
  CTurret* turret = make<CTurret>("FullTurn.txt");
  ASSERT_NE(turret, nullptr);
  EXPECT_TRUE(turret->isFullTurnVisor());
  turret->update(STEP);
  turret->setTargetFromControls(0.0f, -170.0f / 180.0f);
  // 170 degrees at 1.8 a step take 95 steps, so 100 are enough to arrive.
  for (int i = 0; i < 100; ++i)
    turret->update(STEP);
  ASSERT_NEAR(yaw(*turret), -170.0f * DEG, 1e-4f);
  // To +170 the short way: through the back, never through the front.
  turret->setTargetFromControls(0.0f, 170.0f / 180.0f);
  // Through the back it is 20 degrees, which take 12 steps of 1.8. Through the front it would be
  // 340, and the magnitude of the yaw would fall below 170 on the way.
  for (int i = 0; i < 12; ++i)
  {
    turret->update(STEP);
    EXPECT_GE(std::fabs(yaw(*turret)), 170.0f * DEG - 1e-4f) << i;
    EXPECT_LE(std::fabs(yaw(*turret)), 3.1415927f + 1e-5f) << i;
  }
  EXPECT_NEAR(yaw(*turret), 170.0f * DEG, 1e-4f);
  turret->setTargetFromControls(1.0f, 1.0f);
  EXPECT_FLOAT_EQ(turret->getVisorYawAxis().m_fTarget, 3.1415927f) << "stick 1 is 180 degrees";
  EXPECT_FLOAT_EQ(turret->getVisorPitchAxis().m_fTarget, 40.0f * DEG);

  CTurret* limited = make<CTurret>("Turret.txt");
  ASSERT_NE(limited, nullptr);
  EXPECT_FALSE(limited->isFullTurnVisor());
  // 3 × 90 = 270 degrees, which would be -90 if it were wrapped; a limited visor clamps it to 90
  // instead.
  limited->setTargetFromControls(0.0f, 3.0f);
  EXPECT_FLOAT_EQ(limited->getVisorYawAxis().m_fTarget, 90.0f * DEG) << "clamped to the limits";
}

TEST_F(TurretVisorTest, AGunnerTakingControlFindsTheSticksAtTheVisorsDirection)
{
  CTurret* turret = nullptr;
  auto* controller = manned(turret);
  ASSERT_NE(controller, nullptr);
  turret->update(STEP);
  // Turned to 30 degrees while nobody holds the sticks.
  turret->setTargetFromControls(0.0f, 30.0f / 90.0f);
  for (int i = 0; i < 30; ++i)
    turret->update(STEP);
  ASSERT_NEAR(yaw(*turret), 30.0f * DEG, 1e-4f);
  // Left at -1 this stick would call for -90 degrees. The first update after the takeover has to
  // replace it with 30 / 90 = 1/3.
  axis("TC_VISOR_YAW", -1.0);
  gunnerOf(controller)->setHumanControlled(true);
  turret->update(STEP);
  EXPECT_NEAR(stick("TC_VISOR_YAW"), 1.0 / 3.0, 1e-5);
  EXPECT_NEAR(stick("TC_VISOR_PITCH"), 0.0, 1e-6);
  // The tolerance of 0.04 rad leaves room for a single step of 0.0314.
  EXPECT_NEAR(yaw(*turret), 30.0f * DEG, 0.04f) << "no jump to the stick's old place";
}

TEST_F(TurretVisorTest, AnUnconsciousGunnersStickDoesNothingWhileTheVisorGoesOnToItsTarget)
{
  CTurret* turret = nullptr;
  auto* controller = manned(turret, "Turret.txt", "Character.txt");
  ASSERT_NE(controller, nullptr);
  auto* gunner = dynamic_cast<CBotCharacter*>(gunnerOf(controller));
  ASSERT_NE(gunner, nullptr);
  // The physiology runs in a figure with a head.
  ASSERT_TRUE(gunner->attachChild(make<CBotHead>("Head.txt"), 0));
  gunner->setHumanControlled(true);
  turret->update(STEP);
  axis("TC_VISOR_YAW", 1.0);
  turret->update(STEP);
  ASSERT_GT(yaw(*turret), 0.0f) << "a conscious gunner turns it";
  gunner->lossOfConsciousness(100.0, 100.0);
  // Runs for at most 2000 steps, or 40 s. The loop updates just the gunner, so the turret gets its
  // next update after the stick has been reversed.
  for (int i = 0; i < 2000 && gunner->getLossOfConsciousness() < 1.0; ++i)
    gunner->update(STEP);
  ASSERT_GE(gunner->getLossOfConsciousness(), 1.0);
  axis("TC_VISOR_YAW", -1.0);
  // The visor is still short of 90 degrees here, so its next step tells the two cases apart: the
  // yaw grows if the old target holds and shrinks if the stick at -1 is obeyed.
  const float before = yaw(*turret);
  turret->update(STEP);
  EXPECT_GT(yaw(*turret), before) << "on to the last target";
  // Less than 90 degrees remain, which is under 50 steps.
  for (int i = 0; i < 60; ++i)
    turret->update(STEP);
  EXPECT_NEAR(yaw(*turret), 90.0f * DEG, 1e-4f);
}

TEST_F(TurretVisorTest, AGunnerAimingTakesTheVisorBackToItsDefaultWhenTheTurretSaysSo)
{
  CTurret* turret = nullptr;
  auto* controller = manned(turret, "AimFree.txt");
  ASSERT_NE(controller, nullptr);
  CBot* gunner = gunnerOf(controller);
  gunner->setHumanControlled(true);
  turret->update(STEP);
  axis("TC_VISOR_YAW", 1.0);
  for (int i = 0; i < 10; ++i)
    turret->update(STEP);
  const float turned = yaw(*turret);
  // Ten steps of 1.8 degrees make 18 degrees, about 0.31 rad.
  ASSERT_GT(turned, 0.2f);
  ASSERT_TRUE(turret->isVisorActive());
  gunner->setAiming(true);
  ASSERT_TRUE(turret->isAimingAllowed());
  // Aiming makes the visor inactive at once, before an update; the update that follows moves it
  // and writes the stick.
  EXPECT_FALSE(turret->isVisorActive());
  turret->update(STEP);
  EXPECT_LT(yaw(*turret), turned) << "back towards the default";
  EXPECT_NEAR(stick("TC_VISOR_YAW"), 0.0, 1e-6) << "the stick at the default";
  gunner->setAiming(false);
  EXPECT_TRUE(turret->isVisorActive());
}

TEST_F(TurretVisorTest, TheResetControlSendsTheVisorAndTheSticksToTheDefault)
{
  CTurret* turret = nullptr;
  auto* controller = manned(turret);
  ASSERT_NE(controller, nullptr);
  gunnerOf(controller)->setHumanControlled(true);
  turret->update(STEP);
  axis("TC_VISOR_YAW", 1.0);
  axis("TC_VISOR_PITCH", 1.0);
  for (int i = 0; i < 10; ++i)
    turret->update(STEP);
  const float turned = yaw(*turret);
  ASSERT_GT(turned, 0.2f);
  // The control is already released when the turret is next updated, so the reset has to work from
  // a press made within the closed input step.
  tap("TC_VISOR_RESET");
  turret->update(STEP);
  // The sticks have to return along with the target: left at 1 they would send the visor back to
  // its limits.
  EXPECT_NEAR(stick("TC_VISOR_YAW"), 0.0, 1e-6);
  EXPECT_NEAR(stick("TC_VISOR_PITCH"), 0.0, 1e-6);
  EXPECT_EQ(turret->getVisorYawAxis().m_fTarget, 0.0f);
  // One step covers 1.8 of the 18 degrees, so the visor is on its way back and not yet at the
  // default.
  EXPECT_LT(yaw(*turret), turned);
}
