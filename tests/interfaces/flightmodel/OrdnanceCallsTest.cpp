// What the ordnance, scenery and crew code relies on of the flight model: the armour block reader,
// the explosion record, the barrage's burst positions and the balloon's rigid body.
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aerostat.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Debris.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/RSEExplosion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace TVK;

namespace
{
// Parses the text in memory, so a test needs no file on disk. The caller owns the reader and must
// keep it alive while it passes the raw pointer on.
std::unique_ptr<CFGREADER> readText(const std::string& text)
{
  auto reader = std::make_unique<CFGREADER>();
  reader->LoadFromText(text);
  return reader;
}

// The damages 1 to 9 are unique over the three kinds, so a record filled from another kind's line
// shows at once. Lines may stop early, and the fields they omit are expected as 0.
const std::string ALL_KINDS = "ArmorParameters = 1, 10, 800, 0\nArmorParameters = 2, 20\nArmorParameters = 3\n"
                              "ArmorParameters = 4\nArmorParameters = 5, 50\nArmorParameters = 6\n"
                              "BlastArmorParameters = 7, 70, 0, 25\n"
                              "FragmentArmorParameters = 8, 80, 900, 40\nFragmentArmorParameters = 9\n";
} // namespace

TEST(ArmorBlock, ReadsTheKindsLinesAndAnswersZero)
{
  struct SCase
  {
    int m_iType;
    std::vector<float> m_Damage; // of the five records
    float m_fRadius0;
  };
  // The type picks which key is read: 0 the plain lines, 1 the blast lines and 2 the fragment
  // lines. Records without a line of their kind read 0.
  const SCase cases[] = {
    {0, {1, 2, 3, 4, 5}, 0.0f},
    {1, {7, 0, 0, 0, 0}, 25.0f},
    {2, {8, 9, 0, 0, 0}, 40.0f},
  };
  const std::unique_ptr<CFGREADER> config = readText(ALL_KINDS);
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_iType);
    ArmorSpecification block;
    // The last record starts with a damage of 99. Kinds 1 and 2 have fewer than five lines, so the
    // 0 expected there proves that the whole block is cleared before it is filled.
    block.m_Records[4].m_fDamage = 99.0f;
    ASSERT_EQ(CBullet::readArmorParameters(config.get(), true, c.m_iType, block, true), 0);
    for (int i = 0; i < CBullet::ARMOR_PARAMETERS; ++i)
      EXPECT_EQ(block.m_Records[i].m_fDamage, c.m_Damage[std::size_t(i)]) << i;
    EXPECT_EQ(block.m_Records[0].m_fRadius, c.m_fRadius0);
  }
  // The values after the damage land in order as penetration, speed and, last, radius. The sixth
  // plain line has no record to go to and must not displace the fifth, whose penetration stays 50.
  ArmorSpecification projectile;
  ASSERT_EQ(CBullet::readArmorParameters(config.get(), true, 0, projectile, true), 0);
  EXPECT_EQ(projectile.m_Records[0].m_fPenetration, 10.0f);
  EXPECT_EQ(projectile.m_Records[0].m_fSpeed, 800.0f);
  EXPECT_EQ(projectile.m_Records[4].m_fPenetration, 50.0f);
}

TEST(ArmorBlock, WithoutLinesAnswersNonZeroAndLeavesTheBlock)
{
  const std::unique_ptr<CFGREADER> config = readText("Mass = 1\nArmorParameters = 1, 10\n");
  struct SCase
  {
    const CFGREADER* m_pConfig;
    int m_iType;
  };
  // Type 0 is paired only with the null reader, because the text does hold a plain line and would
  // succeed. The others ask for kinds without lines or outside the known types.
  const SCase cases[] = {{nullptr, 0}, {config.get(), 1}, {config.get(), 2}, {config.get(), 3}, {config.get(), -1}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_iType);
    ArmorSpecification block;
    // Distinct values in all four fields let the checks on the first and last show that a failed
    // read writes nothing, not even zeros.
    for (ArmorParameters& record : block.m_Records)
      record = {5.0f, 6.0f, 7.0f, 8.0f};
    EXPECT_NE(CBullet::readArmorParameters(c.m_pConfig, true, c.m_iType, block, true), 0);
    for (const ArmorParameters& record : block.m_Records)
    {
      EXPECT_EQ(record.m_fDamage, 5.0f);
      EXPECT_EQ(record.m_fRadius, 8.0f);
    }
  }
}

TEST(RSEExplosion, KeepsItsRecordAndAgesThroughDelayAndLife)
{
  SRSEExplosionParameters p;
  p.m_Position = {10.0, 20.0, 30.0};
  p.m_Direction = {0.0, 0.0, 1.0};
  p.m_dRadius = 25.0;
  p.m_dTNTMass = 50.0;
  p.m_dFragments = 300.0;
  p.m_Armor.m_Records[0].m_fDamage = 3.0f;
  p.m_dLiveTime = 1.0;
  p.m_dAnimationTime = 0.5;
  p.m_dDelay = 0.5;
  CRSEExplosion explosion(p);
  // This reference is taken before the steps and read again after them for the age, so it must
  // refer to the live record and not to a copy.
  const SRSEExplosionParameters& read = explosion.getParameters();
  EXPECT_EQ(read.m_Position.z, 30.0);
  EXPECT_EQ(read.m_Direction.z, 1.0);
  EXPECT_EQ(read.m_dRadius, 25.0);
  EXPECT_EQ(read.m_dTNTMass, 50.0);
  EXPECT_EQ(read.m_dFragments, 300.0);
  EXPECT_EQ(read.m_Armor.m_Records[0].m_fDamage, 3.0f);
  EXPECT_EQ(read.m_dAnimationTime, 0.5);
  EXPECT_FALSE(explosion.isDetonated());
  // 0.25 s steps are exact: delay 0.5 s, then 1 s of life.
  const bool alive[] = {true, true, true, true, true, true, false};
  // The age after step i is 0.25 * (i + 1). At the sixth step it is 1.5 s, exactly delay plus
  // life, and the explosion still counts as alive. Only the seventh, at 1.75 s, ends it.
  for (int i = 0; i < int(std::size(alive)); ++i)
    EXPECT_EQ(explosion.simulation(0.25), alive[i]) << i;
  EXPECT_EQ(read.m_dAge, 1.75);
  EXPECT_TRUE(explosion.isDetonated());

  CDebugInfo::clearReports();
  CRSEExplosion bad(p);
  // A step that is not a number is reported and skipped: the explosion stays alive and its age
  // stays 0. The list was cleared first, so the last report can only come from this call.
  EXPECT_TRUE(bad.simulation(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(bad.getParameters().m_dAge, 0.0);
  ASSERT_FALSE(CDebugInfo::getReports().empty());
  EXPECT_EQ(CDebugInfo::getReports().back().m_sMethod, "TVK::CRSEExplosion::simulation");
}

TEST(ArtilleryExplosionManager, BurstsFillTheCircleEvenlyAndRepeatWithTheSeed)
{
  const CVector3D centre(1000.0, 50.0, -2000.0);
  constexpr double RADIUS = 300.0;
  // Two managers share a seed and must give the same positions draw for draw, while the third,
  // with its own seed, must part from them.
  CRSEArtilleryExplosionManager manager(centre, RADIUS, 1013904223u);
  CRSEArtilleryExplosionManager again(centre, RADIUS, 1013904223u);
  CRSEArtilleryExplosionManager other(centre, RADIUS, 7u);
  double sumX = 0.0, sumZ = 0.0;
  int inner = 0, differ = 0;
  constexpr int COUNT = 1000;
  for (int i = 0; i < COUNT; ++i)
  {
    const CVector3D p = manager.getNextPosition();
    const CVector3D q = again.getNextPosition();
    ASSERT_EQ(p.x, q.x);
    ASSERT_EQ(p.z, q.z);
    // The third manager is drawn once in each pass, which keeps the three sequences in step for
    // the comparison.
    differ += other.getNextPosition().x != p.x;
    const double d = std::hypot(p.x - centre.x, p.z - centre.z);
    ASSERT_LE(d, RADIUS);
    EXPECT_EQ(p.y, 50.0);
    // A radius drawn evenly would crowd the middle, with about 71 % of the bursts inside R / √2.
    // Bursts spread evenly by area put half of them there.
    inner += d < RADIUS / std::sqrt(2.0);
    sumX += p.x - centre.x;
    sumZ += p.z - centre.z;
  }
  // The mean's standard error is R / (2 √n) ≈ 4.7 m; half the disc's area lies within R / √2.
  EXPECT_LT(std::fabs(sumX / COUNT), 25.0);
  EXPECT_LT(std::fabs(sumZ / COUNT), 25.0);
  // The count inside has a standard deviation of √(1000 / 4) ≈ 15.8, so 80 allows about five of
  // them.
  EXPECT_NEAR(inner, COUNT / 2, 80);
  // At least 996 of the 1000 x values must differ, which leaves room for a few chance matches.
  EXPECT_GT(differ, COUNT - 5);

  // A negative radius is taken as 0, so the burst falls on the centre itself.
  CRSEArtilleryExplosionManager point(centre, -5.0, 1u);
  EXPECT_EQ(point.getRadius(), 0.0);
  EXPECT_EQ(point.getNextPosition().x, centre.x);
}

namespace
{
// Pairs a name for the failure trace with a function that makes a new balloon, so the tests can
// loop over the types and no state passes from one to the next.
struct SKind
{
  const char* m_sName;
  std::unique_ptr<CAerostat> (*m_Make)();
};

const SKind KINDS[] = {
  {"Caquot", [] { return std::unique_ptr<CAerostat>(new CAerostat_Caquot); }},
  {"Drachen", [] { return std::unique_ptr<CAerostat>(new CAerostat_Drachen); }},
  {"M1 VLA", [] { return std::unique_ptr<CAerostat>(new CAerostat_M1_VLA); }},
};

// A balloon at rest at a height, level, with no atmosphere made (zero wind).
std::unique_ptr<CAerostat> atRest(const SKind& kind, double height)
{
  // The atmosphere is shared by the whole process. Closing it first removes any that an earlier
  // test made, whose wind would push the balloon.
  CAtmosphere::closeInstance();
  std::unique_ptr<CAerostat> balloon = kind.m_Make();
  // The mass is left unset, and init then takes the mass of the balloon's shape. A record that
  // gives a mass overrides it.
  SDebris record;
  record.m_Position = {100.0, height, 200.0};
  EXPECT_EQ(balloon->init(record), RESULT_OK);
  return balloon;
}
} // namespace

TEST(Aerostat, FromRestWithoutForcesItFallsAsAPointMassForTheStep)
{
  constexpr double DT = 0.02;
  for (const SKind& kind : KINDS)
  {
    SCOPED_TRACE(kind.m_sName);
    std::unique_ptr<CAerostat> balloon = atRest(kind, 500.0);
    EXPECT_EQ(balloon->getMass(), balloon->getShape().m_dMass);
    ASSERT_EQ(balloon->simulation(DT), RESULT_OK);
    // At rest there is no drag yet, so gravity acts alone and the speed is 9.80665 * 0.02 ≈ 0.196
    // m/s downwards.
    EXPECT_DOUBLE_EQ(balloon->getSpeed_bcs().y, -g_SeaLevelGravitation * DT);
    // The drop is ½ g t², about 1.96 mm. Moving by the new speed over the whole step would give
    // twice that, and by the old speed nothing.
    EXPECT_DOUBLE_EQ(balloon->getPosition().y, 500.0 - 0.5 * g_SeaLevelGravitation * DT * DT);
    EXPECT_EQ(balloon->getPosition().x, 100.0);
    EXPECT_EQ(balloon->getPosition().z, 200.0);
  }
}

TEST(Aerostat, AForceEqualToItsWeightHoldsItWhereItIs)
{
  for (const SKind& kind : KINDS)
  {
    SCOPED_TRACE(kind.m_sName);
    std::unique_ptr<CAerostat> balloon = atRest(kind, 800.0);
    // The force is given in own axes, which match the ground's while the balloon is level. It is
    // set once and must keep acting through all 500 steps, 10 s, or the balloon would start to
    // fall.
    ASSERT_EQ(balloon->setExternalForce_ocs({0.0, balloon->getMass() * g_SeaLevelGravitation, 0.0}), RESULT_OK);
    for (int i = 0; i < 500; ++i)
      ASSERT_EQ(balloon->simulation(0.02), RESULT_OK);
    EXPECT_NEAR(balloon->getPosition().y, 800.0, 1e-9);
    EXPECT_NEAR(balloon->getSpeed_bcs().length(), 0.0, 1e-10);
    EXPECT_EQ(balloon->getPosition().x, 100.0);
  }
}

// Drag ½ ρ v² Cd A: a falling balloon settles at the speed where the drag carries its weight.
TEST(Aerostat, DragBringsAFallToItsTerminalSpeed)
{
  for (const SKind& kind : KINDS)
  {
    SCOPED_TRACE(kind.m_sName);
    std::unique_ptr<CAerostat> balloon = atRest(kind, 3000.0);
    // 3000 steps make 60 s of fall, long enough for the speed to settle.
    for (int i = 0; i < 3000; ++i)
      balloon->simulation(0.02);
    const CAerostat::SShape& shape = balloon->getShape();
    // The air thickens on the way down and the terminal speed falls with it, so the density is
    // taken at the height reached and not at the 3000 m of the start.
    const double density = CAtmosphere::calcSimpleAirDensity(balloon->getPosition().y);
    const double terminal =
      std::sqrt(2.0 * shape.m_dMass * g_SeaLevelGravitation / (density * shape.m_dDragArea * shape.m_dDragCoefficient));
    EXPECT_NEAR(-balloon->getSpeed_bcs().y, terminal, terminal * 0.01);
  }
}

TEST(Aerostat, RecordGasLifeForcesAndFrames)
{
  CAtmosphere::closeInstance();
  CAerostat_Caquot balloon;
  SDebris record;
  record.m_dMass = 1500.0;
  record.m_Position = {1.0, 2.0, 3.0};
  record.m_Velocity = {4.0, 0.0, 0.0};
  // A quarter turn about y: own x points along base −z.
  const double half = std::sqrt(0.5);
  // The quaternion has its scalar part first. A turn of 90° puts cos 45° there and sin 45° at the
  // y part, both √0.5. A point 10 m ahead of the centre at z = 3 then lies at z = -7.
  record.m_Quaternion[0] = half;
  record.m_Quaternion[2] = half;
  ASSERT_EQ(balloon.init(record), RESULT_OK);
  EXPECT_EQ(balloon.getMass(), 1500.0);
  EXPECT_EQ(balloon.getSpeed_bcs().x, 4.0);
  const CVector3D ahead = balloon.calcPosition_bcsByPosition_ocs({10.0, 0.0, 0.0});
  EXPECT_NEAR(ahead.x, 1.0, 1e-12);
  EXPECT_NEAR(ahead.z, 3.0 - 10.0, 1e-12);
  const CVector3D back = balloon.calcPosition_ocsByPosition_bcs(ahead);
  EXPECT_NEAR(back.x, 10.0, 1e-12);
  EXPECT_NEAR(back.z, 0.0, 1e-12);

  // The gas life is kept between 0 and 1: -1 becomes 0 and 2 becomes 1.
  const double lives[][2] = {{0.5, 0.5}, {-1.0, 0.0}, {2.0, 1.0}};
  for (const auto& [given, kept] : lives)
  {
    balloon.setGasLife(given);
    EXPECT_EQ(balloon.getGasLife(), kept);
  }
  balloon.setGasLife(0.25);
  balloon.repair();
  EXPECT_EQ(balloon.getGasLife(), 1.0);

  // The list is cleared here because exactly three reports are counted below: the bad force, the
  // bad moment and the negative step.
  CDebugInfo::clearReports();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(balloon.setExternalForce_ocs({1.0, 2.0, 3.0}), RESULT_OK);
  EXPECT_EQ(balloon.setExternalForce_ocs({nan, 0.0, 0.0}), RESULT_BAD_INPUT);
  // The refused force leaves the last good one in place, so z is still 3. The refused step
  // likewise moves nothing.
  EXPECT_EQ(balloon.getExternalForce_ocs().z, 3.0);
  EXPECT_EQ(balloon.setExternalMoment_ocs({0.0, nan, 0.0}), RESULT_BAD_INPUT);
  EXPECT_EQ(balloon.simulation(-0.02), RESULT_BAD_INPUT);
  EXPECT_EQ(balloon.getPosition().x, 1.0);
  EXPECT_EQ(CDebugInfo::getReports().size(), 3u);
  // A turning moment about own y spins it up.
  ASSERT_EQ(balloon.setExternalMoment_ocs({0.0, 9000.0, 0.0}), RESULT_OK);
  balloon.simulation(0.02);
  // From no spin, 9000 / 90000 gives 0.1 rad/s², which over 0.02 s makes 0.002 rad/s.
  EXPECT_NEAR(balloon.getRotationSpeed_ocs().y, 9000.0 / 90000.0 * 0.02, 1e-12);
}
