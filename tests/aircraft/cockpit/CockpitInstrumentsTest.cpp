// The instruments of "COCKPIT": an "INSTRUMENT" block's lamps and linear indicators as the flight
// model's cockpit holds them, and the faults that leave an indicator out with their block paths.
#include "tests/aircraft/fuel/FuelWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitIndicators.h"

using namespace PlaneTest;

namespace
{
using CockpitInstrumentsTest = FuelWorldTest;

// Builds bombers from aircraft text and inspects the fuel gauge, instrument 10, that the flight
// model holds afterwards. GAUGE is the gauge block as text; the later tests hand it to bomberWith
// together with the block that takes its place, then find the result through the instrument
// helper. One test reads the shipped gauge, one a richer block with two lamps and filters, and the
// last a series of faulty blocks whose reports are checked along with what survived.
const std::string GAUGE = "[INSTRUMENT 10]\nName = \"Fuel gauge\"\nLamp = 1, 0, 60, 140\n[INDICATOR 2]\nRange = 0, 600\n"
                          "DrawArgIdx = 141\nElectric = false\n[end]\n[end]\n";

// Gives null for a missing plane or aeroplane, and through the dynamic_cast also for an element
// that is not an instrument, so callers test a single pointer.
TVK::CCockpitInstrument* instrument(CPlane* plane, int number)
{
  if (!plane || !plane->getAeroplane())
    return nullptr;
  return dynamic_cast<TVK::CCockpitInstrument*>(
    plane->getAeroplane()->getPointerToCockpitInstruments()->getPointerToElement(number));
}

TEST_F(CockpitInstrumentsTest, TheShippedBomberHasItsFuelGaugeWithLampAndNeedle)
{
  CPlane* bomber = built(shipped("bomber_a.txt"));
  EXPECT_TRUE(m_Reports.empty()) << reportList();
  TVK::CCockpitInstrument* gauge = instrument(bomber, 10);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->getType(), TVK::COCKPIT_ELEMENT_INSTRUMENT);
  EXPECT_EQ(gauge->getName(), "Fuel gauge");
  // The Lamp line and the INDICATOR block count alike: one of each makes two.
  ASSERT_EQ(gauge->getIndicatorsCount(), 2);

  const TVK::CCockpitIndicator* lamp = gauge->getPointerToIndicatorByID(1);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->getType(), TVK::COCKPIT_INDICATOR_LAMP);
  const auto* lampSpec = dynamic_cast<const TVK::CLampSpecification*>(lamp->getSpecification());
  ASSERT_NE(lampSpec, nullptr);
  // The line "Lamp = 1, 0, 60, 140" gives the indicator number, lower limit, upper limit and draw
  // argument, in that order.
  EXPECT_DOUBLE_EQ(lampSpec->m_dLower, 0.0);
  EXPECT_DOUBLE_EQ(lampSpec->m_dUpper, 60.0);
  EXPECT_EQ(lampSpec->m_iDrawArgument, 140);

  const TVK::CCockpitIndicator* needle = gauge->getPointerToIndicatorByID(2);
  ASSERT_NE(needle, nullptr);
  EXPECT_EQ(needle->getType(), TVK::COCKPIT_INDICATOR_LINEAR);
  const auto* needleSpec = dynamic_cast<const TVK::CLinearIndicatorSpecification*>(needle->getSpecification());
  ASSERT_NE(needleSpec, nullptr);
  EXPECT_DOUBLE_EQ(needleSpec->m_dUpper, 600.0);
  EXPECT_EQ(needleSpec->m_iDrawArgument, 141);
  EXPECT_FALSE(needleSpec->m_bElectric);
  // The block has no FILTER blocks, which leaves an empty filter list and not a missing one.
  EXPECT_EQ(needleSpec->getFilterSpecification().getNumFilters(), 0);

  // The fighter's gauge too.
  CPlane* fighter = built(shipped("fighter_a.txt"));
  EXPECT_TRUE(m_Reports.empty()) << reportList();
  ASSERT_NE(instrument(fighter, 10), nullptr);
  EXPECT_EQ(instrument(fighter, 10)->getIndicatorsCount(), 2);
}

TEST_F(CockpitInstrumentsTest, LampsAndIndicatorsShareTheInstrumentsNumbers)
{
  CPlane* made = built(bomberWith(GAUGE, "[INSTRUMENT 10]\nLamp = 1, 0, 60, 140\nLamp = 2, 0.5, 1.5, 142\n"
                                         "[INDICATOR 3]\nRange = -1, 1\nDrawArgIdx = 141\nElectric = true\n"
                                         "[FILTER 1]\nType = \"APERIODIC\"\nResponseTime = 0.5\n[end]\n"
                                         "[FILTER 2]\nType = \"LINEAR\"\nTimeConstant = 2\n[end]\n[end]\n[end]\n"));
  EXPECT_TRUE(m_Reports.empty()) << reportList();
  TVK::CCockpitInstrument* gauge = instrument(made, 10);
  ASSERT_NE(gauge, nullptr);
  // The replacement block has no Name line; that gives an empty name and no report.
  EXPECT_EQ(gauge->getName(), "");
  // Lamps 1 and 2 plus the indicator block 3 make three, found by number through the same lookup.
  EXPECT_EQ(gauge->getIndicatorsCount(), 3);
  const auto* second = dynamic_cast<const TVK::CLampSpecification*>(gauge->getPointerToIndicatorByID(2)->getSpecification());
  ASSERT_NE(second, nullptr);
  EXPECT_DOUBLE_EQ(second->m_dLower, 0.5);
  EXPECT_DOUBLE_EQ(second->m_dUpper, 1.5);
  EXPECT_EQ(second->m_iDrawArgument, 142);
  const auto* needle =
    dynamic_cast<const TVK::CLinearIndicatorSpecification*>(gauge->getPointerToIndicatorByID(3)->getSpecification());
  ASSERT_NE(needle, nullptr);
  EXPECT_DOUBLE_EQ(needle->m_dLower, -1.0);
  EXPECT_TRUE(needle->m_bElectric);
  const TVK::CProtectedFilterSpecification& filters = needle->getFilterSpecification();
  ASSERT_EQ(filters.getNumFilters(), 2);
  // Filters are read from index 0 while their blocks are numbered from 1, so getFilter(0) is the
  // block FILTER 1.
  EXPECT_EQ(filters.getFilter(0)->getType(), TVK::FILTER_APERIODIC);
  EXPECT_EQ(filters.getFilter(1)->getType(), TVK::FILTER_LINEAR);
}

TEST_F(CockpitInstrumentsTest, AFaultyIndicatorIsLeftOutAndTheInstrumentStays)
{
  struct SCase
  {
    std::string m_sInstrument;
    int m_iIndicators;
    int m_iLevel;
    std::string m_sText;
  };
  // The count is what remains after the fault. A missing Range or an unknown block leaves the
  // lamp, so 1; the second case has no lamp to begin with, so 0. In the last case the lamp already
  // holds number 1 and the later indicator is refused.
  const SCase cases[] = {
    {"[INSTRUMENT 10]\nLamp = 1, 0, 60, 140\n[INDICATOR 2]\nDrawArgIdx = 141\n[end]\n[end]\n", 1, 17,
     "Block [COCKPIT]->[INSTRUMENT=10]->[INDICATOR=2]:\n\nThe number of variables \"Range\" is not equal to 1!\n"
     "Number of variables: 0"},
    {"[INSTRUMENT 10]\n[INDICATOR 2]\nRange = 0, 600\nDrawArgIdx = 141\n[FOO 1]\n[end]\n[end]\n[end]\n", 0, 19,
     "Block [COCKPIT]->[INSTRUMENT=10]->[INDICATOR=2]:\n\nUnknown Internal Block #1 found!\nBlock name: \"FOO\""},
    {"[INSTRUMENT 10]\nLamp = 1, 0, 60, 140\n[NEEDLE 2]\n[end]\n[end]\n", 1, 19,
     "Block [COCKPIT]->[INSTRUMENT=10]:\n\nUnknown Internal Block #1 found!\nBlock name: \"NEEDLE\""},
    {"[INSTRUMENT 10]\nLamp = 1, 0, 60, 140\n[INDICATOR 1]\nRange = 0, 600\nDrawArgIdx = 141\n[end]\n[end]\n", 1, 20,
     "Indicator 1 already exists!"},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sInstrument);
    CPlane* made = built(bomberWith(GAUGE, c.m_sInstrument));
    TVK::CCockpitInstrument* gauge = instrument(made, 10);
    // The plane and its instrument must exist despite the fault, or there would be nothing to
    // count.
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->getIndicatorsCount(), c.m_iIndicators);
    EXPECT_TRUE(reported(c.m_iLevel, c.m_sText)) << reportList();
    // Each fault is reported twice: once where it occurs, and once at level 12 for the whole
    // COCKPIT block.
    EXPECT_TRUE(reported(12, "Block [COCKPIT]\n\nCockpit is not initialized!")) << reportList();
  }
}
} // namespace
