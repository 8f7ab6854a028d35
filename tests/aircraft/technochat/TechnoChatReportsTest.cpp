// The airframe and equipment reports of the technical chat: the gear, the flap detents, the
// trimmers' first report and ground refuelling.
#include "tests/aircraft/technochat/TechnoChatWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/PipelineSystem.h"

namespace PlaneTest
{
namespace
{
using Pairs = std::vector<std::pair<int, float>>;

TEST_F(TechnoChatTest, TheGearReportsMovingThenLockedAndAReversal)
{
  CPlane* plane = airborne("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CLandingGear* gear = plane->getAeroplane()->getPointerToLandingGear();
  ASSERT_NE(gear, nullptr);
  ASSERT_TRUE(gear->isRetractionGear());
  // In cruise the gear is up, where the report starts.
  ASSERT_EQ(gear->getGearPosition(), 0.0);
  EXPECT_TRUE(codes(pass(plane), 470, 470).empty());
  ASSERT_EQ(gear->gearDnCommand(), TVK::RESULT_OK);
  EXPECT_EQ(pairs(codes(pass(plane), 470, 470)), (Pairs{{470, 0.75f}}));
  EXPECT_TRUE(codes(pass(plane), 470, 470).empty()) << "still on its way";
  gear->setGearPosition(1.0);
  EXPECT_EQ(pairs(codes(pass(plane), 470, 470)), (Pairs{{470, 1.0f}}));
  gear->setGearPosition(0.5);
  EXPECT_EQ(pairs(codes(pass(plane), 470, 470)), (Pairs{{470, 0.75f}}));
  ASSERT_EQ(gear->gearUpCommand(), TVK::RESULT_OK);
  EXPECT_EQ(pairs(codes(pass(plane), 470, 470)), (Pairs{{470, 0.25f}})) << "reversed on its way down";
}

// Types 54 and 65 report the detent the flaps stand at; between detents nothing.
TEST_F(TechnoChatTest, FlapsStandingAtADetentReportItOnce)
{
  ASSERT_EQ(registerFighterTypes({54, 65}), 2);
  for (int type : {54, 65})
  {
    CPlane* plane = seatedOfType(type);
    ASSERT_NE(plane, nullptr);
    TVK::CControlSystem* controls = plane->getAeroplane()->getPointerToControlSystem();
    ASSERT_TRUE(controls->isFlaps());
    controls->setFlapsAngle(1e6);
    const double full = controls->getFlapsAngle();
    controls->setFlapsAngle(0.0);
    pass(plane);
    controls->setFlapsAngle(0.4 * full);
    EXPECT_EQ(pairs(codes(pass(plane), 473, 477)), (Pairs{{476, 2.0f}})) << type;
    EXPECT_TRUE(codes(pass(plane), 473, 477).empty()) << type;
    controls->setFlapsAngle(0.5 * full);
    EXPECT_TRUE(codes(pass(plane), 473, 477).empty()) << type << " between detents";
    controls->setFlapsAngle(full);
    EXPECT_EQ(pairs(codes(pass(plane), 473, 477)), (Pairs{{476, 5.0f}})) << type;
  }
}

// The trimmer reports start at 0 with no unset value: a trim off 0 is reported at the first pass.
TEST_F(TechnoChatTest, ATrimOffZeroIsReportedAtTheFirstPass)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  plane->getAeroplane()->getPointerToControlSystem()->setTrimmerPosition(TVK::CHANNEL_PITCH, 0.25);
  const std::vector<STechnoChatItem> first = codes(pass(plane), 481, 488);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].m_iCode, 483);
  EXPECT_EQ(first[0].m_fValue, 25.0f);
  EXPECT_TRUE(codes(pass(plane), 481, 488).empty());
}

// On the ground with refuelling offered: possible, then in progress at every pass with the fuel
// percent and litres, then finished once the request is taken back.
TEST_F(TechnoChatTest, RefuellingReportsItsProgressAtEveryPassThenItsEnd)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  // The damage model's maintenance pass is due when the body's update count plus its drawn phase
  // is a multiple of 64. This fixture steps the aircraft without counting updates, so for phase 0
  // (the process's first draw) the pass runs at every step and puts its own request in place of
  // the one set here; another aircraft draws another phase.
  if (plane->getDamage() && plane->getDamage()->getUpdatePhase() == 0)
    plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(plane->getDamage()->getUpdatePhase(), 0);
  plane->setFuelCapacity(0.5f);
  plane->filterMaintenance(0x11100u);
  EXPECT_EQ(pairs(codes(pass(plane), 527, 527)), (Pairs{{527, 1.0f}})) << "possible";
  press("Toggle_Refuel", true);
  step(plane);
  press("Toggle_Refuel", false);
  ASSERT_TRUE(plane->isRefuelRequested());
  for (int i = 0; i < 2; ++i)
  {
    const std::vector<STechnoChatItem> running = codes(pass(plane), 527, 536);
    ASSERT_EQ(pairs(running).size(), 3u) << i;
    EXPECT_EQ(running[0].m_iCode, 527);
    EXPECT_EQ(running[0].m_fValue, 0.0f);
    EXPECT_EQ(running[1].m_iCode, 530);
    EXPECT_EQ(running[1].m_fValue, 1.0f);
    EXPECT_EQ(running[2].m_iCode, 533);
    EXPECT_EQ(running[2].m_iSize, 4) << "the litres as the extra value";
    // The fighter's pipeline: its share and its litres.
    const TVK::CPipelineSystem* fuel = plane->getAeroplane()->getPointerToPipelineFuelSystem();
    ASSERT_NE(fuel, nullptr);
    EXPECT_NEAR(running[2].m_fValue, std::trunc(fuel->getQuantity() * 100.0 / fuel->getCapacity()), 1.0);
    EXPECT_NEAR(running[2].m_fExtra, std::trunc(fuel->getQuantity()), 1.0);
  }
  press("Toggle_Refuel", true);
  step(plane);
  press("Toggle_Refuel", false);
  const std::vector<STechnoChatItem> ended = codes(pass(plane), 527, 536);
  ASSERT_GE(ended.size(), 2u);
  EXPECT_EQ(pairs(ended).front(), (std::pair<int, float>{530, 2.0f}));
  EXPECT_EQ(ended.back().m_iCode, 533);
}
// The fighter (type 1): selector A's 0 is (497, 1) and its 1 nothing; selector B's 0, 1, 2 are 1, 2,
// 4 of item 503 and a value without an entry is reported; the contact altitude goes in tens of metres.
TEST_F(TechnoChatTest, SelectorsByTheTypesTableAndTheContactAltitudeInTens)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CCockpitInstruments* instruments = plane->getAeroplane()->getPointerToCockpitInstruments();
  instruments->setSelectorA(0);
  instruments->setSelectorB(0);
  EXPECT_TRUE(codes(pass(plane), 491, 503).empty()) << "the first values are stored";
  instruments->setSelectorA(1);
  instruments->setSelectorB(1);
  EXPECT_EQ(pairs(codes(pass(plane), 491, 503)), (Pairs{{503, 2.0f}}));
  instruments->setSelectorA(0);
  instruments->setSelectorB(2);
  instruments->setContactAltitude(1234.0);
  EXPECT_EQ(pairs(codes(pass(plane), 491, 503)), (Pairs{{492, 1230.0f}, {497, 1.0f}, {503, 4.0f}}));
  takeReports();
  instruments->setSelectorB(3);
  EXPECT_TRUE(codes(pass(plane), 491, 503).empty());
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::pair<int, std::string>{2, "ASSERTE!"}));
}

// A running engine: its condition level from the start unit, a lost efficiency once per state and
// an oil leak once.
TEST_F(TechnoChatTest, TheEngineConditionItsEfficiencyAndAnOilLeak)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  const double position[3] = {0.0, 0.0, 0.0};
  ASSERT_EQ(plane->getAeroplane()->setOnTheGround(position, 0.0, 0.0, 2), TVK::RESULT_OK);
  TVK::CEngine* engine = plane->getAeroplane()->getPointerToEngine(1);
  EXPECT_TRUE(codes(pass(plane), 537, 556).empty()) << "the level starts in the middle, silent";
  EXPECT_EQ(pairs(codes(pass(plane), 537, 556)), (Pairs{{537, 1.0f}})) << "healthy";
  engine->getDamageModel().setLife(0.5);
  EXPECT_EQ(pairs(codes(pass(plane), 537, 556)), (Pairs{{537, 0.5f}, {541, 0.5f}}));
  EXPECT_TRUE(codes(pass(plane), 537, 556).empty());
  engine->getPointerToOilSystem()->hitHole(0.1, false);
  EXPECT_EQ(pairs(codes(pass(plane), 537, 556)), (Pairs{{553, 1.0f}}));
  EXPECT_TRUE(codes(pass(plane), 537, 556).empty()) << "once";
}
} // namespace
} // namespace PlaneTest
