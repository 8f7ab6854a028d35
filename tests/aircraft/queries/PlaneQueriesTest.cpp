// The air-data and state queries of an aircraft that owns its flight model, and of one that has
// none yet: neutral answers with their reports, the standard atmosphere behind calcTAS, the
// performance tables, the relative wind and the hit surface.
#include "tests/aircraft/object/PlaneWorld.h"

#include "aircraft/queries/SurfaceType.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace PlaneTest;

namespace
{
// The tests compare these texts character for character. They name the aircraft "fighter_a"
// because it has no flight model at that moment; the texts expected from an aircraft with one say
// "Fighter A".
constexpr const char* NO_AIRPLANE = "The pointer to the Airplane is NULL!\n\nAirplane class name: \"fighter_a\"";
constexpr const char* REPORT_A = "The pointer to the Aeroplane or is Instrument NULL!\n\nAirplane model name: \"fighter_a\"";
constexpr const char* REPORT_B = "The pointer to the Aeroplane is NULL!\n\nAirplane model name: \"fighter_a\"";
constexpr const char* REPORT_F = "NULL pointer(s) has found among the arguments of the function!";
constexpr const char* REPORT_G = "The pointer to the DynamicBody is NULL!\n\nAirplane model name: \"fighter_a\"";

using Reports = std::vector<std::pair<int, std::string>>;

// Gives the tests an aircraft in one of two states, in the air or on the ground, with its reports
// already emptied.
class PlaneQueriesTest : public PlaneWorldTest
{
protected:
  // The atmosphere is one shared instance, so a wind set in one test would blow through the next.
  // It is calmed before the base class takes the world down.
  void TearDown() override
  {
    TVK::CAtmosphere::createInstance()->setGroundWind(0.0f, 0.0f);
    PlaneWorldTest::TearDown();
  }

  // The fighter with its flight model, flying along +x at 100 m/s (at 1000 m, trimmed, unless
  // asked otherwise), after one step.
  CPlane* flying(double height = 1000.0, bool trim = true)
  {
    CPlane* made = plane(fighter());
    EXPECT_TRUE(made && made->initTVK());
    const double position[3] = {0.0, height, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
    EXPECT_EQ(made->getAeroplane()->setInTheFlight(position, angles, speed, rotation, trim), TVK::RESULT_OK);
    // One step of 0.02 s lets the flight model work out its air data before a test reads it, for
    // example through the instruments.
    EXPECT_EQ(made->getAeroplane()->simulate(0.02), TVK::RESULT_OK);
    takeReports();
    return made;
  }

  // The fighter standing on the flat world with its nose along +x, after one step.
  CPlane* standing()
  {
    // The flat world has its ground at 0, so height 0 stands the aircraft on it. This is the
    // counterpart of flying() for answers that depend on being in the air.
    CPlane* made = plane(fighter());
    EXPECT_TRUE(made && made->initTVK());
    const double position[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(made->getAeroplane()->setOnTheGround(position, 0.0, 0.0, 0), TVK::RESULT_OK);
    EXPECT_EQ(made->getAeroplane()->simulate(0.02), TVK::RESULT_OK);
    takeReports();
    return made;
  }
};

TEST_F(PlaneQueriesTest, CalcTASFollowsTheStandardAtmosphereUpToTheTropopause)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  // An altitude and the true airspeed expected there for an equivalent airspeed of 100 m/s.
  struct SCase
  {
    double m_dAltitude;
    double m_dTAS;
  };
  // The factor is the square root of sea level density over local density. At 5000 m it is 1.29,
  // so 100 becomes 129.00; the tolerance is a thousandth of the value, about 0.13 there. The last
  // case sits right on the upper limit of 11000 m.
  for (const SCase& c : {SCase{0.0, 100.0}, SCase{1000.0, 104.98}, SCase{2000.0, 110.32}, SCase{5000.0, 129.00},
                         SCase{8000.0, 152.73}, SCase{11000.0, 183.47}})
    EXPECT_NEAR(made->calcTAS(c.m_dAltitude, 100.0), c.m_dTAS, c.m_dTAS * 0.001) << c.m_dAltitude;
  // The lowest ground on earth still computes, a little denser than the sea.
  const double deadSea = made->calcTAS(TVK::g_DeadSeaLevel, 100.0);
  // Denser air below sea level turns the factor round, so the true airspeed drops slightly below
  // 100.
  EXPECT_GT(deadSea, 97.0);
  EXPECT_LT(deadSea, 100.0);
  EXPECT_TRUE(takeReports().empty());

  // One millimetre beyond either limit is refused, and so is NaN. A refusal answers 0 and leaves
  // one report.
  for (double refused : {11000.001, TVK::g_DeadSeaLevel - 0.001, std::numeric_limits<double>::quiet_NaN()})
  {
    EXPECT_EQ(made->calcTAS(refused, 100.0), 0.0);
    const std::vector<TVK::CDebugInfo::SReport> reports = TVK::CDebugInfo::getReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].m_iLevel, 2);
    EXPECT_EQ(reports[0].m_sMethod, "SimulationSystem::CPlane::calcTAS");
    EXPECT_EQ(reports[0].m_sText, "ASSERTE!");
    // Cleared on every pass, otherwise the check for exactly one report would fail at the second
    // value.
    TVK::CDebugInfo::clearReports();
  }
}

TEST(PerformanceTable, BelowAboveOnAKeyAndBetween)
{
  // Keys rise from left to right. Outside them the end values hold, and between them the value
  // runs in a straight line: 50 lies halfway from 0 to 100 and gives 15, 200 lies halfway from 100
  // to 300 and gives 40. NaN takes the first value.
  const CPerformanceTable table = {{0.0f, 10.0f}, {100.0f, 20.0f}, {300.0f, 60.0f}};
  struct SCase
  {
    float m_fX;
    float m_fValue;
  };
  for (const SCase& c : {SCase{-5.0f, 10.0f}, SCase{std::numeric_limits<float>::quiet_NaN(), 10.0f},
                         SCase{400.0f, 60.0f}, SCase{0.0f, 10.0f}, SCase{100.0f, 20.0f}, SCase{300.0f, 60.0f},
                         SCase{50.0f, 15.0f}, SCase{200.0f, 40.0f}})
    EXPECT_EQ(lookupPerformanceTable(table, c.m_fX), c.m_fValue) << c.m_fX;
}

TEST_F(PlaneQueriesTest, TheDefaultTablesAnswerTheirAltitudes)
{
  // No lines are added to the aircraft's file, so the answers come from the default tables. They
  // are compared exactly, so a change to a default table or to the interpolation shows up here.
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getClimbTimeAtAltitude(750.0f), 97.5f);
  EXPECT_EQ(made->getClimbTimeAtAltitude(5000.0f), 660.0f);
  EXPECT_EQ(made->getOptimalTurnCASAtAltitude(4000.0f), 300.0f);
  // getMaxAltTAS() hands out the table itself, so the lookup is done here.
  EXPECT_EQ(lookupPerformanceTable(made->getMaxAltTAS(), 750.0f), 187.5f);
}

TEST_F(PlaneQueriesTest, WithoutAFlightModelEveryQueryGivesItsNeutralValueAndReport)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  // Empties the list of what making the aircraft reported; from here on each query's reports are
  // compared in full.
  takeReports();
  EXPECT_EQ(made->getTAS(), 0.0f);
  // One query leaves two reports in a fixed order: first the general one about the Airplane, then
  // the query's own.
  EXPECT_EQ(takeReports(), (Reports{{16, NO_AIRPLANE}, {16, REPORT_A}}));
  EXPECT_EQ(made->getEAS(), 0.0f);
  EXPECT_EQ(made->getWind(), 0.0f);
  // Two queries, getEAS() and getWind(), so the pair appears twice.
  EXPECT_EQ(takeReports(), (Reports{{16, NO_AIRPLANE}, {16, REPORT_A}, {16, NO_AIRPLANE}, {16, REPORT_A}}));

  using Query = void (CPlane::*)(Vec3f&) const;
  // The five vector queries share a signature, so one loop checks them all through member
  // pointers.
  for (Query query : {&CPlane::getTrueAirSpeed_wcs, &CPlane::getTrueAirSpeed_ocs, &CPlane::getEquivalentAirSpeed_wcs,
                      &CPlane::getWindSpeed_wcs, &CPlane::getWindSpeed_ocs})
  {
    // Starts with non-zero values, so the zeros below prove that the query wrote them.
    Vec3f out{1.0f, 2.0f, 3.0f};
    (made->*query)(out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(takeReports(), (Reports{{16, NO_AIRPLANE}, {16, REPORT_B}}));
  }

  // The transforms write nothing without the dynamic body.
  const double in[3] = {1.0, 2.0, 3.0};
  // The opposite case to the vector queries above: the 7s must survive, because a refused
  // transform leaves its output alone.
  double out[3] = {7.0, 7.0, 7.0};
  EXPECT_FALSE(made->calcPosition_wcsByPosition_ocs(in, out));
  EXPECT_FALSE(made->calcVector3D_wcsByVector3D_ocs(in, out));
  EXPECT_FALSE(made->calcVector3D_ocsByVector3D_wcsDouble(in, out));
  const float inF[3] = {1.0f, 2.0f, 3.0f};
  float outF[3] = {7.0f, 7.0f, 7.0f};
  EXPECT_FALSE(made->calcVector3D_ocsByVector3D_wcs(inF, outF));
  EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{7.0, 7.0, 7.0}));
  EXPECT_EQ(std::vector<float>(outF, outF + 3), (std::vector<float>{7.0f, 7.0f, 7.0f}));
  const Reports reports = takeReports();
  // Four refused transforms with two reports each. The loop looks at the second of each pair, the
  // one that names the dynamic body.
  ASSERT_EQ(reports.size(), 8u);
  for (std::size_t i = 0; i < reports.size(); i += 2)
    EXPECT_EQ(reports[i + 1], (std::pair<int, std::string>{16, REPORT_G}));

  // Without a flight model the aircraft counts as flying.
  const std::pair<int, int> variants[] = {{5, 8}, {6, 9}, {7, 10}, {8, 8}, {10, 10}, {3, 3}, {0, 0}};
  // In flight the codes 5, 6 and 7 move up by 3 to 8, 9 and 10. The other codes tried here,
  // including 8 and 10 themselves, come back unchanged.
  for (const auto& [code, inFlight] : variants)
    EXPECT_EQ(made->getFlightStateDamageType(code), inFlight) << code;
}

TEST_F(PlaneQueriesTest, NullArgumentsOfTheTransformsAreRefusedUntouched)
{
  // A flight model is present this time, so the null argument is the one reason left to refuse.
  CPlane* made = flying();
  double out[3] = {7.0, 7.0, 7.0};
  const double in[3] = {1.0, 0.0, 0.0};
  EXPECT_FALSE(made->calcPosition_wcsByPosition_ocs(nullptr, out));
  EXPECT_FALSE(made->calcVector3D_wcsByVector3D_ocs(in, nullptr));
  EXPECT_FALSE(made->calcVector3D_ocsByVector3D_wcsDouble(nullptr, out));
  EXPECT_FALSE(made->calcVector3D_ocsByVector3D_wcs(nullptr, nullptr));
  EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{7.0, 7.0, 7.0}));
  // Four calls give four identical reports. The last call passes two nulls and still reports once.
  EXPECT_EQ(takeReports(), (Reports(4, {16, REPORT_F})));
  // Distinct starting values show that a refused call writes neither output.
  double tas = 5.0, wind = 6.0;
  EXPECT_EQ(made->calcTrueAirSpeedAndWindComponent(nullptr, tas, wind), TVK::RESULT_NOT_CREATED);
  EXPECT_EQ(tas, 5.0);
  EXPECT_EQ(wind, 6.0);
  EXPECT_EQ(takeReports(),
            (Reports{{16, "The pointer to the Position_acs is NULL!\n\nAirplane model name: \"Fighter A\""}}));
}

TEST_F(PlaneQueriesTest, AnOwnedAircraftAnswersFromItsFlightModel)
{
  CPlane* made = flying();
  TVK::CAeroplane* aeroplane = made->getAeroplane();
  const TVK::SInstruments& instruments = *aeroplane->getPointerToInstruments();
  // The instruments read in km/h and the query answers in m/s. The comparison is exact, so the
  // query has to use this same float factor; 1 / 3.6 in double could differ in the last digit.
  EXPECT_EQ(made->getTAS(), float(instruments.m_dTAS * 0.2777778f));
  EXPECT_EQ(made->getEAS(), float(instruments.m_dEAS * 0.2777778f));
  EXPECT_NEAR(made->getTAS(), 100.0f, 1.0f);
  // At 1000 m the true airspeed is 1.0498 times the equivalent one, so 100 m/s should read about
  // 95.3.
  EXPECT_NEAR(made->getEAS(), made->calcTAS(1000.0, 100.0) > 0 ? 100.0f / 1.0498f : 0.0f, 1.0f);
  EXPECT_EQ(made->getWind(), 0.0f);

  TVK::CVector3D expected;
  // The query must be the flight model's own vector, merely narrowed to float, hence the exact
  // comparisons.
  aeroplane->getVectorTAS_wcs(expected);
  Vec3f tas;
  made->getTrueAirSpeed_wcs(tas);
  EXPECT_EQ(tas.x, float(expected.x));
  EXPECT_EQ(tas.y, float(expected.y));
  EXPECT_EQ(tas.z, float(expected.z));
  Vec3f eas;
  made->getEquivalentAirSpeed_wcs(eas);
  // Compares squared lengths, so the vector and the scalar query must agree on the speed whatever
  // the direction. Near 95 m/s the tolerance of 1.0 is about 0.005 m/s.
  EXPECT_NEAR(eas.x * eas.x + eas.y * eas.y + eas.z * eas.z, made->getEAS() * made->getEAS(), 1.0);

  // Own axes to the world and back through the dynamic body.
  const double arm[3] = {1.5, -0.25, 3.0};
  // Turning the arm to the world and back must return it almost to the last digit, since both
  // turns are done in double.
  double world[3] = {}, back[3] = {};
  ASSERT_TRUE(made->calcVector3D_wcsByVector3D_ocs(arm, world));
  ASSERT_TRUE(made->calcVector3D_ocsByVector3D_wcsDouble(world, back));
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(back[i], arm[i], 1e-12);
  double point[3] = {};
  ASSERT_TRUE(made->calcPosition_wcsByPosition_ocs(arm, point));
  // A position is the turned arm plus the body's place in the world, so taking the turned arm away
  // must leave the body's height.
  EXPECT_NEAR(point[1] - world[1], aeroplane->getDynamicBody().getPosition().y, 1e-9);

  // In the air, hit materials take their in-flight variants.
  EXPECT_EQ(made->getFlightStateDamageType(6), 9);
  // 9 is already an in-flight code and is not raised a second time.
  EXPECT_EQ(made->getFlightStateDamageType(9), 9);
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneQueriesTest, TheTrueAltitudeIsTheHeightAboveTheGroundUnderTheAircraft)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  made->setPosition(10.0, 250.5, -20.0);
  // Without its flight model the aircraft places only its body, and says so.
  const auto placed = takeReports();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].first, 16);
  // The ground lies at 0, so the altitude is simply the height. 250.5 and 12.25 have exact float
  // values, which allows the exact comparison.
  EXPECT_EQ(made->getTrueAltitude(), 250.5f);
  // Measures from the point passed in, not from where the aircraft is.
  EXPECT_EQ(made->getTrueAltitudeAt({0.0f, 12.25f, 0.0f}), 12.25f);
  EXPECT_TRUE(takeReports().empty());
  // The same answer must come through the reports interface, so a caller holding only that sees
  // the same altitude.
  const IAircraftReports* reports = made;
  EXPECT_EQ(reports->getTrueAltitude(), 250.5f);

  // Released, the aircraft has no terrain: reported, and without a mission the ground is at 0.
  made->deinit();
  EXPECT_EQ(made->getTrueAltitude(), 250.5f);
  // Read directly and not through takeReports(), because the reporting method's name is checked
  // too.
  const std::vector<TVK::CDebugInfo::SReport> found = TVK::CDebugInfo::getReports();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].m_iLevel, 2);
  EXPECT_EQ(found[0].m_sMethod, "SimulationSystem::CPlane::getTrueAltitude");
  EXPECT_EQ(found[0].m_sText, "ASSERTE!");
}

TEST_F(PlaneQueriesTest, TheTrueAltitudeWithoutTerrainReadsTheMissionLandscape)
{
  // The mission is opened before the aircraft is made, and its landscape supplies the ground
  // height once the aircraft has no terrain.
  openMission("Multiplayer/Dogfight/example.mission");
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  const float x = 1500.0f, z = 2500.0f;
  // The expected ground is read at the same x and z, and the aircraft is placed 300 m above it.
  // The answer must then be 300, whatever the landscape's height is there.
  const double ground = m_Manager->getDBLandscape()->getHeight(x, z, nullptr, 6);
  made->setPosition(x, ground + 300.0, z);
  made->deinit();
  takeReports();
  EXPECT_NEAR(made->getTrueAltitude(), 300.0f, 1e-3f);
  // Falling back to the landscape still answers correctly, but the absent terrain is reported all
  // the same.
  EXPECT_EQ(takeReports(), (Reports{{2, "ASSERTE!"}}));
}

TEST_F(PlaneQueriesTest, TheRelativeWindAndItsCrosswindFold)
{
  // The wind direction and the two angles that must follow from it, all in degrees.
  struct SCase
  {
    // The air's motion: x = cos, z = sin of the direction.
    float m_fDirectionDeg;
    // Equals 180 minus the wind's direction, brought into the range of -180 to 180: 60 gives 120,
    // and -45 gives 225, which becomes -135.
    float m_fRelative;
    // The relative angle folded at 90 degrees, keeping its sign: 120 becomes 180 - 120 = 60 and
    // -135 becomes -45, while 30 and -10 stay as they are.
    float m_fCrosswind;
  };
  // The body's velocity stays 0 outside the world's step, so the air past the aircraft moves with
  // the wind; the aircraft flies level along +x inside the ground layer.
  const SCase cases[] = {{60.0f, 120.0f, 60.0f},   {-45.0f, -135.0f, -45.0f}, {90.0f, 90.0f, 90.0f},
                         {-90.0f, -90.0f, -90.0f}, {150.0f, 30.0f, 30.0f},    {-170.0f, -10.0f, -10.0f}};
  // The wind is set before the aircraft is made, so the single step inside flying() already runs
  // in it. The height of 5 m keeps the aircraft in the ground layer, where this wind blows.
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_fDirectionDeg);
    TVK::CAtmosphere::createInstance()->setGroundWind(c.m_fDirectionDeg * float(std::numbers::pi) / 180.0f, 5.0f);
    CPlane* made = flying(5.0, false);
    EXPECT_NEAR(made->getWind(), 5.0f, 1e-4f);
    EXPECT_NEAR(made->getRelativeWindDirection(), c.m_fRelative, 0.1f);
    EXPECT_NEAR(made->getCrosswindAngle(), c.m_fCrosswind, 0.1f);
  }
  TVK::CAtmosphere::createInstance()->setGroundWind(0.0f, 0.0f);
  // Without wind there is no direction to measure, and both angles are expected to be exactly 0.
  CPlane* calm = flying(5.0, false);
  EXPECT_EQ(calm->getRelativeWindDirection(), 0.0f);
  EXPECT_EQ(calm->getCrosswindAngle(), 0.0f);
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneQueriesTest, HitSurfaceCodesFromThePartValue)
{
  // Every case is put to both aircraft, which makes the flight state the only difference between
  // the two expected codes.
  CPlane* inFlight = flying();
  CPlane* onGround = standing();
  const std::string undefined = "The type of material is undefined!\n\nAirplane model name: \"Fighter A\"";
  // m_bFound and m_Value stand for the result of a part lookup, so the cases need no real hit. The
  // two numbers are the final codes in the air and on the ground.
  struct SCase
  {
    const char* m_sTrace;
    bool m_bFound;
    SPlanePartValue m_Value;
    const char* m_sConvex;
    std::int32_t m_iFlying;
    std::int32_t m_iGround;
    bool m_bReported;
  };
  // Item 3 and part 0 just make it a value that names a part; the materials and the share are what
  // the cases vary.
  auto value = [](std::int32_t material, std::int32_t second, double share) {
    SPlanePartValue v;
    v.m_iItemIdx = 3;
    v.m_iPartIdx = 0;
    v.m_iMaterial = material;
    v.m_iMaterial2 = second;
    v.m_dMaterialShare = share;
    return v;
  };
  // Materials 1 and 2 give 6 and the rest give 7, each raised by 3 in the air. Materials 0 and 8
  // are reported as undefined, except on the screen convex. A share of 1 keeps the first material
  // and a share of 0 takes the second, so the outcome does not hang on a random draw.
  const SCase cases[] = {
    {"no part", false, SPlanePartValue(), "Fuse_Ctl_0", 0, 0, false},
    {"metal", true, value(2, 0, 1.0), "Fuse_Ctl_0", 9, 6, false},
    {"metal 1", true, value(1, 0, 1.0), "Fuse_Ctl_0", 9, 6, false},
    {"misc 3", true, value(3, 0, 1.0), "Fuse_Ctl_0", 10, 7, false},
    {"misc 7", true, value(7, 0, 1.0), "Fuse_Ctl_0", 10, 7, false},
    {"undefined, screen", true, value(0, 0, 1.0), "~eng01_scr1", 10, 7, false},
    {"undefined", true, value(0, 0, 1.0), "Fuse_Ctl_0", 10, 7, true},
    {"undefined 8", true, value(8, 0, 1.0), "Fuse_Ctl_0", 10, 7, true},
    {"second kept out", true, value(1, 4, 1.0), "Fuse_Ctl_0", 9, 6, false},
    {"second taken", true, value(1, 4, 0.0), "Fuse_Ctl_0", 10, 7, false},
    {"the no-part value found", true, SPlanePartValue(), "Fuse_Ctl_0", 10, 7, true},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sTrace);
    for (auto [made, expected] : {std::pair{inFlight, c.m_iFlying}, std::pair{onGround, c.m_iGround}})
    {
      // A base of 0 means no part was hit and is left as it is; other codes are turned into their
      // flight state variant.
      const std::int32_t base = surfaceBaseCode(c.m_bFound, c.m_Value, c.m_sConvex, *made);
      EXPECT_EQ(base == 0 ? 0 : made->getFlightStateDamageType(base), expected);
      const Reports reports = takeReports();
      // Compared on each pass, also when nothing is expected, so a stray report is pinned to its
      // case.
      const Reports expectedReports = c.m_bReported ? Reports{{21, undefined}} : Reports{};
      EXPECT_EQ(reports, expectedReports);
    }
  }
}

TEST_F(PlaneQueriesTest, TheNoPartValueDrawsNoRandomNumber)
{
  CPlane* made = flying();
  // The generator is one shared instance, so an extra draw anywhere would shift the numbers that
  // later callers get.
  TVK::CRandomizer* random = TVK::CRandomizer::instance();
  random->seed(77);
  // With the same seed the first number is known. If the queries below drew one, the read at the
  // end would return the second number and differ.
  const float first = random->getRandom();
  random->seed(77);
  // A missing convex is reported and answers the no-part value.
  EXPECT_EQ(made->getSurfaceType(nullptr), 0);
  const double point[3] = {};
  EXPECT_EQ(made->getHitMaterial(nullptr, point), 0);
  EXPECT_EQ(surfaceBaseCode(false, SPlanePartValue(), "Fuse_Ctl_0", *made), 0);
  EXPECT_EQ(random->getRandom(), first);
  const std::pair<int, std::string> missing{16, "Input pointer to the Object Convex is NULL!"};
  // Two reports for the two null convexes. surfaceBaseCode() with no part found adds none.
  EXPECT_EQ(takeReports(), (std::vector<std::pair<int, std::string>>{missing, missing}));
}
} // namespace
