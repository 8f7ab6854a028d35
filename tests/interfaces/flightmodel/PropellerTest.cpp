// The airscrew's efficiency by advance ratio, against the published climb of the fighter and at the
// ends of its table.
#include "FlightFixture.h"

#include "interfaces/flightmodel/Airscrew.h"

namespace flighttest
{
namespace
{
class PropellerTest : public FlightFixture
{
protected:
  // Specific excess power at full throttle, m/s: the rate of h + v²/2g over a few seconds from
  // trimmed level flight, whatever share of it goes into height or speed.
  static double excessPower(const char* type, double airspeed)
  {
    auto plane = make(type);
    placeLevel(*plane, CLIMB_ALTITUDE, airspeed);
    const auto energy = [&] { return position(*plane).y + speed(*plane) * speed(*plane) / (2.0 * G); };
    plane->setControl(CONTROL_THROTTLE, 1.0);
    fly(*plane, 1.0);
    const double before = energy();
    fly(*plane, MEASURE);
    return (energy() - before) / MEASURE;
  }

  static constexpr double CLIMB_ALTITUDE = 300.0, MEASURE = 3.0;
};

// The fighter's published best climb: about 170 mph indicated, near sea level.
TEST_F(PropellerTest, TheFighterClimbsBestNearItsPublishedSpeed)
{
  constexpr double PUBLISHED = 275.0;
  double best = 0.0, rate = 0.0;
  for (double kmh = 180.0; kmh <= 380.0; kmh += 20.0)
    if (const double r = excessPower("fighter_a", kmh * KMH); r > rate)
      rate = r, best = kmh;
  EXPECT_NEAR(best, PUBLISHED, 0.15 * PUBLISHED);
  const double published = make("fighter_a")->getData().m_Performance[2];
  EXPECT_NEAR(rate, published, 0.15 * published) << "the published sea-level climb";
}

// No airspeed, a creeping one, a cruise and one far beyond the table: finite thrust, never above
// the static thrust, and the table's ends held.
TEST_F(PropellerTest, TheEfficiencyTableHoldsAtItsEnds)
{
  auto plane = make("fighter_a");
  const CAirscrew& screw = *plane->getPointerToAirscrew(1);
  const double* table = plane->getData().m_Airscrews[0].m_Efficiency;
  EXPECT_EQ(screw.calcEfficiency(0.0), table[0]);
  EXPECT_EQ(screw.calcEfficiency(-5.0), table[0]);
  EXPECT_EQ(screw.calcEfficiency(1e4), table[SAirscrewData::EFFICIENCY_POINTS - 1]);
  const double power = 1.1e6, density = 1.225, still = screw.calcThrust(power, 0.0, density);
  EXPECT_GT(still, 0.0);
  for (double airspeed : {0.0, 1e-9, 100.0, 1e4})
  {
    const double thrust = screw.calcThrust(power, airspeed, density);
    EXPECT_TRUE(std::isfinite(thrust)) << airspeed;
    EXPECT_LE(thrust, still) << airspeed;
    EXPECT_GT(thrust, 0.0) << airspeed;
  }
}
} // namespace
} // namespace flighttest
