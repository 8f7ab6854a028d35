// Hard contact and overload: impacts that dissipate at every step size and damage by their speed,
// landings that roll out or collapse the gear, and pulls beyond the structure's limits.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/Airframe.h"
#include "interfaces/flightmodel/LandingGear.h"

#include <algorithm>

using namespace flighttest;

namespace
{
enum EOutcome
{
  INTACT,
  GEAR_DAMAGE,
  AIRFRAME_DAMAGE,
  DESTROYED,
};

class LimitsTest : public FlightFixture
{
protected:
  struct SDrop
  {
    double m_dRebound = 0.0;
    double m_dFastestUp = 0.0;
  };

  // Drops the aircraft, gear down, at `pitch` with its lowest point a few centimetres up, at `sink`
  // m/s and at least `forward` m/s, stepping dt for t seconds; answers the highest its lowest point rose
  // off the ground after the first touch and the fastest climb.
  static SDrop drop(CAeroplane& plane, double sink, double forward, double pitch, double dt, double t)
  {
    const SAeroplaneData& data = plane.getData();
    const auto height = [pitch](const double* at, double below) { return at[0] * std::sin(pitch) + at[1] * std::cos(pitch) - below; };
    double lowest = 0.0;
    for (const SWheelData& wheel : data.m_Wheels)
      lowest = std::min(lowest, height(wheel.m_Second, wheel.m_dRadius));
    for (const SItemData& item : data.m_Items)
      lowest = std::min(lowest, height(item.m_Position, 0.0));
    const double position[3] = {0.0, 0.05 - lowest, 0.0}, angles[3] = {0.0, pitch, 0.0};
    // Placement takes no motion backwards along the own axis: a pitched drop moves forward a little.
    forward = std::max(forward, sink * std::tan(pitch) + 0.1);
    const double velocity[3] = {forward * std::cos(pitch) - sink * std::sin(pitch),
                                -sink * std::cos(pitch) - forward * std::sin(pitch), 0.0};
    const double rotation[3] = {};
    EXPECT_EQ(plane.setInTheFlight(position, angles, velocity, rotation, false), RESULT_OK);
    plane.setControl(CONTROL_GEAR, 1.0);
    SDrop out;
    bool touched = false;
    for (double time = 0.0; time < t; time += dt)
    {
      EXPECT_EQ(plane.simulate(dt), RESULT_OK);
      touched = touched || plane.getInContactTimer() >= 0.0;
      if (touched)
      {
        out.m_dRebound = std::max(out.m_dRebound, clearance(plane));
        out.m_dFastestUp = std::max(out.m_dFastestUp, plane.getDynamicBody().getVerticalSpeed());
      }
    }
    return out;
  }

  // The height of the aircraft's lowest contact point over the flat ground (below 0: in it).
  static double clearance(const CAeroplane& plane)
  {
    const CDynamicBody& body = plane.getDynamicBody();
    double lowest = HUGE_VAL;
    for (const SContactPoint& p : plane.getGroundContact().getContactPoints())
      lowest = std::min(lowest, body.calcPosition_bcsByPosition_ocs(p.m_Position_ocs).y - p.m_dRadius);
    return lowest;
  }

  static bool gearBroken(CAeroplane& plane)
  {
    CLandingGear* gear = plane.getPointerToLandingGear();
    for (int i = 0; gear && i < gear->getNumGearPosts(); ++i)
      if (gear->getPointerToGearPost(i)->isBroken())
        return true;
    return false;
  }

  static bool airframeWorn(const CAeroplane& plane)
  {
    const CAirframe& airframe = plane.getAirframe();
    for (int i = 0; i < airframe.getNumItems(); ++i)
      if (!(airframe.getPointersToItems()[i]->getData().m_uRoles & ITEM_ROLE_WHEEL) &&
          airframe.getPointersToItems()[i]->getLife() < 1.0)
        return true;
    return false;
  }

  static EOutcome outcome(CAeroplane& plane)
  {
    if (plane.isExplosion())
      return DESTROYED;
    if (airframeWorn(plane))
      return AIRFRAME_DAMAGE;
    return gearBroken(plane) ? GEAR_DAMAGE : INTACT;
  }
};

// Dropped in its three-point attitude at the four speeds the fighter's data sort into its four
// outcomes, at the free-flight and the contact step: the ground never gives back more than half a
// metre.
TEST_F(LimitsTest, FlatImpactsDamageByTheirSpeedAtBothSteps)
{
  const struct
  {
    double m_dSink;
    EOutcome m_eOutcome;
  } cases[] = {{5.0, INTACT}, {15.0, GEAR_DAMAGE}, {50.0, AIRFRAME_DAMAGE}, {150.0, DESTROYED}};
  for (const double dt : {0.02, 0.004})
    for (const auto& c : cases)
    {
      SCOPED_TRACE(testing::Message() << c.m_dSink << " m/s at " << dt << " s");
      auto plane = make("fighter_a");
      const SDrop result = drop(*plane, c.m_dSink, 0.0, plane->getData().m_dRestPitch, dt, 2.0);
      EXPECT_LE(result.m_dRebound, 0.5);
      EXPECT_LT(result.m_dFastestUp, c.m_dSink);
      EXPECT_EQ(outcome(*plane), c.m_eOutcome);
    }
}

// Every shipped type, at any speed and step, stays down; the fastest drop destroys each.
TEST_F(LimitsTest, NoTypeReboundsFromAnyImpact)
{
  for (const char* type : {"fighter_a", "bomber_a", "twin_a", "biplane_a", "drone_a"})
    for (const double dt : {0.02, 0.004})
      for (const double sink : {5.0, 50.0, 200.0, 350.0})
      {
        SCOPED_TRACE(testing::Message() << type << " " << sink << " m/s at " << dt << " s");
        auto plane = make(type);
        const SDrop result = drop(*plane, sink, 0.0, plane->getData().m_dRestPitch, dt, 1.5);
        EXPECT_LE(result.m_dRebound, 0.5);
        EXPECT_LT(result.m_dFastestUp, sink);
        if (sink >= 200.0)
        {
          EXPECT_TRUE(plane->isExplosion());
        }
      }
}

// At 2 m/s sink the fighter lands on its wheels and rolls on; at 6 m/s its gear gives way and it
// slides on its belly to a stop.
TEST_F(LimitsTest, AHardLandingCollapsesTheGearAndTheFighterSlidesToAStop)
{
  const double pitch = 10.0 * g_DegToRad;
  auto soft = make("fighter_a");
  drop(*soft, 2.0, 45.0, pitch, 0.004, 3.0);
  EXPECT_EQ(outcome(*soft), INTACT);
  EXPECT_GT(speed(*soft), 20.0);
  EXPECT_GE(soft->getInContactTimer(), 1.0);

  auto hard = make("fighter_a");
  drop(*hard, 6.0, 45.0, pitch, 0.004, 12.0);
  EXPECT_EQ(outcome(*hard), GEAR_DAMAGE);
  EXPECT_FALSE(hard->isExplosion());
  EXPECT_LT(hard->getDynamicBody().getSpeed_bcs().length(), 1.0);
  EXPECT_GT(hard->getBodyGroundReactionNormailzed(), 0.5);
}

// Full back stick at speed pulls past the fighter's ultimate factor and a wing breaks off; a pull
// held at 6 g leaves the wings whole.
TEST_F(LimitsTest, APullPastTheUltimateFactorBreaksAWing)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 3000.0, 700.0 * KMH);
  plane->setControl(CONTROL_ELEVATOR, 1.0);
  double peak = 0.0;
  fly(*plane, 1.5, [&](double) { peak = std::max(peak, plane->getNormalLoadFactor()); });
  EXPECT_GT(peak, 1.5 * plane->getData().m_LoadLimits[0]);
  const int part = plane->getPartNumberForDisconnect();
  ASSERT_NE(part, 0);
  EXPECT_GT(plane->getData().m_Items[std::size_t(part)].m_dLiftShare, 0.0);
  SDebris debris;
  EXPECT_EQ(plane->disconnectPart(part, debris), RESULT_OK);

  auto held = make("fighter_a");
  placeLevel(*held, 3000.0, 600.0 * KMH);
  double stick = 0.0, highest = 0.0;
  fly(*held, 2.0,
      [&](double)
      {
        const double n = held->getNormalLoadFactor();
        highest = std::max(highest, n);
        stick = std::clamp(stick + 0.002 * (6.0 - n), -1.0, 1.0);
        held->setControl(CONTROL_ELEVATOR, stick);
      });
  EXPECT_NEAR(highest, 6.0, 0.5);
  EXPECT_FALSE(airframeWorn(*held));
  EXPECT_EQ(held->getPartNumberForDisconnect(), 0);
}

// A 60° dive at full power from 6,000 m: the drag rise holds the fighter below its dive limit,
// close under it.
TEST_F(LimitsTest, AFullPowerDiveLevelsOffBelowTheDiveLimit)
{
  auto plane = make("fighter_a");
  const double dive = -60.0 * g_DegToRad;
  const double start[3] = {0.0, 6000.0, 0.0}, angles[3] = {0.0, dive, 0.0}, velocity[3] = {150.0, 0.0, 0.0};
  const double rotation[3] = {};
  ASSERT_EQ(plane->setInTheFlight(start, angles, velocity, rotation, false), RESULT_OK);
  plane->setControl(CONTROL_THROTTLE, 1.0);
  double fastest = 0.0;
  for (double time = 0.0; time < 40.0 && position(*plane).y > 1000.0; time += 0.02)
  {
    const CDynamicBody& body = plane->getDynamicBody();
    const double pitch = body.getOrientation().getPitch();
    plane->setControl(CONTROL_ELEVATOR, std::clamp(2.0 * (dive - pitch) - 0.5 * body.getRotationSpeed_ocs().z, -1.0, 1.0));
    ASSERT_EQ(plane->simulate(0.02), RESULT_OK);
    SAirState air;
    CAtmosphere::calcStandardAirState(position(*plane).y, air);
    fastest = std::max(fastest, speed(*plane) / air.m_dSoundSpeed);
  }
  const double* mach = plane->getData().m_MachLimits;
  EXPECT_LT(fastest, mach[1]);
  EXPECT_GT(fastest, mach[0]);
  EXPECT_FALSE(plane->getAirframe().isDestroyed());
}
// Let go at rest in the air, engine off, each type falls, stalls and tumbles through zero airspeed,
// Mach 0 and a still airscrew with every term finite (a step with a non-finite state is refused).
TEST_F(LimitsTest, FromRestInTheAirEveryTermStaysFinite)
{
  for (const char* type : {"fighter_a", "bomber_a", "twin_a", "biplane_a", "drone_a"})
  {
    SCOPED_TRACE(type);
    auto plane = make(type);
    const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {0.0, 0.3, 0.2}, still[3] = {};
    ASSERT_EQ(plane->setInTheFlight(position, angles, still, still, false), RESULT_OK);
    plane->setControl(CONTROL_RUDDER, 1.0);
    fly(*plane, 4.0);
    EXPECT_TRUE(CDebugInfo::getReports().empty());
  }
}
} // namespace
