// The aircraft's configuration: the key table and its limits, the AI file's performance tables,
// the engines of the plane type with their sound commands, the repair split and initTVK.
#include "PlaneWorld.h"

#include "interfaces/flightmodel/Pilot.h"
#include "objects/Deviator.h"

#include <cmath>
#include <cstring>

using namespace PlaneTest;

namespace
{
using PlaneConfigTest = PlaneWorldTest;

TEST_F(PlaneConfigTest, InitialSpeedInAirIsLimitedTo200To700)
{
  struct SCase
  {
    const char* m_sLine;
    float m_fSpeed;
  };
  // The row without the key gives 200, the same as the lower limit, and 450.5 shows that a value
  // inside the range keeps its fraction.
  for (const SCase& c : {SCase{"InitialSpeedInAir = 150", 200.0f}, SCase{"InitialSpeedInAir = 900", 700.0f},
                         SCase{"", 200.0f}, SCase{"InitialSpeedInAir = 450.5", 450.5f}})
  {
    SCOPED_TRACE(c.m_sLine);
    CPlane* made = plane(fighter(c.m_sLine));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getInitialSpeedInAir(), c.m_fSpeed);
  }
}

TEST_F(PlaneConfigTest, PerformanceTablesTakeTheirDefaultsBelowTwoPairs)
{
  using CTable = CPerformanceTable;
  // The expected table when the file holds fewer than two pairs.
  const CTable defaults = {{0, 0}, {100, 15}, {500, 60}, {1000, 135}, {2000, 300}, {4000, 660}};
  struct SCase
  {
    const char* m_sLines;
    CTable m_ClimbTime;
  };
  // One pair is dropped in favour of the whole default table, not merged with it; two pairs
  // replace it. Negative numbers are raised to 0 one by one, so (-5, 60) becomes (0, 60) and
  // (3000, -2) becomes (3000, 0), and such pairs still count toward the two.
  const SCase cases[] = {
    {"", defaults},
    {"climbtime = 1000, 60\n", defaults},
    {"climbtime = 1000, 60\nclimbtime = 3000, 200\n", {{1000, 60}, {3000, 200}}},
    {"climbtime = -5, 60\nclimbtime = 3000, -2\n", {{0, 60}, {3000, 0}}},
  };
  int index = 0;
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sLines);
    // Each case its own class, so the pooled AI file is read afresh.
    const std::string type = "type" + std::to_string(index++);
    // The AI file is found by the plane class, so it must be written under that name before the
    // aircraft is made.
    write("LuaScripts/AI/" + type + ".txt",
          std::string("[performance]\nMaxClimbCAS = 250\nPriorityType = 2\n") + c.m_sLines + "[end]\n[cruise]\nMinCruiseCAS = 310\n[end]\n");
    CPlane* made = plane("class_name = CPlane\nplane_class = \"" + type + "\"\n");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClimbTime(), c.m_ClimbTime);
    // The file gives no lines for these three tables, so they show their defaults whatever the
    // climb table holds.
    EXPECT_EQ(made->getTurnTimeAlt(), (CTable{{0, 25}, {8000, 25}}));
    EXPECT_EQ(made->getTurnOptimalCAS(), (CTable{{0, 300}, {8000, 300}}));
    EXPECT_EQ(made->getMaxAltTAS(), (CTable{{0, 179}, {100, 180}, {500, 185}, {1000, 190}, {2000, 200}, {4000, 210}}));
    EXPECT_EQ(made->getMaxClimbCAS(), 250.0f);
    // Keys missing from a file that does exist also fall back to their defaults.
    EXPECT_EQ(made->getMaxClimbRate(), 5.0f);
    EXPECT_EQ(made->getMaxAltitude(), 9999.0f);
    EXPECT_EQ(made->getPriorityType(), 2);
    // The cast goes through the body base, the way a caller holding only a CPhysicsBody would
    // reach the role interface.
    const auto* role = dynamic_cast<const IAircraftRole*>(static_cast<CPhysicsBody*>(made));
    ASSERT_NE(role, nullptr) << "a spotter reads the class of a body";
    EXPECT_EQ(role->getPriorityType(), 2);
    EXPECT_EQ(made->getMinCruiseCAS(), 310.0f);
  }
}

TEST_F(PlaneConfigTest, WithoutAnAIFileEveryPerformanceValueIsItsDefault)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  // Compared with the test above, the climb speed is now the default 270 instead of the file's
  // 250, the priority 0 instead of 2 and the cruise speed 270 instead of 310.
  EXPECT_EQ(made->getMaxClimbCAS(), 270.0f);
  EXPECT_EQ(made->getMaxClimbRate(), 5.0f);
  EXPECT_EQ(made->getMaxAltitude(), 9999.0f);
  EXPECT_EQ(made->getCruiseFuelRate(), 1.0f);
  EXPECT_EQ(made->getPriorityType(), 0);
  EXPECT_EQ(made->getMinCruiseCAS(), 270.0f);
}

TEST_F(PlaneConfigTest, RepairTimeSplitsIntoFifteenWeightedStages)
{
  struct SCase
  {
    const char* m_sLine;
    float m_fTotal;
  };
  // The weights add up to 28, so a stage takes its weight times the total over 28. With 280 s one
  // unit of weight is 10 s.
  const float weights[] = {1, 2, 3, 2, 2, 2, 2, 1, 2, 1, 2, 2, 2, 2, 2};
  // A missing key gives 300 s, and 0.2 is raised to the minimum of 1 s, which is then split like
  // any other total.
  for (const SCase& c : {SCase{"RepairTime = 280", 280.0f}, SCase{"", 300.0f}, SCase{"RepairTime = 0.2", 1.0f}})
  {
    SCOPED_TRACE(c.m_sLine);
    CPlane* made = plane(fighter(c.m_sLine));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getRepairTime(), c.m_fTotal);
    for (int stage = 0; stage < CPlane::REPAIR_STAGES; ++stage)
      EXPECT_FLOAT_EQ(made->getRepairStageTime(stage), weights[stage] * c.m_fTotal / 28.0f);
  }
  // Negative flow and re-arm times are raised to 0, while the repair time beside them is still
  // read normally.
  CPlane* made = plane(fighter("RepairTime = 280\nReFuelFlow = -3\nBombHolderReArmTime = -1"));
  ASSERT_NE(made, nullptr);
  // The first four stages written out in seconds, from the weights 1, 2, 3 and 2, as a check that
  // does not depend on the formula above.
  const float seconds[] = {10, 20, 30, 20};
  for (int stage = 0; stage < 4; ++stage)
    EXPECT_FLOAT_EQ(made->getRepairStageTime(stage), seconds[stage]);
  EXPECT_EQ(made->getReFuelFlow(), 0.0f);
  EXPECT_EQ(made->getBombHolderReArmTime(), 0.0f);
}

TEST_F(PlaneConfigTest, KeyTableDefaultsAndValues)
{
  CPlane* defaults = plane(fighter());
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->getBannerAttachId(), 100);
  EXPECT_FALSE(defaults->isKeepNetworkImages());
  EXPECT_EQ(defaults->getMinCAS(), 100);
  EXPECT_EQ(defaults->getMaxCAS(), 500);
  EXPECT_EQ(defaults->getFlarePath(), "");
  EXPECT_EQ(defaults->getFuelTankExplosionPath(true), "LuaScripts/WorldObjects/explosions/Detonation/FuelTank.txt");
  EXPECT_EQ(defaults->getFuelTankExplosionPath(false), "LuaScripts/WorldObjects/explosions/Detonation/FuelTankGnd.txt");
  EXPECT_EQ(defaults->getParallaxDistance(), 150.0f);
  // The snow trail exists only when its section is in the file, so code using it has to allow for
  // null.
  EXPECT_EQ(defaults->getSnowTrail(), nullptr);
  EXPECT_NE(defaults->getFlareStore(), nullptr);
  EXPECT_FALSE(defaults->isFlareDisabled());
  // A limit of -1 means that the file did not set it; the two set further down show that a given
  // value replaces it.
  for (int limit = 0; limit < CPlane::FL_COUNT; ++limit)
    EXPECT_EQ(defaults->getFlightLimit(limit), -1.0f);
  EXPECT_EQ(defaults->getControlState() & 0x40, 0x40);

  CPlane* set = plane(fighter("KeepNetworkImages = true\nBannerAttachId = 7\nmin_CAS = 150\nmax_CAS = 620\n"
                              "SeatBackAngle = 75\nAntiGSuitSupport = 1\nDangerAoA = 18\nExhaustMaxTemperature = 900\n"
                              "FlareDisabled = true\nFlarePath = \"LuaScripts/Flares.txt\"\n"
                              "[snowtrail]\nMaxDeviation = 0.5\nPeriods = 1, 2\n[end]\n"));
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->isKeepNetworkImages());
  EXPECT_EQ(set->getBannerAttachId(), 7);
  EXPECT_EQ(set->getMinCAS(), 150);
  EXPECT_EQ(set->getMaxCAS(), 620);
  // The angle is given in degrees, limited to 60 and stored in radians: 75 becomes 60 *
  // 0.017453292, about 1.047.
  EXPECT_FLOAT_EQ(set->getSeatBackAngle(), 60.0f * 0.017453292f);
  EXPECT_TRUE(set->isAntiGSuitSupported());
  EXPECT_EQ(set->getFlightLimit(CPlane::FL_DANGER_AOA), 18.0f);
  EXPECT_EQ(set->getFlightLimit(CPlane::FL_EXHAUST_MAX_T), 900.0f);
  EXPECT_TRUE(set->isFlareDisabled());
  EXPECT_EQ(set->getFlarePath(), "LuaScripts/Flares.txt");
  ASSERT_NE(set->getSnowTrail(), nullptr);
  EXPECT_EQ(set->getSnowTrail()->m_fAmplitudeTarget, 1.0f);
  EXPECT_EQ(set->getSnowTrail()->m_fFrequencyTarget, 0.1f);
  // The deviation comes from the section as written.
  EXPECT_EQ(set->getSnowTrail()->m_fMaxDeviation, 0.5f);
}

TEST_F(PlaneConfigTest, TextsLongerThanTheirFieldAreReportedAndNotStored)
{
  // The two lengths on either side of the limit: 79 characters are stored whole, 80 are refused,
  // not cut short.
  const std::string path79(79, 'p');
  const std::string path80(80, 'p');
  CPlane* fits = plane(fighter("FlarePath = \"" + path79 + "\""));
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(fits->getFlarePath(), path79);
  // Drops the reports of the first aircraft, so that only the two long texts are counted.
  takeReports();
  CPlane* tooLong = plane(fighter("FlarePath = \"" + path80 + "\"\nFuelTankExplosionSlowOrLow = \"" + path80 + "\""));
  ASSERT_NE(tooLong, nullptr);
  EXPECT_EQ(tooLong->getFlarePath(), "");
  // A refused text leaves the field as it was, so the explosion path keeps its default and the
  // flare path stays empty.
  EXPECT_EQ(tooLong->getFuelTankExplosionPath(false), "LuaScripts/WorldObjects/explosions/Detonation/FuelTankGnd.txt");
  int longReports = 0;
  for (const auto& [level, text] : takeReports())
    if (level == 21 && text.find("is longer than 79 characters and is not stored!") != std::string::npos)
      ++longReports;
  // One report for each of the two keys: the first refusal does not stop the second key from being
  // read.
  EXPECT_EQ(longReports, 2);
}

TEST_F(PlaneTypeTableTest, EnginesFireAndSoundCommandsFollowThePlaneType)
{
  struct SCase
  {
    const char* m_sClass;
    int m_iType;
    int m_iEngines;
    int m_iFireEngine;
  };
  // The last column is the engine whose fire reaches the pilot, counted from 0, and -1 matches
  // none. The class without a type gets type 0 and still one engine.
  const SCase cases[] = {
    {"t1", 1, 1, 0}, {"t12", 12, 3, 1}, {"t30", 30, 2, -1}, {"t31", 31, 1, -1}, {"t100", 100, 1, -1}, {"none", 0, 1, -1},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sClass);
    // The reports to be counted are made while the aircraft is built, so the list is emptied just
    // before that.
    takeReports();
    CPlane* made = plane(std::string("class_name = CPlane\nplane_class = \"") + c.m_sClass + "\"\n");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getPlaneType(), c.m_iType);
    EXPECT_EQ(made->getEnginesCount(), c.m_iEngines);
    // All four engine records are checked, including those beyond the aircraft's own engines,
    // which must stay 0.
    for (int engine = 0; engine < 4; ++engine)
      EXPECT_EQ(made->getFragmentState().m_Engines[engine].m_bFireReachesPilot, engine == c.m_iFireEngine ? 1 : 0);
    int rangeReports = 0;
    for (const auto& [level, text] : takeReports())
      if (level == 21 && text.starts_with("Plane type is out of range"))
      {
        EXPECT_EQ(text, "Plane type is out of range: [1...100]!\nm_planeType = 0");
        ++rangeReports;
      }
    // The engines' and the oil radiators' texts.
    EXPECT_EQ(rangeReports, c.m_iType == 0 ? 2 : 0);
    // Second engine: 40 sound commands; a third engine's set one id higher.
    std::int32_t value = -1;
    // The first and last ids of each extra engine's set are probed: 5023 and 5141 for the second,
    // 5024 and 5142 for the third. The ids just outside, 5022 and 5143, must be absent for all
    // types.
    EXPECT_EQ(made->getCommandValue(5023, &value), c.m_iEngines >= 2);
    EXPECT_EQ(made->getCommandValue(5141, &value), c.m_iEngines >= 2);
    EXPECT_EQ(made->getCommandValue(5024, &value), c.m_iEngines >= 3);
    EXPECT_EQ(made->getCommandValue(5142, &value), c.m_iEngines >= 3);
    EXPECT_FALSE(made->getCommandValue(5143, &value));
    EXPECT_FALSE(made->getCommandValue(5022, &value));
  }
}

TEST_F(PlaneConfigTest, InitTVKCreatesTheFlightModelOnceAndRefusesAnImage)
{
  CPlane* made = plane(fighter());
  ASSERT_NE(made, nullptr);
  // Reports from building the aircraft are dropped, so the empty list checked below speaks for
  // initTVK() alone.
  takeReports();
  ASSERT_TRUE(made->initTVK());
  TVK::CAeroplane* first = made->getAeroplane();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(made->getPilot(), nullptr);
  // The pilot and the body must refer to the same flight model the aircraft holds, not to a second
  // one.
  EXPECT_EQ(made->getPilot()->getAeroplane(), first);
  EXPECT_EQ(made->getBody(), first->getPointerToDynamicBody());
  EXPECT_EQ(made->getContentType(), 1);
  EXPECT_EQ(made->getSubStep(), 0.02);
  EXPECT_TRUE(made->isHotEngine());
  EXPECT_TRUE(made->isAutopilotAllowed());
  for (int option = 0; option < 10; ++option)
    EXPECT_FALSE(made->getAssistOptions()[option]);
  EXPECT_EQ(first->getPointerToCockpitInstruments()->getPointerToRadioReceiver()->getSide(), 1);
  EXPECT_TRUE(takeReports().empty());

  // A second call is refused with a report and keeps the first model, so pointers taken from it
  // stay good.
  EXPECT_FALSE(made->initTVK());
  EXPECT_EQ(made->getAeroplane(), first);
  auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, 2);
  EXPECT_EQ(reports[0].second, "ASSERTE!");

  CPlane* image = plane(fighter());
  ASSERT_NE(image, nullptr);
  // The aircraft has to be made an image before initTVK(), which then returns false without a
  // report: for an image this is a normal case, unlike the repeated call.
  image->setNetworkReplica();
  takeReports();
  EXPECT_FALSE(image->initTVK());
  EXPECT_EQ(image->getAeroplane(), nullptr);
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneConfigTest, TheRadioSideComesFromTheCountry)
{
  struct SCase
  {
    std::int16_t m_iCountry;
    int m_iSide;
    bool m_bReport;
  };
  // Country 101 gives side 1 and 201 side 2. Others, here 301 and 0, fall back to side 1 with one
  // report, so the side alone does not tell a known country from an unknown one.
  for (const SCase& c : {SCase{101, 1, false}, SCase{201, 2, false}, SCase{301, 1, true}, SCase{0, 1, true}})
  {
    SCOPED_TRACE(c.m_iCountry);
    CPlane* made = plane(fighter(), c.m_iCountry);
    ASSERT_NE(made, nullptr);
    // Cleared between making the aircraft and initTVK(), since the side is set in the latter.
    takeReports();
    ASSERT_TRUE(made->initTVK());
    EXPECT_EQ(made->getAeroplane()->getPointerToCockpitInstruments()->getPointerToRadioReceiver()->getSide(), c.m_iSide);
    const auto reports = takeReports();
    ASSERT_EQ(reports.size(), c.m_bReport ? 1u : 0u);
    if (c.m_bReport)
    {
      EXPECT_EQ(reports[0].second, "ASSERTE!");
    }
  }
}

TEST_F(PlaneConfigTest, AnUnknownClassGetsNoFlightModel)
{
  CPlane* made = plane("class_name = CPlane\nplane_class = \"nothing_a\"\n");
  ASSERT_NE(made, nullptr);
  takeReports();
  // The aircraft object itself is made even for an unknown class; it is the flight model that
  // fails, leaving both the model and the pilot null.
  EXPECT_FALSE(made->initTVK());
  EXPECT_EQ(made->getAeroplane(), nullptr);
  EXPECT_EQ(made->getPilot(), nullptr);
  // Calling this without a flight model must end in a report, not in a null dereference.
  made->initContentType();
  const auto reports = takeReports();
  // initTVK() may report more than once, so only a minimum is required, and the text is checked on
  // the last entry, which belongs to initContentType().
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.back().first, 16);
  EXPECT_EQ(reports.back().second, "The pointer to the Airplane is NULL!\n\nAirplane class name: \"nothing_a\"");
}
} // namespace
