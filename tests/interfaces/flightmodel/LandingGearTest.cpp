// The landing gear through the aeroplane: retraction between its locks, the ground's refusal,
// brakes, wheels in contact, the centre-line wheel, damage and repair.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/Pilot.h"

#include <vector>

using namespace flighttest;

namespace
{
// Drives the landing gear through a pilot's commands and reads the result from the gear, its posts
// and wheels, and the motion of the aircraft. parked sets a type on the ground and gives it to the
// shared pilot; run then steps pilot and aircraft together, while the fixture's fly is used where
// the command alone is enough. The pilot has to be given each new aircraft before commanding it,
// and that aircraft must stay alive while run is in use.
class LandingGearTest : public FlightFixture
{
protected:
  // A type at rest at its table attitude on the flat world, engine off.
  std::unique_ptr<CAeroplane> parked(const char* className, int mode = 0)
  {
    auto plane = make(className);
    const SAeroplaneData& data = plane->getData();
    const double at[3] = {0.0, data.m_dRestHeight, 0.0};
    // EXPECT is used because an ASSERT can't stand in a function that returns a value; the
    // aircraft is returned even if placing it failed.
    EXPECT_EQ(plane->setOnTheGround(at, 0.0, data.m_dRestPitch, mode), RESULT_OK);
    m_Pilot.setAeroplane(plane.get());
    return plane;
  }
  void run(CAeroplane& plane, double t)
  {
    // The small margin absorbs the rounding of the summed steps, so that no extra step is taken;
    // run with 0.004 makes exactly one.
    for (double time = 0.0; time < t - 1e-9; time += 0.004)
    {
      // The pilot goes first, so that its signals can act on the aircraft in the same step.
      m_Pilot.simulation(0.004);
      ASSERT_EQ(plane.simulate(0.004), RESULT_OK);
    }
  }

  CPilot m_Pilot;
};

TEST_F(LandingGearTest, RetractionTakesTheTypesTimeBetweenTheLocks)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 1000.0, 100.0);
  m_Pilot.setAeroplane(plane.get());
  CLandingGear* gear = plane->getPointerToLandingGear();
  ASSERT_NE(gear, nullptr);
  EXPECT_TRUE(gear->isRetractionGear());
  EXPECT_TRUE(gear->isGearUpLocked());
  EXPECT_FALSE(gear->getGearDnCommand());
  EXPECT_EQ(m_Pilot.gearDnCommand(), RESULT_OK);
  EXPECT_TRUE(gear->getGearDnCommand());
  EXPECT_EQ(gear->getGearControl(), 1.0);
  // The fighter's gear takes 7 s.
  struct SCase
  {
    double m_dTime, m_dPosition;
    bool m_bUpLocked, m_bDnLocked;
  };
  // Position is time / 7, so 1.4 s gives 0.2. Both locks are open anywhere in between, even at 6.9
  // s, and the down lock closes only at full travel.
  const std::vector<SCase> down = {{1.4, 0.2, false, false}, {3.5, 0.5, false, false}, {6.9, 6.9 / 7.0, false, false},
                                   {7.0, 1.0, false, true}, {8.0, 1.0, false, true}};
  double time = 0.0;
  for (const SCase& c : down)
  {
    // The table holds times since the command, so only the difference from the previous row is
    // flown.
    fly(*plane, c.m_dTime - time);
    time = c.m_dTime;
    EXPECT_NEAR(gear->getGearPosition(), c.m_dPosition, 1e-6) << c.m_dTime;
    EXPECT_EQ(gear->isGearUpLocked(), c.m_bUpLocked) << c.m_dTime;
    EXPECT_EQ(gear->isGearDnLocked(), c.m_bDnLocked) << c.m_dTime;
    EXPECT_NEAR(gear->getPointerToGearPost(0)->getRetractionPhase(), c.m_dPosition, 1e-6) << c.m_dTime;
  }
  EXPECT_EQ(plane->getControl(CONTROL_GEAR), 1.0);
  EXPECT_EQ(m_Pilot.switchGearCommand(), RESULT_OK);
  EXPECT_FALSE(gear->getGearDnCommand());
  // The gear has been fully down since 7 s, so the way back takes the whole 7 s again.
  fly(*plane, 7.0);
  EXPECT_TRUE(gear->isGearUpLocked());
  EXPECT_EQ(gear->getGearControl(), 0.0);
}

TEST_F(LandingGearTest, OnTheGroundTheGearStaysDown)
{
  auto plane = parked("fighter_a");
  CLandingGear* gear = plane->getPointerToLandingGear();
  EXPECT_TRUE(gear->isWeightOnWheels());
  EXPECT_EQ(m_Pilot.gearUpCommand(), CLandingGear::GEAR_UP_REFUSED);
  // With the gear down, switching means raising it, so it meets the same refusal, and the down
  // command stays as it was.
  EXPECT_EQ(m_Pilot.switchGearCommand(), CLandingGear::GEAR_UP_REFUSED);
  EXPECT_TRUE(gear->getGearDnCommand());
  run(*plane, 1.0);
  EXPECT_EQ(gear->getGearPosition(), 1.0);
  EXPECT_TRUE(gear->isGearDnLocked());
  EXPECT_LT(std::abs(plane->getDynamicBody().getVerticalSpeed()), 0.05);
}

TEST_F(LandingGearTest, FixedGearAndNoGearAnswerNothingToDo)
{
  auto biplane = parked("biplane_a");
  CLandingGear* gear = biplane->getPointerToLandingGear();
  ASSERT_NE(gear, nullptr);
  EXPECT_FALSE(gear->isRetractionGear());
  const double position[3] = {0.0, 500.0, 0.0}, angles[3] = {}, speed[3] = {40.0, 0.0, 0.0}, rotation[3] = {};
  // Put in the air so that weight on the wheels can't be the reason: the answer below is that
  // there is nothing to do, not that raising was refused.
  ASSERT_EQ(biplane->setInTheFlight(position, angles, speed, rotation, true), RESULT_OK);
  EXPECT_EQ(gear->getGearPosition(), 1.0);
  EXPECT_EQ(m_Pilot.gearUpCommand(), RESULT_NOTHING_TO_DO);
  EXPECT_EQ(gear->getGearPosition(), 1.0);

  // A type without landing gear has a null gear pointer, yet the pilot's commands still answer and
  // leave the gear control at 0.
  auto drone = make("drone_a");
  EXPECT_EQ(drone->getPointerToLandingGear(), nullptr);
  m_Pilot.setAeroplane(drone.get());
  EXPECT_EQ(m_Pilot.gearDnCommand(), RESULT_NOTHING_TO_DO);
  EXPECT_EQ(m_Pilot.setWheelBrakesSignal(1.0), RESULT_NOTHING_TO_DO);
  EXPECT_EQ(drone->getControl(CONTROL_GEAR), 0.0);
}

TEST_F(LandingGearTest, BrakesStopATwentyMetreRollWithinTheTypesDistance)
{
  for (const char* type : {"fighter_a", "bomber_a", "twin_a"})
  {
    auto plane = parked(type);
    run(*plane, 1.0);
    CLandingGear* gear = plane->getPointerToLandingGear();
    CDynamicBody* body = plane->getPointerToDynamicBody();
    // Rolling forward at 20 m/s along the ground.
    const CVector3D forward = body->getOrientation().calcVector3D_bcsByVector3D_ocs(CVector3D(1.0, 0.0, 0.0));
    // At rest the nose points up, so the horizontal part of forward is shorter than 1. Dividing by
    // its length gives a full 20 m/s along the ground; at 12 degrees the plain product would give
    // only about 19.6.
    const CVector3D along = CVector3D(forward.x, 0.0, forward.z) * (20.0 / std::hypot(forward.x, forward.z));
    body->setSpeedX_bcs(along.x), body->setSpeedY_bcs(0.0), body->setSpeedZ_bcs(along.z);
    // The speed in the other frame is derived from the one just written, so it has to be
    // recalculated before the next step.
    body->calcSpeed_ocsBySpeed_bcs();
    const CVector3D start = body->getPosition();
    m_Pilot.setWheelBrakesSignal(1.0);
    double time = 0.0;
    // Braking is followed one step at a time to catch the stop; the 30 s limit ends the loop for
    // an aircraft that never stops.
    while (body->getSpeed_bcs().length() > 0.05 && time < 30.0)
      run(*plane, 0.004), time += 0.004;
    const CVector3D travel = body->getPosition() - start;
    const double distance = std::hypot(travel.x, travel.z);
    const double expected = plane->getData().m_LandingGear.m_dBrakingDistance;

    // The tolerance works both ways, so stopping much too short fails as well as rolling too far.
    EXPECT_NEAR(distance, expected, 0.1 * expected) << type;
    EXPECT_GT(gear->getBrakeFriction(), 0.0) << type;
    EXPECT_EQ(gear->getPointerToWheel(0)->getBrake(), 1.0) << type;
  }
}

TEST_F(LandingGearTest, ATypeWithoutBrakesRollsOn)
{
  auto plane = parked("biplane_a", 2);
  CLandingGear* gear = plane->getPointerToLandingGear();
  EXPECT_EQ(gear->getBrakeFriction(), 0.0);
  // Wheel brakes and parking brake are both applied, so the roll under power shows that neither
  // acts on a type with no brake friction.
  m_Pilot.setWheelBrakesSignal(1.0);
  m_Pilot.switchParkingBrakesCommand();
  plane->setControl(CONTROL_THROTTLE, 0.5);
  run(*plane, 3.0);
  EXPECT_EQ(gear->getPointerToWheel(0)->getBrake(), 0.0);
  EXPECT_GT(std::hypot(position(*plane).x, position(*plane).z), 1.0);
}

TEST_F(LandingGearTest, WheelsReportTheirContactAndCarryTheWeight)
{
  auto plane = parked("fighter_a");
  run(*plane, 1.0);
  CLandingGear* gear = plane->getPointerToLandingGear();
  // These are ASSERTs because the loop below indexes a list of three items by wheel number.
  ASSERT_EQ(gear->getNumWheels(), 3);
  ASSERT_EQ(gear->getNumGearPosts(), 3);
  EXPECT_EQ(gear->getNumGearItems(), 3);
  double load = 0.0;
  const std::vector<int> items = {23, 24, 27};
  for (int i = 0; i < gear->getNumWheels(); ++i)
  {
    const CWheel* wheel = gear->getPointerToWheel(i);
    EXPECT_EQ(wheel->getItem(), items[std::size_t(i)]);
    EXPECT_EQ(gear->getPointerToWheelOfItem(items[std::size_t(i)]), wheel);
    EXPECT_EQ(wheel->getPointerToGearPost(1), gear->getPointerToGearPost(i));
    EXPECT_TRUE(wheel->isInContact()) << i;
    EXPECT_LT(wheel->getGroundSpeed(), 0.05) << i;
    STerrainProperties ground;
    wheel->getTerrainProperties(ground);
    EXPECT_EQ(ground.m_iSurface, SURFACE_GROUND) << i;
    // Pressed to about half their travel at rest.
    EXPECT_NEAR(wheel->getPointerToGearPost(0)->getStockCompressionNormalized(), 0.5, 0.25) << i;
    load += wheel->getNormalForce();
  }
  // At rest the wheels together carry the whole weight, within 5 percent, so no other part of the
  // aircraft is taking a noticeable share.
  EXPECT_NEAR(load, plane->getMass() * G, 0.05 * plane->getMass() * G);
  // An index past the last wheel, or an item that has no wheel, gives null instead of failing.
  EXPECT_EQ(gear->getPointerToWheel(3), nullptr);
  EXPECT_EQ(gear->getPointerToWheelOfItem(0), nullptr);

  // No step is simulated after this, so placing the aircraft in the air must itself clear the
  // contacts left from the ground.
  placeLevel(*plane, 1000.0, 100.0);
  for (int i = 0; i < gear->getNumWheels(); ++i)
    EXPECT_FALSE(gear->getPointerToWheel(i)->isInContact()) << i;
  EXPECT_FALSE(gear->isWeightOnWheels());
}

TEST_F(LandingGearTest, TheCentreLineWheelByType)
{
  struct SCase
  {
    const char* m_szType;
    bool m_bControllable, m_bLockable;
    RESULT m_iLock;
    bool m_bLocked;
  };
  const std::vector<SCase> cases = {{"fighter_a", true, false, RESULT_NOTHING_TO_DO, false},
                                    {"bomber_a", false, true, RESULT_OK, true},
                                    {"twin_a", true, false, RESULT_NOTHING_TO_DO, false},
                                    {"biplane_a", false, false, RESULT_NOTHING_TO_DO, false}};
  for (const SCase& c : cases)
  {
    auto plane = parked(c.m_szType);
    CLandingGear* gear = plane->getPointerToLandingGear();
    EXPECT_EQ(gear->isTailWheelControllable(), c.m_bControllable) << c.m_szType;
    EXPECT_EQ(gear->isTailWheelControlled(), c.m_bControllable) << c.m_szType;
    EXPECT_EQ(gear->isTailWheelLockable(), c.m_bLockable) << c.m_szType;
    // The lock is read back without simulating a step, so the command has to take effect at once.
    // Only the bomber's wheel can be locked; the others answer that there is nothing to do and
    // stay unlocked.
    EXPECT_EQ(m_Pilot.switchTailWheelLockCommand(), c.m_iLock) << c.m_szType;
    EXPECT_EQ(gear->getTailWheelLockCommand(), c.m_bLocked) << c.m_szType;
    EXPECT_EQ(gear->isTailWheelLocked(), c.m_bLocked) << c.m_szType;
  }
}

TEST_F(LandingGearTest, ThePedalsTurnASteeredWheelWhileRolling)
{
  auto plane = parked("fighter_a", 2);
  plane->setControl(CONTROL_THROTTLE, 0.5);
  m_Pilot.setYawSignal(1.0);
  // Half power for 6 s gets the aircraft rolling; its heading must end more than 0.05 rad, about 3
  // degrees, away from zero.
  run(*plane, 6.0);
  // Right pedal: the heading turns right (yaw falls from 0 towards negative in the world's sense).
  EXPECT_GT(std::abs(plane->getDynamicBody().getOrientation().getYaw()), 0.05);
}

TEST_F(LandingGearTest, TheParkingBrakeHoldsAgainstPower)
{
  auto plane = parked("fighter_a");
  CLandingGear* gear = plane->getPointerToLandingGear();
  EXPECT_EQ(m_Pilot.switchParkingBrakesCommand(), RESULT_OK);
  EXPECT_TRUE(gear->getParkingBrakesCommand());
  plane->setControl(CONTROL_THROTTLE, 0.3);
  const double at[3] = {0.0, 1.6, 0.0};
  ASSERT_EQ(plane->setOnTheGround(at, 0.0, 12.0 * g_DegToRad, 2), RESULT_OK);
  // The command is a toggle, and placing the aircraft again has released the brake set earlier, so
  // this switches it on. The next switch then turns it off, as checked below.
  gear->switchParkingBrakesCommand();
  plane->setControl(CONTROL_THROTTLE, 0.3);
  run(*plane, 5.0);
  EXPECT_LT(std::hypot(position(*plane).x, position(*plane).z), 0.1);
  gear->switchParkingBrakesCommand();
  EXPECT_FALSE(gear->getParkingBrakesCommand());
  // The throttle is unchanged, so the movement now shows that it was the brake that held the
  // aircraft before.
  run(*plane, 5.0);
  EXPECT_GT(std::hypot(position(*plane).x, position(*plane).z), 1.0);
}

TEST_F(LandingGearTest, ABrokenPostCarriesNothingUntilRepaired)
{
  auto plane = parked("fighter_a");
  run(*plane, 1.0);
  CLandingGear* gear = plane->getPointerToLandingGear();
  EXPECT_FALSE(gear->isNeedToRepair());
  EXPECT_EQ(gear->damage(0, 0.4), RESULT_OK);
  // Only one of three posts is damaged, yet the gear's life drops by the full 0.4: it isn't an
  // average over the posts.
  EXPECT_NEAR(gear->getLife(), 0.6, 1e-12);
  EXPECT_TRUE(gear->isNeedToRepair());
  // Posts are numbered 0 to 2, so 3 is the first index refused; damage that is not a number is
  // refused as well.
  EXPECT_EQ(gear->damage(3, 0.4), RESULT_OUT_OF_RANGE);
  EXPECT_EQ(gear->damage(0, std::nan("")), RESULT_OUT_OF_RANGE);
  // Far more damage than the 0.6 left. Life stops at zero, which is why half a repair below brings
  // it to exactly 0.5.
  EXPECT_EQ(gear->damage(0, 5.0), RESULT_OK);
  EXPECT_TRUE(gear->getPointerToGearPost(0)->isBroken());
  run(*plane, 2.0);
  EXPECT_FALSE(gear->getPointerToWheel(0)->isInContact());
  EXPECT_EQ(gear->getPointerToWheel(0)->getNormalForce(), 0.0);
  // The left wing goes down.
  EXPECT_LT(plane->getDynamicBody().getOrientation().getRoll(), -2.0 * g_DegToRad);
  // Half of a 10 s repair.
  gear->repair(10.0, 5.0);
  // Each call adds elapsed / total, here 5 / 10, so two calls complete the repair.
  EXPECT_NEAR(gear->getLife(), 0.5, 1e-12);
  gear->repair(10.0, 5.0);
  EXPECT_FALSE(gear->isNeedToRepair());
  // Set on its wheels again, it stands on all three.
  const double at[3] = {0.0, 1.6, 0.0};
  // The repair restores the post but the aircraft is still leaning, so it is placed again before
  // its contact is checked.
  ASSERT_EQ(plane->setOnTheGround(at, 0.0, 12.0 * g_DegToRad, 0), RESULT_OK);
  run(*plane, 2.0);
  EXPECT_TRUE(gear->getPointerToWheel(0)->isInContact());
}
} // namespace
