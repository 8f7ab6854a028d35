// Bullets: the vacuum parabola, the shipped projectile against an independent scipy integration,
// the lead against a crossing target, the straight-flight speed and time, refused records and the
// armour energy model.
#include "FlightFixture.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/BulletParameters.h"

#include <fstream>
#include <sstream>

namespace
{
using namespace TVK;
using flighttest::sourceFile;

const char* const PROJECTILE = "data/LuaScripts/WorldObjects/Ammo/Bullet_7mm.txt";

// Reads the projectile's record from the data file; a key that is absent keeps the default of
// BulletParameters. A failed load is only an EXPECT, since ASSERT cannot be used in a function
// that returns a value.
BulletParameters shippedBullet()
{
  CFGREADER config(sourceFile(PROJECTILE).c_str());
  EXPECT_TRUE(config.IsLoaded());
  BulletParameters p;
  p.m_fMass = config.GetVarFloat("Mass", p.m_fMass);
  p.m_fDefaultStartSpeed = config.GetVarFloat("DefaultStartSpeed", p.m_fDefaultStartSpeed);
  p.m_fMkr = config.GetVarFloat("Mkr", p.m_fMkr);
  p.m_fMmax = config.GetVarFloat("Mmax", p.m_fMmax);
  p.m_fCx0 = config.GetVarFloat("Cx_0", p.m_fCx0);
  p.m_fCxMax = config.GetVarFloat("Cx_max", p.m_fCxMax);
  p.m_fCx1 = config.GetVarFloat("Cx_1", p.m_fCx1);
  // The file gives a radius, while the bullet works with the cross-section: π·0.00395² is about
  // 4.9e-5.
  const float r = config.GetVarFloat("R", 0.00395f);
  p.m_fArea = float(g_Pi) * r * r;
  return p;
}

// Flies a bullet until it passes x = distance; time and height there, interpolated in the step.
void flyTo(CBullet& bullet, const BulletParameters& p, double distance, double dt, double& time, double& height)
{
  // The step limit ends the loop for a bullet that never gets that far; time and height then keep
  // the values the caller gave them.
  for (int i = 0; i < 100000 && bullet.getPosition().x < distance; ++i)
  {
    const CVector3D before = bullet.getPosition();
    const double t0 = bullet.getTime();
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with its own checks.
    ASSERT_EQ(bullet.simulation(&p, dt), CBullet::FLIGHT_GOING_ON);
    const CVector3D after = bullet.getPosition();
    if (after.x >= distance)
    {
      // The part of the step flown when the bullet crosses the distance. From x = 95 to 110 with
      // the mark at 100 it is 5 / 15, so a third of dt and of the height change is added.
      const double share = (distance - before.x) / (after.x - before.x);
      time = t0 + dt * share;
      height = before.y + (after.y - before.y) * share;
    }
  }
}

TEST(BallisticsTest, WithoutDragABulletFollowsTheVacuumParabola)
{
  BulletParameters p;
  // All three drag coefficients are cleared, which leaves gravity as the only acceleration.
  p.m_fCx0 = p.m_fCxMax = p.m_fCx1 = 0.0f;
  CBullet bullet;
  ASSERT_EQ(bullet.init(&p, "vacuum"), RESULT_OK);
  const CVector3D start(10.0, 500.0, -3.0), velocity(600.0, 120.0, 40.0);
  bullet.setPositionAndVelocity(start, velocity);
  const double dt = 0.02;
  // 250 steps of 0.02 s make 5 s of flight, checked at each step so that a growing error shows
  // where it begins.
  for (int i = 1; i <= 250; ++i)
  {
    ASSERT_EQ(bullet.simulation(&p, dt), CBullet::FLIGHT_GOING_ON);
    const double t = i * dt;
    const CVector3D& at = bullet.getPosition();
    EXPECT_NEAR(at.x, start.x + velocity.x * t, 1e-9 * (1.0 + std::abs(at.x)));
    // The tolerance is close to rounding, so the integration has to be exact for a constant
    // acceleration. A plain Euler step would be off by g·t·dt/2, about 0.49 m after 5 s.
    EXPECT_NEAR(at.y, start.y + velocity.y * t - 0.5 * g_SeaLevelGravitation * t * t, 1e-9 * (1.0 + std::abs(at.y)));
    EXPECT_NEAR(at.z, start.z + velocity.z * t, 1e-9 * (1.0 + std::abs(at.z)));
    EXPECT_NEAR(bullet.getVelocity().y, velocity.y - g_SeaLevelGravitation * t, 1e-9 * (1.0 + std::abs(velocity.y)));
  }
}

TEST(BallisticsTest, TheShippedBulletAgreesWithTheScipyReference)
{
  std::ifstream table(KALVEX_BALLISTICS_REFERENCE);
  ASSERT_TRUE(table) << KALVEX_BALLISTICS_REFERENCE;
  const BulletParameters p = shippedBullet();
  // The reference table is fixed, so a record with another drag coefficient could not be compared
  // with it; the test stops here instead of failing on each row.
  ASSERT_FLOAT_EQ(p.m_fCx0, 0.19f);
  std::string line;
  int rows = 0;
  while (std::getline(table, line))
  {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream row(line);
    // The columns are the distance, the time to reach it and the drop below the line of fire.
    double distance = 0.0, time = 0.0, drop = 0.0;
    row >> distance >> time >> drop;
    CBullet bullet;
    ASSERT_EQ(bullet.init(&p, "Bullet_7mm"), RESULT_OK);
    bullet.setPositionAndVelocity(CVector3D(), CVector3D(p.m_fDefaultStartSpeed, 0.0, 0.0));
    // Fired level from the origin, the bullet has a negative height on the way, hence the changed
    // sign when it is compared with the drop.
    double t = 0.0, height = 0.0;
    flyTo(bullet, p, distance, 0.02, t, height);
    EXPECT_NEAR(t, time, 0.02 * time) << distance << " m";
    EXPECT_NEAR(-height, drop, 0.02 * drop) << distance << " m";
    ++rows;
  }
  // Without this count an empty table, or one with only comments, would pass without a single
  // comparison.
  EXPECT_EQ(rows, 4);
}

TEST(BallisticsTest, SpeedAndTimeOfStraightFlightMatchTheSimulatedBullet)
{
  const BulletParameters p = shippedBullet();
  for (const double distance : {100.0, 300.0, 600.0, 1000.0})
  {
    double time = 0.0;
    // The start speed and the distance go in; the remaining speed is returned and the flight time
    // comes back through the reference.
    const double speed = CBullet::BulletSpeedAndTime(&p, p.m_fDefaultStartSpeed, time, distance);
    CBullet bullet;
    ASSERT_EQ(bullet.init(&p, "Bullet_7mm"), RESULT_OK);
    bullet.setPositionAndVelocity(CVector3D(), CVector3D(p.m_fDefaultStartSpeed, 0.0, 0.0));
    double t = 0.0, height = 0.0;
    // The step is 1 ms here because getSpeed below is read at the end of the step that passes the
    // mark and is not interpolated; a short step keeps that overshoot small.
    flyTo(bullet, p, distance, 0.001, t, height);
    EXPECT_NEAR(time, t, 0.01 * t) << distance;
    EXPECT_NEAR(speed, bullet.getSpeed(), 0.01 * bullet.getSpeed()) << distance;
  }
}

TEST(BallisticsTest, TheSphericalLeadHitsACrossingTarget)
{
  const BulletParameters p = shippedBullet();
  const CVector3D shooter(0.0, 1000.0, 0.0), targetStart(300.0, 1000.0, -40.0), targetVelocity(0.0, 0.0, 100.0);
  // Both are inputs and outputs: muzzle brings the speed as its length and comes back turned to
  // the firing direction, and aim brings the target's position and comes back as the point to aim
  // at.
  CVector3D muzzle(p.m_fDefaultStartSpeed, 0.0, 0.0), aim = targetStart, from;
  double time = 0.0;
  ASSERT_TRUE(CBullet::AimSpherical(shooter, &p, muzzle, CVector3D(), nullptr, aim, from, time, targetVelocity,
                                    2000.0, -1.0));
  // The solver may only turn the vector; a changed length would mean a bullet faster or slower
  // than the gun fires.
  EXPECT_NEAR(muzzle.length(), p.m_fDefaultStartSpeed, 1e-3);
  // At 100 m/s the target covers 30 m in 0.3 s, so the aim point must lead by more than that for a
  // shot over 300 m.
  EXPECT_GT(aim.z, targetStart.z + 30.0);
  CBullet bullet;
  ASSERT_EQ(bullet.init(&p, "Bullet_7mm"), RESULT_OK);
  bullet.setPositionAndVelocity(shooter, muzzle);
  double closest = 1e9;
  // Flies for one second in steps of 0.5 ms and keeps the smallest gap to the target at the same
  // moment. Positions are compared only at the ends of the steps, so the steps must be short.
  for (int i = 0; i < 2000; ++i)
  {
    bullet.simulation(&p, 0.0005);
    const CVector3D target = targetStart + targetVelocity * bullet.getTime();
    closest = std::min(closest, (bullet.getPosition() - target).length());
  }
  EXPECT_LT(closest, 1.0);
}

TEST(BallisticsTest, AStillTargetOutOfReachHasNoSolution)
{
  const BulletParameters p = shippedBullet();
  // The target stands at 1500 m while the call below allows 1000, so the refusal comes from the
  // distance limit.
  CVector3D muzzle(p.m_fDefaultStartSpeed, 0.0, 0.0), aim(1500.0, 0.0, 0.0), from;
  double time = 0.0;
  EXPECT_FALSE(CBullet::AimSpherical(CVector3D(), &p, muzzle, CVector3D(), nullptr, aim, from, time, CVector3D(), 1000.0,
                                     -1.0));
  CVector3D target(400.0, 0.0, 0.0);
  // Aim replaces the target by the point to aim at. It starts at height zero, so the height found
  // afterwards is the allowance for the drop.
  ASSERT_TRUE(CBullet::Aim(CVector3D(), &p, p.m_fDefaultStartSpeed, target, time));
  EXPECT_GT(target.y, 0.5);
  double sinElevation = 0.0;
  // At 500 m/s the vacuum range is at most v²/g, about 25.5 km; 50 km has no angle at all, 10 km
  // has.
  EXPECT_FALSE(CBullet::calcParamsToFire(CVector3D(), CVector3D(50000.0, 0.0, 0.0), 500.0, sinElevation, time, false));
  ASSERT_TRUE(CBullet::calcParamsToFire(CVector3D(), CVector3D(10000.0, 0.0, 0.0), 500.0, sinElevation, time, false));
  // Range v²·sin 2θ / g: the lower angle.
  EXPECT_NEAR(std::sin(2.0 * std::asin(sinElevation)), 10000.0 * g_SeaLevelGravitation / (500.0 * 500.0), 1e-9);
}

TEST(BallisticsTest, ARecordWithoutMassOrCaliberIsRefusedByName)
{
  // Mass and area must both be above zero; each row breaks just one of them, so neither check can
  // hide behind the other.
  struct SCase
  {
    float m_fMass, m_fArea;
  } const cases[] = {{0.0f, 1e-4f}, {0.01f, 0.0f}, {-1.0f, 1e-4f}};
  for (const SCase& c : cases)
  {
    // Reports pile up between calls, so they are cleared for the count of exactly one to belong to
    // this init.
    CDebugInfo::clearReports();
    BulletParameters p;
    p.m_fMass = c.m_fMass;
    p.m_fArea = c.m_fArea;
    CBullet bullet;
    EXPECT_EQ(bullet.init(&p, "Shell_Broken"), RESULT_BAD_INPUT);
    ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
    EXPECT_NE(CDebugInfo::getReports()[0].m_sText.find("Projectile: \"Shell_Broken\""), std::string::npos);
    // A bullet whose init was refused counts as finished, and that answer comes even with no
    // parameters passed.
    EXPECT_EQ(bullet.simulation(nullptr, 0.02), CBullet::FLIGHT_OVER);
  }
}

TEST(BallisticsTest, FlightEndsAtTheMaximumDistanceOrTheFuse)
{
  BulletParameters p;
  // At 500 m/s a step of 0.02 s covers 10 m at most, so ten steps cannot go beyond 100 m and the
  // eleventh does.
  p.m_fMaxDistance = 100.0f;
  CBullet bullet;
  ASSERT_EQ(bullet.init(&p, "short"), RESULT_OK);
  bullet.setPositionAndVelocity(CVector3D(), CVector3D(500.0, 0.0, 0.0));
  int result = CBullet::FLIGHT_GOING_ON, steps = 0;
  // The limit of 100 steps turns a flight that never ends into a failed check instead of a hang.
  while (result == CBullet::FLIGHT_GOING_ON && steps < 100)
    result = bullet.simulation(&p, 0.02), ++steps;
  EXPECT_EQ(result, CBullet::FLIGHT_OVER);
  EXPECT_EQ(steps, 11);
  // The distance limit is moved far away so that only the fuse can end this flight.
  p.m_fMaxDistance = 10000.0f;
  p.m_fFiring0 = 0.1f;
  // The same bullet is used again after its flight was over; init has to bring it back to the
  // start, time included.
  ASSERT_EQ(bullet.init(&p, "timed"), RESULT_OK);
  bullet.setPositionAndVelocity(CVector3D(), CVector3D(500.0, 0.0, 0.0));
  // The count starts at 1 because the call that ends the flight is made in the condition and does
  // not reach the increment: 5 · 0.02 = 0.1 s.
  for (steps = 1; bullet.simulation(&p, 0.02) == CBullet::FLIGHT_GOING_ON; ++steps)
    ;
  EXPECT_EQ(steps, 5);
  // The fuse time is a float, and 0.1f is not exactly 0.1, hence the wider tolerance.
  EXPECT_NEAR(bullet.getTime(), 0.1, 1e-6);
}

TEST(BallisticsTest, ArmourTakesEnergyInProportionToItsThickness)
{
  const ArmorParameters armor{1.0f, 10.0f, 800.0f, 0.0f};
  // Half of 0.01 · 800² is 3200, the energy that the full thickness of 10 takes away.
  const float energy = 0.5f * 0.01f * 800.0f * 800.0f;
  // Half the thickness takes 1600, and thickness 30 no more than the 3200 the bullet has. At 400
  // m/s the bullet brings only 800, less than the 1600 that thickness 5 could take, so it loses
  // all of it.
  struct SCase
  {
    float m_fSpeed, m_fThickness, m_fLoss;
  } const cases[] = {{800.0f, 0.0f, 0.0f}, {800.0f, 5.0f, 0.5f * energy}, {800.0f, 10.0f, energy},
                     {800.0f, 30.0f, energy}, {400.0f, 5.0f, 0.25f * energy}};
  for (const SCase& c : cases)
    EXPECT_FLOAT_EQ(CBullet::getEnergyLoss(0.01f, c.m_fSpeed, &armor, c.m_fThickness), c.m_fLoss) << c.m_fSpeed;
  EXPECT_FLOAT_EQ(CBullet::getEnergyLoss(0.01f, 800.0f, nullptr, 5.0f), 0.0f);
  // At distance zero the answer is the 12 of the first record; by 1500 it has fallen to half.
  const ArmorParameters records[CBullet::ARMOR_PARAMETERS] = {{1.0f, 12.0f, 800.0f, 0.0f}, {5.0f, 40.0f, 0.0f, 3.0f}};
  EXPECT_FLOAT_EQ(CBullet::getMaxArmorByDistance(records, 0.0f), 12.0f);
  EXPECT_FLOAT_EQ(CBullet::getMaxArmorByDistance(records, 1500.0f), 6.0f);
}
} // namespace

// A drop's search: without drag a parabola the wind cannot touch, onto the sea without a terrain or
// onto a plane the altitude below the start; a start on the ground finds nothing; a dragged store
// lands shorter and later, and a tail wind carries it further.
TEST(BallisticsTest, ADropLandsWhereTheWindCarriesItsParabola)
{
  BulletParameters p = shippedBullet();
  p.m_fCx0 = p.m_fCxMax = p.m_fCx1 = 0.0f;
  // The fall from 500 m without drag, about 10.1 s. It is also the yardstick for the dragged store
  // further down.
  const double fall = std::sqrt(2.0 * 500.0 / g_SeaLevelGravitation);
  // An altitude of -1 stands for no given plane, so the fall ends at sea level; 200 puts the
  // ground at 500 - 200 = 300 m. Without drag the wind must change nothing, so the second row
  // expects the same landing as the first.
  struct SCase
  {
    double altitude;
    CVector3D wind;
    double ground;
  };
  for (const SCase& c : {SCase{-1.0, CVector3D(), 0.0}, SCase{-1.0, CVector3D(10.0, 0.0, -5.0), 0.0},
                         SCase{200.0, CVector3D(), 300.0}})
  {
    // The release point goes in and the landing point comes back in the same variable, so each
    // case needs a fresh one.
    CVector3D point(10.0, 500.0, 20.0);
    double time = 0.0;
    ASSERT_TRUE(CBullet::Aim(point, &p, CVector3D(100.0, 0.0, 0.0), c.wind, nullptr, time, c.altitude));
    const double t = std::sqrt(2.0 * (500.0 - c.ground) / g_SeaLevelGravitation);
    EXPECT_NEAR(time, t, 1e-3) << c.altitude;
    EXPECT_NEAR(point.x, 10.0 + 100.0 * t, 0.05) << c.altitude;
    EXPECT_NEAR(point.y, c.ground, 1e-6) << c.altitude;
    EXPECT_NEAR(point.z, 20.0, 1e-9) << c.altitude;
  }
  CVector3D grounded(0.0, 0.0, 0.0);
  double time = 0.0;
  EXPECT_FALSE(CBullet::Aim(grounded, &p, CVector3D(100.0, 0.0, 0.0), CVector3D(), nullptr, time, -1.0));
  const BulletParameters dragged = shippedBullet();
  CVector3D point(0.0, 500.0, 0.0);
  ASSERT_TRUE(CBullet::Aim(point, &dragged, CVector3D(100.0, 0.0, 0.0), CVector3D(), nullptr, time, -1.0));
  // Without drag the store would land 100 · 10.1, about 1010 m ahead; drag must shorten that and
  // lengthen the fall.
  EXPECT_LT(point.x, 100.0 * fall);
  EXPECT_GT(time, fall);
  CVector3D carried(0.0, 500.0, 0.0);
  ASSERT_TRUE(CBullet::Aim(carried, &dragged, CVector3D(100.0, 0.0, 0.0), CVector3D(30.0, 0.0, 0.0), nullptr, time, -1.0));
  // A wind of 30 m/s from behind lowers the speed through the air at release from 100 to 70, so
  // the store loses less of its own speed and lands further on.
  EXPECT_GT(carried.x, point.x + 1.0);
}
