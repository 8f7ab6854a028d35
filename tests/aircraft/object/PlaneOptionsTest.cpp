// The options the mission and a spawn request set on an aircraft with its flight model: damageable
// and vulnerable values, fuel, payload variant, gun convergence, the assistance switches, the
// bomb fuse and the spawn settings in their order.
#include "PlaneWorld.h"

#include "interfaces/flightmodel/Pilot.h"

#include <cmath>
#include <limits>

namespace PlaneTest
{
namespace
{
// NaN compares false with everything, so a check of the form "below the minimum or above the
// maximum" would let it through. The tests below use it to prove that each setter deals with it.
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

class PlaneOptionsTest : public PlaneWorldTest
{
protected:
  // Returns null if the aircraft or its flight model cannot be made, so callers assert on the
  // result first. Reports from the set-up are dropped, which lets each test count only its own.
  CPlane* fighterWithFlightModel()
  {
    CPlane* made = make("fighter_a.txt");
    if (!made || !made->initTVK())
      return nullptr;
    takeReports();
    return made;
  }

  static float commandByte(const CPlane& plane, std::int32_t command, int byte)
  {
    // Command bytes come back as fractions from 0 to 1, so a result of -1 means that the command
    // wrote nothing.
    float value = -1.0f;
    plane.getCommandByte(command, byte, &value);
    return value;
  }
};

TEST_F(PlaneOptionsTest, ADamageOptionOutOfRangeIsRefusedAndKeepsTheOldValue)
{
  CPlane* plane = fighterWithFlightModel();
  ASSERT_NE(plane, nullptr);
  // An accepted value other than the default goes in first; otherwise a refused value could not be
  // told from a reset.
  ASSERT_EQ(plane->setOptionsDamageable(0.5f), 0);
  takeReports();
  for (float value : {1.5f, -0.1f, NOT_A_NUMBER})
  {
    SCOPED_TRACE(value);
    EXPECT_EQ(plane->setOptionsDamageable(value), -2);
    EXPECT_EQ(plane->setMissionManagerVulnerable(value), -2);
    EXPECT_EQ(plane->getDamageable(), 0.5);
    EXPECT_EQ(plane->getVulnerable(), 1.0);
    const auto reports = takeReports();
    // Two setters were called with the bad value, and each makes one report.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], std::make_pair(2, std::string("ASSERTE!")));
  }
}

TEST_F(PlaneOptionsTest, TheFlightModelStaysUndamageableForTheFirstUpdatesWhileCommand2000ShowsTheValue)
{
  CPlane* plane = fighterWithFlightModel();
  ASSERT_NE(plane, nullptr);
  plane->setStartMode(0);
  plane->setPosition(0.0, 1000.0, 0.0);
  // The mission manager and the options each give a damageable value. With 0.6 and 0.4 the
  // aircraft shows 0.4, neither the larger value nor the product 0.24.
  EXPECT_EQ(plane->setMissionManagerDamageable(0.6f), 0);
  EXPECT_EQ(plane->setOptionsDamageable(0.4f), 0);
  EXPECT_EQ(plane->setOptionsVulnerable(1.0f), 0);
  // The expected value has to be the float 0.4f: widened to double, it differs from the double 0.4
  // by more than this comparison allows.
  EXPECT_DOUBLE_EQ(plane->getDamageable(), 0.4f);
  // 0.4 of 255 is 102, so this value passes through the byte without rounding loss.
  EXPECT_EQ(commandByte(*plane, 2000, 0), 102.0f / 255.0f);
  EXPECT_EQ(commandByte(*plane, 2000, 1), 1.0f);
  // The aircraft already shows the new values, but the flight model is held at 0 for both until
  // enough updates have run.
  EXPECT_EQ(plane->getAeroplane()->getAirframe().getDamageable(), 0.0);
  EXPECT_EQ(plane->getAeroplane()->getAirframe().getVulnerable(), 0.0);
  // 151 updates of 0.02 s, about 3 s of flight.
  for (int i = 0; i < 151; ++i)
    plane->CPhysicsBody::update(0.02);
  // Update 151 applies the four setters again: both values reach the flight model.
  EXPECT_DOUBLE_EQ(plane->getAeroplane()->getAirframe().getDamageable(), 0.4f);
  EXPECT_EQ(plane->getAeroplane()->getAirframe().getVulnerable(), 1.0);
}

TEST_F(PlaneOptionsTest, APayloadVariantOutOfRangeIsReportedAndAnUndefinedOneSilentlyBecomesTheFirst)
{
  CPlane* plane = fighterWithFlightModel();
  ASSERT_NE(plane, nullptr);
  EXPECT_TRUE(plane->setPayloadVariant(1));
  EXPECT_EQ(plane->getPayloadVariant(), 1);
  // Variant 1 appears in the byte as 2, not 1, while variant 0 appears as 0.
  EXPECT_EQ(commandByte(*plane, 2043, 0), 2.0f / 255.0f);
  EXPECT_TRUE(takeReports().empty());

  // Variant 1 is still selected at this point, so the fall back to 0 can be seen.
  plane->setPayloadVariant(-1);
  EXPECT_EQ(plane->getPayloadVariant(), 0);
  EXPECT_EQ(commandByte(*plane, 2043, 0), 0.0f);
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, 21);
  EXPECT_EQ(reports[0].second, "Payload Variant is out of range: [0...127]!\nPayloadVariant = -1 and will be set to "
                               "0!\n\nAirplane model name: \"Fighter A\"");

  // Variant 1 is selected again for the same reason. 100 lies inside 0 to 127, so the range check
  // passes it; the configuration does not define it, and it becomes 0 without a report.
  plane->setPayloadVariant(1);
  plane->setPayloadVariant(100);
  EXPECT_EQ(plane->getPayloadVariant(), 0);
  EXPECT_TRUE(takeReports().empty());
}

TEST_F(PlaneOptionsTest, TheFirstSelectionOfVariantZeroSetsThePayload)
{
  CPlane* plane = fighterWithFlightModel();
  ASSERT_NE(plane, nullptr);
  // Without the flag the guns of variant 0 would never shoot.
  EXPECT_TRUE(plane->setPayloadVariant(0));
  EXPECT_EQ(plane->getPayloadVariant(), 0);
  // The variant number alone cannot show that the selection took effect, as 0 is also what an
  // untouched aircraft could return. So the command must answer, and must overwrite the -1.
  float byte = -1.0f;
  EXPECT_TRUE(plane->getCommandByte(2043, 0, &byte));
  EXPECT_EQ(byte, 0.0f);
}

TEST_F(PlaneOptionsTest, TheGunConvergenceIsLimitedWithItsReportAndANaNTakesTheDefault)
{
  CPlane* plane = fighterWithFlightModel();
  ASSERT_NE(plane, nullptr);
  struct SCase
  {
    double m_dDistance;
    float m_fStored;
    float m_fByte;
    const char* m_sReport;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The byte maps 50 to 1000 m onto 0 to 255 and rounds to nearest: 525 m is (525 - 50) / 950 =
  // 0.5, or 127.5, giving 128; 150 m is 100 / 950 of 255, or 26.8, giving 27. A distance that is
  // too short goes to the limit 50, but NaN goes to the default 150.
  for (const SCase& c :
       {SCase{20.0, 50.0f, 0.0f,
              "Error inside CPlane::setParallaxDistance(distance):\n\ndistance is out of range: [50...1000] meters!\n"
              "Distance = 20.000000 and wil be limited to 50!\n\nAirplane model name: \"Fighter A\""},
        SCase{1000.0, 1000.0f, 1.0f, nullptr}, SCase{525.0, 525.0f, 128.0f / 255.0f, nullptr},
        SCase{nan, 150.0f, 27.0f / 255.0f,
              "Error inside CPlane::setParallaxDistance(distance):\n\ndistance is out of range: [50...1000] meters!\n"
              "Distance = nan and wil be limited to 150!\n\nAirplane model name: \"Fighter A\""}})
  {
    SCOPED_TRACE(c.m_dDistance);
    plane->setParallaxDistance(c.m_dDistance);
    EXPECT_EQ(plane->getParallaxDistance(), c.m_fStored);
    EXPECT_EQ(commandByte(*plane, 2043, 1), c.m_fByte);
    // Read directly instead of through takeReports(), whose pairs do not carry the method. "auto"
    // makes a copy, so the list survives the clearing on the next line.
    const auto reports = TVK::CDebugInfo::getReports();
    TVK::CDebugInfo::clearReports();
    ASSERT_EQ(reports.size(), c.m_sReport ? 1u : 0u);
    if (c.m_sReport)
    {
      EXPECT_EQ(reports[0].m_iLevel, 21);
      EXPECT_EQ(reports[0].m_sText, c.m_sReport);
      // The reporter's form without line and method.
      EXPECT_EQ(reports[0].m_sMethod, "");
    }
  }
}

TEST_F(PlaneOptionsTest, TheFuelFractionFillsTheTanksUpToTheirCapacityAndANaNChangesNothing)
{
  // The classic fuel system's options.
  fighterOnClassicFuel();
  CPlane* plane = fighterWithFlightModel();
  ASSERT_NE(plane, nullptr);
  TVK::CFuelSystem& fuel = *plane->getAeroplane()->getPointerToFuelSystem();
  const double capacity = fuel.getFuelSystemCapacity();
  // With a capacity of 0 every comparison below would hold without proving anything.
  ASSERT_GT(capacity, 0.0);
  plane->setFuelCapacity(0.5f);
  EXPECT_DOUBLE_EQ(fuel.getFuel(), capacity * 0.5);
  // More than a full tank is cut to the capacity silently; only NaN is reported, and it leaves the
  // fuel as it was.
  plane->setFuelCapacity(1.5f);
  EXPECT_DOUBLE_EQ(fuel.getFuel(), capacity);
  EXPECT_TRUE(takeReports().empty());
  plane->setFuelCapacity(NOT_A_NUMBER);
  EXPECT_DOUBLE_EQ(fuel.getFuel(), capacity);
  EXPECT_EQ(takeReports().size(), 1u);
}

TEST_F(PlaneOptionsTest, ASwitchTurnedOffKeepsThePilotByteAnEarlierTrueSet)
{
  CPlane* plane = fighterWithFlightModel();
  ASSERT_NE(plane, nullptr);
  // The pointer is taken once and read again after each switch, so it must refer to the pilot's
  // live bytes and not to a snapshot.
  const unsigned char* pilot = plane->getPilot()->getSwitchBytes();
  struct SCase
  {
    int m_iOption;
    int m_iPilotByte;
  };
  // The pilot's bytes do not follow the order of the options: option 2 sets byte 5, while option 5
  // sets byte 4.
  for (const SCase& c : {SCase{0, 2}, SCase{1, 3}, SCase{2, 5}, SCase{3, 6}, SCase{4, 7}, SCase{5, 4}, SCase{6, 8},
                         SCase{7, 9}, SCase{8, 10}, SCase{9, 11}})
  {
    SCOPED_TRACE(c.m_iOption);
    EXPECT_EQ(pilot[c.m_iPilotByte], 0);
    plane->setAssistOption(c.m_iOption, true);
    EXPECT_TRUE(plane->getAssistOptions()[c.m_iOption]);
    EXPECT_EQ(pilot[c.m_iPilotByte], 1);
    plane->setAssistOption(c.m_iOption, false);
    EXPECT_FALSE(plane->getAssistOptions()[c.m_iOption]);
    // The option itself is off again, but the pilot's byte stays at 1: turning a switch off does
    // not clear it.
    EXPECT_EQ(pilot[c.m_iPilotByte], 1);
  }
  // Byte 0 sums up bytes 1..7.
  EXPECT_EQ(pilot[0], 1);
}

TEST_F(PlaneOptionsTest, ANonFiniteBombFuseIsRefused)
{
  CPlane* plane = fighterWithFlightModel();
  ASSERT_NE(plane, nullptr);
  plane->setBombFuse(2.5f);
  plane->setBombFuse(NOT_A_NUMBER);
  plane->setBombFuse(std::numeric_limits<float>::infinity());
  EXPECT_EQ(plane->getOptions().m_fBombFuse, 2.5f);
  // One report each for NaN and infinity; the valid 2.5 made none and is still stored.
  EXPECT_EQ(takeReports().size(), 2u);
}

TEST_F(PlaneOptionsTest, EngineNegativeUseGoesToTheFuelSystemAndWithoutAFlightModelIsReported)
{
  // The classic fuel system's options.
  fighterOnClassicFuel();
  CPlane* plane = fighterWithFlightModel();
  ASSERT_NE(plane, nullptr);
  const TVK::CFuelSystem& fuel = *plane->getAeroplane()->getPointerToFuelSystem();
  // Both directions are checked, since this setting, unlike the pilot's bytes, has to follow a
  // change back to false.
  plane->setEngineNegativeUse(true);
  EXPECT_TRUE(fuel.isNegativeUse());
  plane->setEngineNegativeUse(false);
  EXPECT_FALSE(fuel.isNegativeUse());
  EXPECT_TRUE(takeReports().empty());

  // initTVK() is not called on this one, so there is no fuel system to pass the value to. The
  // option is stored all the same, and the call makes one report.
  CPlane* bare = make("fighter_a.txt");
  ASSERT_NE(bare, nullptr);
  bare->setEngineNegativeUse(true);
  EXPECT_TRUE(bare->getOptions().m_bEngineNegativeUse) << "kept for the flight model to come";
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, 16);
  EXPECT_EQ(reports[0].second, "The pointer to the Airplane is NULL!\n\nAirplane class name: \"fighter_a\"");
}

TEST_F(PlaneOptionsTest, TheSpawnSettingsApplyTheRequestAndTheDifficultySwitches)
{
  // The classic fuel system's options.
  fighterOnClassicFuel();
  CPlane* plane = fighterWithFlightModel();
  ASSERT_NE(plane, nullptr);
  SAircraftSpawnSettings settings;
  settings.m_fFuel = 0.25f;
  settings.m_iPayload = 1;
  settings.m_fParallax = 300.0f;
  settings.m_fBombFuse = 1.5f;
  settings.m_bInvulnerability = true;
  settings.m_bUnlimitFuel = true;
  settings.m_bAutoRadiator = true;
  settings.m_bEasyFlight = true;
  settings.m_bNoMoment = true;
  settings.m_bHotEngine = false;
  settings.m_bEngineNoStop = true;
  plane->applySpawnSettings(settings);
  EXPECT_EQ(plane->getPayloadVariant(), 1);
  EXPECT_EQ(plane->getParallaxDistance(), 300.0f);
  EXPECT_EQ(plane->getOptions().m_fBombFuse, 1.5f);
  // Invulnerability takes the vulnerable value to 0 and leaves damageable at 1: the two are
  // separate settings.
  EXPECT_EQ(plane->getVulnerable(), 0.0);
  EXPECT_EQ(plane->getDamageable(), 1.0);
  EXPECT_TRUE(plane->getOptions().m_bUnlimFuel);
  EXPECT_TRUE(plane->getAeroplane()->getPointerToFuelSystem()->isUnlimitedFuel());
  EXPECT_FALSE(plane->isHotEngine());
  // The request has no field set for negative use; it is the engineNoStop switch that turns it on
  // in the fuel system.
  EXPECT_TRUE(plane->getAeroplane()->getPointerToFuelSystem()->isNegativeUse()) << "engineNoStop";
  EXPECT_EQ(plane->getAeroplane()->getPhysicsRealism(), 0);
  const unsigned char* pilot = plane->getPilot()->getSwitchBytes();
  // Bytes 8 to 11 are those of assistance options 6 to 9 in the switch test above; byte 15 is not
  // reached by any option in that test.
  for (int byte : {8, 9, 10, 11, 15})
    EXPECT_EQ(pilot[byte], 1) << byte;
  // Byte 2 belongs to assistance option 0, which this request does not turn on, so it shows that
  // the switches are applied one by one and not all together.
  EXPECT_EQ(pilot[2], 0);
  // Unlimited fuel does not fill the tanks: they hold the requested quarter of the capacity.
  EXPECT_DOUBLE_EQ(plane->getAeroplane()->getPointerToFuelSystem()->getFuel(),
                   plane->getAeroplane()->getPointerToFuelSystem()->getFuelSystemCapacity() * 0.25f);
  EXPECT_TRUE(takeReports().empty());
}
} // namespace
} // namespace PlaneTest
