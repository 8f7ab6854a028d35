// The pilot's control values as the aircraft reads them: button bytes, axis values, the pair code
// of two buttons and the replay of a step's presses and releases.
#include "PilotControlsWorld.h"

#include "aircraft/systems/PlaneControlValues.h"
#include "objects/Controller.h"
#include "objects/GameObjectTypes.h"

#include <string>
#include <vector>

namespace PlaneTest
{
namespace
{
// Checks how a step's button events become a byte and how that byte is read back. press() changes
// a button by name and closeStep() ends the step, after which the aircraft gives the byte by
// control id. The pair code and the replay are decoded from such bytes, so they are tested first
// on bare values and then through a piloted fighter. Reading before closeStep() would miss the
// presses just made.
constexpr std::int32_t FLAPS_UP = 22, FLAPS_DN = 23, THROTTLE_1 = 53, NO_CONTROL = 400, UNUSED_ID = 348;
// press() takes these names while the aircraft is read by the ids above, so each name has to stay
// with its id.
constexpr const char* UP = "Flaps_Up";
constexpr const char* DN = "Flaps_Dn";
} // namespace

TEST(ControlPairStateTest, TheCodeNamesThePushedButtonAStopOrNoChange)
{
  // Bit 7 down now, bit 6 down at the start of the step.
  constexpr std::uint8_t WENT_DOWN = 0x88, WENT_UP = 0x41, HELD = 0xC0, LEFT_UP = 0x00;
  struct Case
  {
    std::uint8_t m_First, m_Second;
    std::int32_t m_iCode;
  };
  // A button that went down wins if the other did not, even over one that is held. Two going down
  // together stop, and so does a release with no press beside it. Without any change of state the
  // code is no change, whether the buttons are held or left up.
  const Case cases[] = {
    {WENT_DOWN, WENT_DOWN, SimulationSystem::CP_STOP}, {WENT_DOWN, WENT_UP, SimulationSystem::CP_FIRST},
    {LEFT_UP, WENT_DOWN, SimulationSystem::CP_SECOND}, {HELD, HELD, SimulationSystem::CP_NO_CHANGE},
    {WENT_UP, WENT_UP, SimulationSystem::CP_STOP},     {WENT_UP, LEFT_UP, SimulationSystem::CP_STOP},
    {WENT_UP, WENT_DOWN, SimulationSystem::CP_SECOND}, {HELD, WENT_DOWN, SimulationSystem::CP_SECOND},
    {WENT_DOWN, HELD, SimulationSystem::CP_FIRST},     {LEFT_UP, LEFT_UP, SimulationSystem::CP_NO_CHANGE},
  };
  // The casts to int make a failure print numbers, since a std::uint8_t would be streamed as a
  // character.
  for (const Case& c : cases)
    EXPECT_EQ(SimulationSystem::controlPairState(c.m_First, c.m_Second), c.m_iCode)
      << std::hex << int(c.m_First) << " " << int(c.m_Second);
}

// Bits 3 to 5 count the presses, bits 0 to 2 the releases, and bit 6 says whether the step began
// with the button down. 0x12 starts up with two of each and gives "prpr"; 0xD2 starts down and
// gives "rprp". 0x10 counts two presses but no release, so the replay ends after the first press.
TEST(ReplayButtonStateTest, EventsAlternateFromTheStartStateUntilTheNextEventsCountIsUsed)
{
  struct Case
  {
    std::uint8_t m_State;
    std::string m_Events;
  };
  // p press, r release.
  const Case cases[] = {{0x00, ""}, {0xC0, ""}, {0x88, "p"}, {0x41, "r"}, {0x12, "prpr"}, {0xD2, "rprp"},
                        {0x09, "pr"}, {0x49, "rp"}, {0x49 | 0x80, "rp"}, {0x10, "p"}, {0x42, "r"}};
  for (const Case& c : cases)
  {
    std::string events;
    SimulationSystem::replayButtonState(c.m_State, [&events](bool pressed) { events += pressed ? 'p' : 'r'; });
    EXPECT_EQ(events, c.m_Events) << std::hex << int(c.m_State);
  }
}

TEST_F(PilotControlsTest, ThePilotsButtonsGiveTheirStepBytesAndPairCodes)
{
  CPlane* plane = pilotedFighter();
  ASSERT_NE(plane, nullptr);
  struct Case
  {
    const char* m_pName;
    bool m_bUp, m_bDn;
    std::uint8_t m_UpByte, m_DnByte;
    std::int32_t m_iPair;
  };
  // Each row starts from the state the row before left.
  const Case cases[] = {
    {"both down", true, true, 0x88, 0x88, SimulationSystem::CP_STOP},
    {"held", true, true, 0xC0, 0xC0, SimulationSystem::CP_NO_CHANGE},
    {"second up", true, false, 0xC0, 0x41, SimulationSystem::CP_STOP},
    {"first up, second down", false, true, 0x41, 0x88, SimulationSystem::CP_SECOND},
    {"first down, second up", true, false, 0x88, 0x41, SimulationSystem::CP_FIRST},
    {"first held, second down", true, true, 0xC0, 0x88, SimulationSystem::CP_SECOND},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_pName);
    // Setting a button to the state it already has adds no event: the row "held" presses both
    // again and reads 0xC0, with both counts at zero.
    press(UP, c.m_bUp);
    press(DN, c.m_bDn);
    closeStep();
    EXPECT_EQ(plane->getControlValueByte(FLAPS_UP), c.m_UpByte);
    EXPECT_EQ(plane->getControlValueByte(FLAPS_DN), c.m_DnByte);
    EXPECT_EQ(plane->getControlPairState(FLAPS_UP, FLAPS_DN), c.m_iPair);
  }
}

TEST_F(PilotControlsTest, AnIndexWithoutAButtonReadsZeroAndAnAxisReadsThroughItsCurve)
{
  CPlane* plane = pilotedFighter();
  ASSERT_NE(plane, nullptr);
  set("RPC_ENGINE_1_THROTTLE", 0.75);
  // With the button really down, the 0.0 read from it as an axis below cannot come from its being
  // up.
  press(UP, true);
  closeStep();
  for (std::int32_t id : {NO_CONTROL, -1, UNUSED_ID, THROTTLE_1})
  {
    EXPECT_EQ(plane->getControlValueByte(id), 0) << id;
    EXPECT_EQ(plane->getControlPairState(id, id), SimulationSystem::CP_NO_CHANGE) << id;
  }
  EXPECT_EQ(plane->getControlValueDouble(FLAPS_UP), 0.0) << "a button is no axis";
  EXPECT_EQ(plane->getControlValueDouble(NO_CONTROL), 0.0);
  const double throttle = plane->getControlValueDouble(THROTTLE_1);
  // Only the range is checked, because the curve may turn the 0.75 that was set into another
  // value.
  EXPECT_GT(throttle, 0.0);
  EXPECT_LE(throttle, 1.0);
}

// A pass reads the slot table it found with the controller: every id gives what the controller
// itself answers, the head view's included, and nothing while the controller is suspended.
TEST_F(PilotControlsTest, APassReadsEveryControlAsThePilotsControllerAnswersIt)
{
  CPlane* plane = pilotedFighter();
  ASSERT_NE(plane, nullptr);
  SimulationSystem::CController* controller = plane->getCrewMember()->getAnsweringController();
  ASSERT_NE(controller, nullptr);
  for (const bool suspended : {false, true})
  {
    controller->setSuspended(suspended);
    // Built anew after each change of the suspension, because a pass keeps the table it found.
    const SimulationSystem::CPilotControls controls(*plane);
    int filled = 0;
    // Runs from one below the first id up to CONTROL_SLOTS itself, so both ends just outside the
    // table are asked for as well.
    for (std::int32_t id = -1; id <= SimulationSystem::CController::CONTROL_SLOTS; ++id)
    {
      inputinterface::IControlValue* answered = controller->getControlledObject(SimulationSystem::GOT_PLANE, id);
      EXPECT_EQ(controls.value(id), answered) << id << (suspended ? " suspended" : "");
      filled += answered ? 1 : 0;
    }
    // Without this count the loop would also pass if both sides answered null for every id.
    EXPECT_EQ(filled > 0, !suspended);
  }
}

// Pressed and released twice within one step: the replay toggles the command twice, and an
// ordinary command acts on both presses.
TEST_F(PilotControlsTest, ButtonEventsOfOneStepReplayInOrder)
{
  CPlane* plane = pilotedFighter();
  ASSERT_NE(plane, nullptr);
  for (bool down : {true, false, true, false})
    press(UP, down);
  closeStep();
  // Two presses (0x10) and two releases (0x02). Bits 7 and 6 stay clear because the button was up
  // at both ends of the step, so the pair code sees no change and only a replay shows the presses.
  EXPECT_EQ(plane->getControlValueByte(FLAPS_UP), 0x12);
  EXPECT_EQ(plane->getControlPairState(FLAPS_UP, FLAPS_DN), SimulationSystem::CP_NO_CHANGE);
  bool toggled = false;
  std::vector<bool> events;
  SimulationSystem::replayControl(*plane, FLAPS_UP, [&](bool pressed) {
    events.push_back(pressed);
    if (pressed)
      toggled = !toggled;
  });
  EXPECT_EQ(events, (std::vector<bool>{true, false, true, false}));
  EXPECT_FALSE(toggled) << "toggled twice";
  int presses = 0;
  // Reports presses alone, so the four events give two calls.
  SimulationSystem::forEachControlPress(*plane, FLAPS_UP, [&presses] { ++presses; });
  EXPECT_EQ(presses, 2);
}
} // namespace PlaneTest
