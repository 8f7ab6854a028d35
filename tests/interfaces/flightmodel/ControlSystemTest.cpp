// The control system through the aeroplane: the stick's travel, flaps and their detents, air
// brakes, trimmers, the adjustable stabiliser, stick forces and the control links.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/Pilot.h"

#include <string>
#include <vector>

using namespace flighttest;

namespace
{
// Flies whole aeroplanes and checks their control systems from outside: pilot commands or direct
// control values go in, the simulation is stepped, and stick, flap, trimmer, stabiliser and link
// states are read back. Most tests call flying(), which points the fixture's one pilot at a new
// aeroplane, and then run(), which steps pilot and aeroplane together. The expected numbers are
// rates multiplied by time, so a changed step length or type file shows up as a wrong position.
// The link tests skip the stepping and apply damage straight to the control system, then read
// surface status, deflection and life.
class ControlSystemTest : public FlightFixture
{
protected:
  // A type placed level at 1000 m and 100 m/s with a pilot at the controls.
  std::unique_ptr<CAeroplane> flying(const char* className)
  {
    auto plane = make(className);
    placeLevel(*plane, 1000.0, 100.0);
    // The pilot receives a bare pointer while the caller owns the aeroplane, so the returned
    // pointer has to stay alive for as long as the pilot is used. A second call in the same test
    // hands the same pilot over to the new type.
    m_Pilot.setAeroplane(plane.get());
    return plane;
  }
  // Steps the pilot and the aeroplane for t seconds in 0.02 s steps.
  void run(CAeroplane& plane, double t)
  {
    // The added 0.5 rounds to the nearest whole step. Times arrive as differences such as 0.24 -
    // 0.1, which may fall just under 0.14; plain truncation could then run 6 steps instead of 7.
    for (int i = 0; i < int(t / 0.02 + 0.5); ++i)
    {
      // The pilot goes first so that a new signal acts within the same step: the stick test
      // expects 0.1 of travel after a single 0.02 s step.
      m_Pilot.simulation(0.02);
      // A failed ASSERT returns from run() alone; the calling test carries on with its own checks.
      ASSERT_EQ(plane.simulate(0.02), RESULT_OK);
    }
  }

  CPilot m_Pilot;
};

TEST(ControlSurfaceNamesTest, TheNineSurfacesAreNamedInOrder)
{
  const std::vector<std::string> expected = {"ElevatorL", "ElevatorR", "AileronL",  "AileronR",  "Rudder",
                                             "FlapL",     "FlapR",     "AirBrakes", "Stabilizer"};
  // This stops the test before the loop, because a larger count would index past the nine expected
  // names.
  ASSERT_EQ(CONTROL_SURFACES_COUNT, 9);
  for (int i = 0; i < CONTROL_SURFACES_COUNT; ++i)
    EXPECT_EQ(CControlSystem::sControlSurfaceNames[i], expected[std::size_t(i)]) << i;
}

TEST_F(ControlSystemTest, TheStickFollowsThePilotAtTheTypesRate)
{
  // The fighter's stick crosses its full travel (2) in 0.4 s: 5 per second.
  auto plane = flying("fighter_a");
  CControlSystem* controls = plane->getPointerToControlSystem();
  m_Pilot.setPitchSignal(1.0);
  m_Pilot.setRollSignal(-0.2);
  m_Pilot.setYawSignal(0.3);
  struct SCase
  {
    double m_dTime, m_dPitch, m_dRoll, m_dYaw, m_dPitchSpeed;
  };
  // At 5 per second a step moves each axis by 0.1. Roll reaches -0.2 after two steps and yaw 0.3
  // after three, while pitch needs 0.2 s to reach 1.0. At 0.1 s it is halfway and still moving at
  // 5; at 0.24 s it has arrived, so its speed is 0.
  const std::vector<SCase> cases = {{0.02, 0.1, -0.1, 0.1, 5.0}, {0.1, 0.5, -0.2, 0.3, 5.0}, {0.24, 1.0, -0.2, 0.3, 0.0}};
  double time = 0.0;
  for (const SCase& c : cases)
  {
    // The case times count from the start of one continuous flight, so each pass flies only the
    // difference: 1, 4 and 7 steps.
    run(*plane, c.m_dTime - time);
    time = c.m_dTime;
    EXPECT_NEAR(controls->getStickPitchPosition(), c.m_dPitch, 1e-9) << c.m_dTime;
    EXPECT_NEAR(controls->getStickRollPosition(), c.m_dRoll, 1e-9) << c.m_dTime;
    EXPECT_NEAR(controls->getPedalsPosition(), c.m_dYaw, 1e-9) << c.m_dTime;
    EXPECT_NEAR(controls->getStickPitchSpeed(), c.m_dPitchSpeed, 1e-6) << c.m_dTime;
    EXPECT_NEAR(plane->getControl(CONTROL_ELEVATOR), c.m_dPitch, 1e-9) << c.m_dTime;
  }
  controls->setMode(CONTROL_MODE_DIRECT);
  EXPECT_EQ(controls->getMode(), CONTROL_MODE_DIRECT);
  m_Pilot.setPitchSignal(-1.0);
  run(*plane, 0.02);
  // One step takes the stick from 1.0 to -1.0. At the limited rate it would have moved by 0.1 and
  // stood at 0.9.
  EXPECT_EQ(controls->getStickPitchPosition(), -1.0);
  // A mode number that is not known selects the rate-limited mode; it does not keep the direct
  // mode set just before.
  controls->setMode(7);
  EXPECT_EQ(controls->getMode(), CONTROL_MODE_RATE_LIMITED);
}

TEST_F(ControlSystemTest, FlapsRunWhileHeldAndStopAtTheNextDetent)
{
  // The fighter's detents 0, 15, 30, 50 degrees; 3 s from 0 to 50: 50/3 degrees per second.
  auto plane = flying("fighter_a");
  CControlSystem* controls = plane->getPointerToControlSystem();
  ASSERT_TRUE(controls->isFlaps());
  const double deg = g_DegToRad;
  EXPECT_EQ(m_Pilot.flapsDnCommand(true), RESULT_OK);
  EXPECT_EQ(controls->getFlapsCommand(), 1);
  // 0.6 s at 50/3 degrees per second gives 10 degrees, deliberately between the detents at 0 and
  // 15, so that the release below has a detent still to reach.
  run(*plane, 0.6);
  EXPECT_NEAR(controls->getFlapsAngle() / deg, 10.0, 1e-6);
  m_Pilot.flapsDnCommand(false);
  m_Pilot.flapsUpCommand(false);
  // The position command is an index into the detents: 1 stands for 15 degrees. The run command
  // stays at 1 after the release until that detent is reached.
  EXPECT_EQ(controls->getFlapsPositionCommand(), 1);
  EXPECT_EQ(controls->getFlapsCommand(), 1);
  // The remaining 5 degrees need 0.3 s. The rest of the second shows that the flaps stay at the
  // detent and that the command drops back to 0.
  run(*plane, 1.0);
  EXPECT_NEAR(controls->getFlapsAngle() / deg, 15.0, 1e-6);
  EXPECT_EQ(controls->getFlapsCommand(), 0);
  // The position is a share of full travel, 15 / 50 = 0.3, whereas the aeroplane's flap control
  // carries the angle in radians.
  EXPECT_NEAR(controls->getFlapsPosition(), 0.3, 1e-9);
  EXPECT_NEAR(plane->getControl(CONTROL_FLAPS), 15.0 * deg, 1e-9);
  m_Pilot.flapsDnCommand(true);
  // From 15 to 50 degrees takes 2.1 s. With the button held the flaps run through the 30 degree
  // detent and stop at the last one, index 3.
  run(*plane, 3.0);
  EXPECT_NEAR(controls->getFlapsAngle() / deg, 50.0, 1e-6);
  EXPECT_EQ(controls->getFlapsPositionCommand(), 3);
  m_Pilot.flapsDnCommand(false);
  m_Pilot.flapsUpCommand(true);
  EXPECT_EQ(controls->getFlapsCommand(), -1);
  // 0.3 s of running up brings the flaps to 45 degrees. On release they go on to the next detent
  // in the direction of travel, 30 degrees at index 2, although 50 is nearer.
  run(*plane, 0.3);
  m_Pilot.flapsUpCommand(false);
  EXPECT_EQ(controls->getFlapsPositionCommand(), 2);
  run(*plane, 2.0);
  EXPECT_NEAR(controls->getFlapsAngle() / deg, 30.0, 1e-6);
}

TEST_F(ControlSystemTest, AirBrakesRunOutInTheirTimeAndAddDrag)
{
  auto fighter = flying("fighter_a");
  EXPECT_FALSE(fighter->getControlSystem().isAirBrakes());
  // On a type without air brakes the switch is answered with RESULT_NOTHING_TO_DO, which callers
  // can tell apart from an error.
  EXPECT_EQ(m_Pilot.switchAirBrakesCommand(), RESULT_NOTHING_TO_DO);

  auto twin = flying("twin_a");
  CControlSystem* controls = twin->getPointerToControlSystem();
  ASSERT_TRUE(controls->isAirBrakes());
  CVector3D before;
  twin->getVectorTAS_wcs(before);
  EXPECT_EQ(m_Pilot.switchAirBrakesCommand(), RESULT_OK);
  EXPECT_TRUE(controls->getAirBrakesCommand());
  run(*twin, 0.76);
  EXPECT_NEAR(controls->getAirBrakesPosition(), 0.76 / 1.5, 1e-9);
  // With the 0.76 s before, this makes 1.76 s, more than the 1.5 s of full travel. The position is
  // held at its end, which is why an exact 1.0 can be expected.
  run(*twin, 1.0);
  EXPECT_EQ(controls->getAirBrakesPosition(), 1.0);
  // Out, they slow the trimmed aircraft.
  EXPECT_LT(speed(*twin), 99.0);
  // The same command switches both ways, so a second call brings the brakes in again; 1.52 s just
  // covers the 1.5 s of travel.
  m_Pilot.switchAirBrakesCommand();
  run(*twin, 1.52);
  EXPECT_EQ(controls->getAirBrakesPosition(), 0.0);
}

TEST_F(ControlSystemTest, ButtonTrimmersRunAndResetAndAxisTrimmersFollowTheirAxis)
{
  // The fighter's trimmers are buttons crossing −1..1 in 1.5 s.
  auto plane = flying("fighter_a");
  CControlSystem* controls = plane->getPointerToControlSystem();
  EXPECT_FALSE(controls->isTrimmerAsAxis(CHANNEL_PITCH));
  EXPECT_EQ(controls->getTrimmerMovementTime(), 1.5);
  controls->setTrimmerPosition(CHANNEL_PITCH, 0.0);
  m_Pilot.setYawTrimmerCommand(1);
  // Only the sign of a button command counts: -5 gives -0.4 in 0.3 s, the same rate as the 1 given
  // to yaw. That rate is 2 / 1.5 per second, and 0.3 × 2 / 1.5 = 0.4.
  m_Pilot.setRollTrimmerCommand(-5);
  run(*plane, 0.3);
  m_Pilot.setYawTrimmerCommand(0);
  m_Pilot.setRollTrimmerCommand(0);
  EXPECT_NEAR(controls->getTrimmerNormalizedPosition(CHANNEL_YAW), 0.4, 1e-9);
  EXPECT_NEAR(controls->getTrimmerNormalizedPosition(CHANNEL_ROLL), -0.4, 1e-9);
  EXPECT_NEAR(plane->getControl(CONTROL_RUDDER_TRIM), 0.4, 1e-9);
  EXPECT_TRUE(controls->isTrimmerResetCommand(CHANNEL_YAW));
  EXPECT_FALSE(controls->isTrimmerResetCommand(CHANNEL_PITCH));
  // A button trimmer takes no axis.
  m_Pilot.setYawTrimmerSignal(-1.0);
  EXPECT_NEAR(controls->getTrimmerNormalizedPosition(CHANNEL_YAW), 0.4, 1e-9);
  // One call starts a reset that goes on over the following steps at the trimmers' normal rate.
  m_Pilot.trimmersResetCommand();
  run(*plane, 0.16);
  EXPECT_NEAR(controls->getTrimmerNormalizedPosition(CHANNEL_YAW), 0.4 - 0.16 * 2.0 / 1.5, 1e-9);
  // After 0.16 s about 0.187 is left, and 0.2 s could cover 0.267. The trimmers must stop at
  // exactly 0 without swinging past it, yaw coming from above and roll from below.
  run(*plane, 0.2);
  EXPECT_EQ(controls->getTrimmerNormalizedPosition(CHANNEL_YAW), 0.0);
  EXPECT_EQ(controls->getTrimmerNormalizedPosition(CHANNEL_ROLL), 0.0);

  // The biplane's trimmers are set by an axis, at once; a command then asks for the axis anew.
  auto biplane = flying("biplane_a");
  CControlSystem* axes = biplane->getPointerToControlSystem();
  EXPECT_TRUE(axes->isTrimmerAsAxis(CHANNEL_PITCH));
  EXPECT_FALSE(axes->isTrimmerAsAxis(3));
  // No step is run before the check: an axis signal sets this trimmer directly.
  m_Pilot.setPitchTrimmerSignal(0.25);
  EXPECT_EQ(axes->getTrimmerNormalizedPosition(CHANNEL_PITCH), 0.25);
  EXPECT_FALSE(axes->isTrimmerResetCommand(CHANNEL_PITCH));
  m_Pilot.setPitchTrimmerCommand(1);
  // A single step of the command carries an axis trimmer from 0.25 all the way to 1.0, where a
  // button trimmer would move by about 0.027. The physical axis then disagrees with the trimmer,
  // and the reset flag stays up until a signal comes in.
  run(*biplane, 0.02);
  m_Pilot.setPitchTrimmerCommand(0);
  EXPECT_EQ(axes->getTrimmerNormalizedPosition(CHANNEL_PITCH), 1.0);
  EXPECT_TRUE(axes->isTrimmerResetCommand(CHANNEL_PITCH));
  m_Pilot.setPitchTrimmerSignal(axes->getTrimmerNormalizedPosition(CHANNEL_PITCH));
  EXPECT_FALSE(axes->isTrimmerResetCommand(CHANNEL_PITCH));
}

TEST_F(ControlSystemTest, TheStabiliserRunsBetweenItsEndsAndTrimsThePitch)
{
  // The twin's stabiliser: ±4 degrees, default 1 degree (0.25), 8 s across the range (0.25 per s).
  auto plane = flying("twin_a");
  CControlSystem* controls = plane->getPointerToControlSystem();
  ASSERT_TRUE(controls->isStabilizerAdjustable());
  EXPECT_EQ(controls->getAdjustableStabilizerDefaultPosition(), 0.25);
  EXPECT_EQ(controls->getAdjustableStabilizerPosition(), 0.25);
  EXPECT_NEAR(controls->getStabilizerAngle(), 1.0 * g_DegToRad, 1e-12);
  m_Pilot.setAdjustableStabilizerCommand(1);
  run(*plane, 1.0);
  m_Pilot.setAdjustableStabilizerCommand(0);
  EXPECT_NEAR(controls->getAdjustableStabilizerControl(), 0.5, 1e-9);
  EXPECT_NEAR(controls->getAdjustableStabilizerPosition(), 0.5, 1e-9);
  // A signal sets a target, not the position. From 0.5 the stabiliser moves at 0.25 per second, so
  // it passes 0.0 after 2 s and reaches -0.5 after 4 s.
  m_Pilot.setAdjustableStabilizerSignal(-0.5);
  run(*plane, 2.0);
  EXPECT_NEAR(controls->getAdjustableStabilizerPosition(), 0.0, 1e-9);
  run(*plane, 2.0);
  EXPECT_NEAR(controls->getAdjustableStabilizerPosition(), -0.5, 1e-9);
  // Nose-down stabiliser trim pitches the nose down.
  EXPECT_LT(plane->getDynamicBody().getRotationSpeed_ocs().z, 0.0);

  auto fighter = flying("fighter_a");
  EXPECT_FALSE(fighter->getControlSystem().isStabilizerAdjustable());
  EXPECT_EQ(fighter->getControlSystem().getAdjustableStabilizerDefaultPosition(), 0.0);
}

TEST_F(ControlSystemTest, StickForcesGrowWithDynamicPressureAndDeflection)
{
  auto plane = make("fighter_a");
  const double at[3] = {0.0, 1.6, 0.0};
  ASSERT_EQ(plane->setOnTheGround(at, 0.0, 12.0 * g_DegToRad, 0), RESULT_OK);
  // The elevator is held half deflected so that the missing force at rest is due to the lack of
  // airflow and not to a centred stick.
  plane->setControl(CONTROL_ELEVATOR, 0.5);
  fly(*plane, 0.1);
  double force = 0.0, stiffness = 0.0;
  SFFBShake shake;
  plane->getControlSystem().getStickPitchFFB(force, stiffness, shake);
  // At rest: the centring spring alone, no force, no shake.
  EXPECT_NEAR(force, 0.0, 1e-3);
  EXPECT_NEAR(stiffness, CControlSystem::REST_STIFFNESS, 1e-3);
  EXPECT_EQ(shake.m_dAmplitude, 0.0);
  EXPECT_EQ(shake.m_dFrequency, 0.0);

  const double top = plane->getData().m_Performance[0];
  placeLevel(*plane, 1000.0, 0.8 * top);
  plane->setControl(CONTROL_ELEVATOR, 0.3);
  plane->setControl(CONTROL_ELEVATOR_TRIM, 0.0);
  fly(*plane, 0.04);
  plane->getControlSystem().getStickPitchFFB(force, stiffness, shake);
  // The loads of the step before.
  EXPECT_NEAR(force, plane->m_dPitchForce, 0.01);
  EXPECT_GT(force, 0.05);
  EXPECT_GT(stiffness, 0.4);
  // The same variables are filled again, so the shake checked below is the one reported for roll.
  plane->getControlSystem().getStickRollFFB(force, stiffness, shake);
  EXPECT_NEAR(force, plane->m_dRollForce, 0.01);
  EXPECT_NEAR(shake.m_dAmplitude, CControlSystem::SHAKE_AMPLITUDE * plane->getAerodynamicShake(), 0.02);
}

TEST_F(ControlSystemTest, CutLinksTakeTheirSurfaceAndRepairGivesItBack)
{
  auto plane = flying("fighter_a");
  CControlSystem* controls = plane->getPointerToControlSystem();
  using SLink = CControlSystem::SControlLinkSpecification;
  // Two lines of one group to the left elevator, one to the right; a rudder link.
  const auto link = [](int surface, int item, int group, int line)
  {
    SLink spec;
    spec.m_sConvexName = "Fuse_Ctl_5";
    spec.m_iItem = item, spec.m_iControlSurface = surface, spec.m_iGroupID = group, spec.m_iLineID = line;
    return spec;
  };
  EXPECT_EQ(controls->addDamageableLink(link(CONTROL_SURFACE_ELEVATOR_LEFT, 1, 0, 0)), RESULT_OK);
  EXPECT_EQ(controls->addDamageableLink(link(CONTROL_SURFACE_ELEVATOR_LEFT, 16, 0, 1)), RESULT_OK);
  EXPECT_EQ(controls->addDamageableLink(link(CONTROL_SURFACE_ELEVATOR_RIGHT, 1, 0, 0)), RESULT_OK);
  EXPECT_EQ(controls->addDamageableLink(link(CONTROL_SURFACE_RUDDER, 16, 3, 0)), RESULT_OK);
  // Each entry breaks one limit: surfaces run from 0 to 8, items from 0 to 27, and neither group
  // nor line may be negative. The count of 4 afterwards shows that refused links are not stored.
  const std::vector<SLink> refused = {link(9, 1, 0, 0), link(-1, 1, 0, 0), link(0, 28, 0, 0), link(0, -1, 0, 0),
                                      link(0, 1, -1, 0), link(0, 1, 0, -1)};
  for (const SLink& bad : refused)
    EXPECT_EQ(controls->addDamageableLink(bad), RESULT_OUT_OF_RANGE);
  EXPECT_EQ(controls->getLinksCount(), 4);

  plane->setControl(CONTROL_ELEVATOR, 0.5);
  // The trim is cleared because it would otherwise add to the 0.5 expected as the deflection.
  plane->setControl(CONTROL_ELEVATOR_TRIM, 0.0);
  EXPECT_EQ(controls->getElevatorDeflection(), 0.5);
  controls->damageLinks(1, 0, 1.0);
  // The left elevator keeps its second line; the right one lost its only line.
  EXPECT_EQ(controls->getControlSurfaceStatus(CONTROL_SURFACE_ELEVATOR_LEFT), 1.0);
  EXPECT_EQ(controls->getControlSurfaceStatus(CONTROL_SURFACE_ELEVATOR_RIGHT), 0.0);
  // The elevator's effect is the mean of its halves: one at 0.5 and one lost give 0.25.
  EXPECT_EQ(controls->getElevatorDeflection(), 0.25);
  EXPECT_TRUE(controls->isNeedToRepair());
  controls->damageLinks(16, 0, 0.4);
  EXPECT_EQ(controls->getControlSurfaceStatus(CONTROL_SURFACE_RUDDER), 1.0);
  // The rudder link belongs to group 3 and is still cut by this call, so the second argument does
  // not select a link's group. The earlier 0.4 had left the rudder working.
  controls->damageLinks(16, 0, 0.7);
  EXPECT_EQ(controls->getControlSurfaceStatus(CONTROL_SURFACE_ELEVATOR_LEFT), 0.0);
  EXPECT_EQ(controls->getControlSurfaceStatus(CONTROL_SURFACE_RUDDER), 0.0);
  EXPECT_EQ(controls->getElevatorDeflection(), 0.0);
  EXPECT_EQ(controls->getRudderDeflection(), 0.0);
  EXPECT_EQ(controls->getControlSurfaceStatus(CONTROL_SURFACE_AILERON_LEFT), 1.0);
  // A surface number out of range answers 0.0, the same as a lost surface.
  EXPECT_EQ(controls->getControlSurfaceStatus(9), 0.0);
  // Even a partial repair restores the cut links in full: life is 0.5, yet the elevator follows
  // its whole 0.5 again.
  controls->repair(0.5);
  EXPECT_EQ(controls->getLife(), 0.5);
  EXPECT_EQ(controls->getElevatorDeflection(), 0.5);
  controls->repair(1.0);
  EXPECT_FALSE(controls->isNeedToRepair());
}
TEST_F(ControlSystemTest, AHitOnANamedPartTakesTheLinksThroughItsConvex)
{
  auto plane = flying("fighter_a");
  CControlSystem* controls = plane->getPointerToControlSystem();
  CControlSystem::SControlLinkSpecification spec;
  spec.m_sConvexName = "Fuse_Ctl_5";
  spec.m_iItem = 1;
  spec.m_iControlSurface = CONTROL_SURFACE_RUDDER;
  ASSERT_EQ(controls->addDamageableLink(spec), RESULT_OK);
  SUnitPart part;
  part.m_ConvexName.setName("Fuse_Ctl_6");
  SDirectHitToArmored bullet;
  bullet.m_bArmored = true;
  bullet.m_dArmoredDamage = 200.0;
  EXPECT_EQ(controls->directHit(part, bullet), RESULT_NOTHING_TO_DO);
  EXPECT_EQ(controls->getLife(), 1.0);
  // Only the convex name has changed since the hit that did nothing, so it is the name that ties a
  // hit to a link.
  part.m_ConvexName.setName("Fuse_Ctl_5");
  EXPECT_EQ(controls->directHit(part, bullet), RESULT_OK);
  EXPECT_EQ(controls->getLife(), 1.0 - 200.0 / CControlSystem::SYSTEM_STRENGTH);
  // Blast and every fragment through the protection.
  SExplosionHitToArmored explosion;
  explosion.m_iFragmentHits = 2;
  explosion.m_dBlastDamageProtected = 40.0;
  explosion.m_dFragmentDamageProtected = 80.0;
  EXPECT_EQ(controls->explosionHit(part, explosion), RESULT_OK);
  // The explosion does 40 + 2 × 80 = 200, as much as the bullet did, and the two together use up
  // the whole life.
  EXPECT_EQ(controls->getLife(), 0.0);
  EXPECT_EQ(controls->getControlSurfaceStatus(CONTROL_SURFACE_RUDDER), 0.0);
}
} // namespace
