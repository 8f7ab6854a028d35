// The type's engine report families of the technical chat: feathering holding back the pitch
// reports, automatic radiators holding back the radiator reports, and the damage-time and
// critical-mode reports by type.
#include "tests/aircraft/technochat/TechnoChatWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/OilSystem.h"
#include "interfaces/flightmodel/Pilot.h"

namespace PlaneTest
{
namespace
{
using Pairs = std::vector<std::pair<int, float>>;


TEST_F(TechnoChatTest, AFeatheredAirscrewHoldsItsPitchReportsUntilItIsUnfeathered)
{
  // The twin (type 30): feathering and the pitch control percent.
  CPlane* plane = seated("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  pass(plane);
  TVK::CAirscrew* airscrew = plane->getAeroplane()->getPointerToEngine(1)->getPointerToAirscrew();
  ASSERT_NE(airscrew, nullptr);
  ASSERT_NE(airscrew->getPitchMechanism(), nullptr) << "a governed airscrew";
  set("RPC_ALL_ENGINES_PROPS_PITCH", 0.2);
  pass(plane);
  set("RPC_ALL_ENGINES_PROPS_PITCH", 0.6);
  const Pairs moved = pairs(codes(pass(plane), 373, 389));
  ASSERT_FALSE(moved.empty()) << "the pitch control moves";
  EXPECT_EQ(moved[0].first, 386);
  ASSERT_EQ(plane->getPilot()->switchPropFeathering(1), 0);
  EXPECT_EQ(pairs(codes(pass(plane), 373, 376)), (Pairs{{373, 1.0f}}));
  set("RPC_ALL_ENGINES_PROPS_PITCH", 0.3);
  EXPECT_TRUE(codes(pass(plane), 386, 386).empty()) << "feathered";
  ASSERT_EQ(plane->getPilot()->switchPropFeathering(1), 0);
  const std::vector<STechnoChatItem> cleared = pass(plane);
  EXPECT_EQ(pairs(codes(cleared, 373, 376)), (Pairs{{373, 0.0f}}));
  EXPECT_EQ(codes(cleared, 386, 386).size(), 1u) << "the change comes once the feathering is off";
}

TEST_F(TechnoChatTest, AutomaticRadiatorsHoldTheRadiatorReportsSwitchedOffTheyReportAgain)
{
  CPlane* plane = seated("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  warmUp(plane);
  pass(plane);
  // The pilot's automatic radiators, as the mission's assistance switches them.
  ASSERT_TRUE(plane->getPilot()->setSwitch(TVK::PILOT_SWITCH_AUTO_RADIATOR, true));
  const std::vector<STechnoChatItem> on = pass(plane);
  ASSERT_EQ(pairs(codes(on, 409, 409)), (Pairs{{409, 1.0f}}));
  // The oil shutter in its manual mode follows the player's lever.
  TVK::COilSystem* oil = plane->getAeroplane()->getPointerToEngine(1)->getPointerToOilSystem();
  ASSERT_NE(oil, nullptr);
  oil->setInbuiltAutomaticRadiatorManualMode(true);
  set("RPC_ALL_ENGINES_OIL_RADIATORS_SHUTTERS", 0.7);
  step(plane);
  set("RPC_ALL_ENGINES_OIL_RADIATORS_SHUTTERS", 0.3);
  EXPECT_TRUE(codes(pass(plane), 410, 437).empty());
  ASSERT_NEAR(oil->getShutterControl(), 0.3, 1e-6) << "the lever moved the shutter";
  plane->getPilot()->setSwitch(TVK::PILOT_SWITCH_AUTO_RADIATOR, false);
  const std::vector<STechnoChatItem> off = pass(plane);
  EXPECT_EQ(pairs(codes(off, 409, 409)), (Pairs{{409, 0.0f}}));
  set("RPC_ALL_ENGINES_OIL_RADIATORS_SHUTTERS", 0.6);
  EXPECT_EQ(pairs(codes(pass(plane), 418, 421)), (Pairs{{418, 60.0f}})) << "reported again";
}
// An overheating running engine: the critical mode by type, with the simple-devices option a first
// damage time above 1 adding 10; cooled again, the mode and the damage time clear.
TEST_F(TechnoChatTest, CriticalModesByTypeAndTheSimpleDevicesOffsets)
{
  ASSERT_EQ(registerFighterTypes({1, 3, 6}), 3);
  struct SCase
  {
    int m_iType;
    bool m_bSimple;
    double m_dOverheat;
    Pairs m_Hot;
    Pairs m_Cooled;
  };
  const SCase cases[] = {
    {1, false, 5.0, {{466, 1.0f}}, {{466, 0.0f}}},
    {1, true, 50.0, {{466, 11.0f}}, {{450, 0.0f}, {466, 0.0f}}},
    {3, false, 5.0, {{466, 3.0f}}, {{466, 0.0f}}},
    {3, true, 50.0, {{466, 13.0f}}, {{446, 0.0f}, {466, 0.0f}}},
    {6, false, 5.0, {}, {{466, 0.0f}}},
    {6, true, 50.0, {}, {{466, 0.0f}}},
  };
  for (const SCase& c : cases)
  {
    CPlane* plane = seatedOfType(c.m_iType);
    ASSERT_NE(plane, nullptr) << c.m_iType;
    plane->setSimpleDevices(c.m_bSimple);
    const double position[3] = {0.0, 0.0, 0.0};
    ASSERT_EQ(plane->getAeroplane()->setOnTheGround(position, 0.0, 0.0, 2), TVK::RESULT_OK);
    pass(plane);
    TVK::CEngine* engine = plane->getAeroplane()->getPointerToEngine(1);
    ASSERT_TRUE(engine->getState()) << c.m_iType;
    TVK::COilSystem* oil = engine->getPointerToOilSystem();
    ASSERT_NE(oil, nullptr);
    const double normal = oil->getTemperature();
    oil->setTemperature(oil->getMaxTemperature() + c.m_dOverheat);
    EXPECT_EQ(pairs(codes(pass(plane), 442, 469)), c.m_Hot) << c.m_iType << " " << c.m_bSimple;
    oil->setTemperature(normal);
    EXPECT_EQ(pairs(codes(pass(plane), 442, 469)), c.m_Cooled) << c.m_iType << " " << c.m_bSimple;
  }
}
} // namespace
} // namespace PlaneTest
