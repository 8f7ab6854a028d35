/*
 * Drives an InputBuffer as a device and a reader would: register a control, write to its value
 * object, close the step with update, then read through functions such as isDown and
 * getCurvedAxisValue. Axis writes show at once, while button writes are gathered and become a
 * state byte at the update. Controls are shared by name and counted per registration, and the
 * first registration fixes kind and curve. Curves are tested through registration and by parsing
 * text directly. Refusals show as null results, in getLastError and, for a missing file, in the
 * logged message box.
 */
#include "interfaces/input/InputBuffer.h"
#include "interfaces/input/ResponseCurve.h"
#include "platform/MessageBox.h"
#include "tests/support/BoxLog.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using namespace inputinterface;

// A device or an AI writing a control: non-zero holds a button, an axis takes the value.
void write(IControl* control, double value)
{
  SControlData data;
  data.m_dValue = value;
  // Goes through the common value interface, so the same helper serves buttons and axes; the other
  // members of the data keep their defaults.
  control->getValue()->set(data);
}

class InputBufferTest : public ::testing::Test
{
protected:
  // Members are built in this order and destroyed in reverse, so the box log is there before the
  // buffer and outlives it.
  TestSupport::CBoxLog m_Boxes;
  InputBuffer m_Buffer;
  CTempDir m_Dir;
};

TEST_F(InputBufferTest, KindsGiveButtonsAndAxesWithTheirRanges)
{
  struct SCase
  {
    int m_iKind;
    double m_dWritten;
    double m_dRead;       // before the update
    double m_dAfter;      // after it
  };
  // Values are limited on writing: a plain or relative axis to -1...1, a unipolar one to 0...1,
  // and NaN becomes 0. A relative axis holds the movement of one step, so the update sets it back
  // to 0; the others keep their value.
  const SCase cases[] = {
    // Readers see the value as a float: exact binary fractions only.
    {ICK_AXIS, -3.0, -1.0, -1.0},
    {ICK_AXIS, 0.375, 0.375, 0.375},
    {ICK_RELATIVE_AXIS, 0.25, 0.25, 0.0},
    {ICK_RELATIVE_AXIS, 7.0, 1.0, 0.0},
    {ICK_UNIPOLAR_AXIS, -0.5, 0.0, 0.0},
    {ICK_UNIPOLAR_AXIS, 1.5, 1.0, 1.0},
    {ICK_AXIS, std::nan(""), 0.0, 0.0},
  };
  int index = 0;
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(index);
    // Each case needs a name of its own, since a name that is already registered would be refused
    // with another kind.
    std::string name = "axis" + std::to_string(index++);
    IControl* control = m_Buffer.regControl(c.m_iKind, name.c_str(), nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getKind(), c.m_iKind);
    EXPECT_EQ(control->getName(), name);
    // The value's type follows the kind: double for an axis, char for a button. The cast gives
    // null if they are mixed up.
    auto* axis = dynamic_cast<ControlValue<double>*>(control->getValue());
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(getCurvedAxisValue(axis), 0.0);
    write(control, c.m_dWritten);
    EXPECT_DOUBLE_EQ(getCurvedAxisValue(axis), c.m_dRead);
    m_Buffer.update(0.02f);
    EXPECT_DOUBLE_EQ(getCurvedAxisValue(axis), c.m_dAfter);
    // An axis is never taken for a button, not even at full deflection.
    EXPECT_FALSE(isDown(axis) || isUp(axis) || isPressed(axis));
  }
  IControl* button = m_Buffer.regControl(ICK_BUTTON, "TC_FIRE", nullptr);
  ASSERT_NE(button, nullptr);
  // An empty curve name is no curve.
  EXPECT_EQ(m_Buffer.regControl(ICK_BUTTON, "TC_FIRE", ""), button);
  EXPECT_NE(dynamic_cast<ControlValue<char>*>(button->getValue()), nullptr);
  EXPECT_EQ(getCurvedAxisValue(button->getValue()), 0.0);
}

TEST_F(InputBufferTest, RefusedRegistrationsGiveNullAndSayWhy)
{
  EXPECT_EQ(m_Buffer.regControl(2, "BC_EJECT", nullptr), nullptr);
  EXPECT_EQ(m_Buffer.getLastError(), "Input control \"BC_EJECT\" of unknown kind 2 refused");
  EXPECT_EQ(m_Buffer.regControl(ICK_BUTTON, "", nullptr), nullptr);
  // An empty and a null name are refused alike and leave the same message.
  EXPECT_EQ(m_Buffer.regControl(ICK_BUTTON, nullptr, nullptr), nullptr);
  EXPECT_EQ(m_Buffer.getLastError(), "Input control without a name refused");
  // The first registration fixes kind and curve.
  std::string curve = m_Dir.write("LuaScripts/PCCurves/A.cfg", "-1 -1\n1 1\n");
  std::string other = m_Dir.write("LuaScripts/PCCurves/B.cfg", "-1 -1\n1 1\n");
  // A.cfg and B.cfg hold the same points. The refusal of B therefore shows that the file's path is
  // compared, not its contents; leaving the curve out counts as another curve too.
  ASSERT_NE(m_Buffer.regControl(ICK_AXIS, "GS_YAW", curve.c_str()), nullptr);
  EXPECT_EQ(m_Buffer.regControl(ICK_BUTTON, "GS_YAW", curve.c_str()), nullptr);
  EXPECT_EQ(m_Buffer.regControl(ICK_AXIS, "GS_YAW", other.c_str()), nullptr);
  EXPECT_EQ(m_Buffer.regControl(ICK_AXIS, "GS_YAW", nullptr), nullptr);
  EXPECT_EQ(m_Buffer.getLastError(), "Input control \"GS_YAW\" is registered with another kind or curve");
  // The three refused attempts haven't raised the count, and the refusals further up have left no
  // control behind.
  EXPECT_EQ(m_Buffer.getRegistrationCount("GS_YAW"), 1);
  EXPECT_EQ(m_Buffer.getControlCount(), 1u);
}

TEST_F(InputBufferTest, NamesMatchWithoutCaseAndCountEachRegistration)
{
  // Two controllers on one buffer: the turret's head controls and the crew member's buttons.
  IControl* first = m_Buffer.regControl(ICK_BUTTON, "BC_CHANGE_ROOM", nullptr);
  IControl* second = m_Buffer.regControl(ICK_BUTTON, "bc_change_room", nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(m_Buffer.findControl("Bc_Change_Room"), first);
  // The control keeps the spelling of its first registration.
  EXPECT_EQ(first->getName(), "BC_CHANGE_ROOM");
  EXPECT_EQ(m_Buffer.getRegistrationCount("BC_CHANGE_ROOM"), 2);
  EXPECT_EQ(m_Buffer.regControl(ICK_BUTTON, "AutoLevelFlight_to_Left", nullptr),
            m_Buffer.regControl(ICK_BUTTON, "autolevelflight_to_left", nullptr));

  // One controller leaves: the other's control stays and keeps working.
  EXPECT_TRUE(m_Buffer.unRegControl("bc_CHANGE_room"));
  ASSERT_EQ(m_Buffer.findControl("BC_CHANGE_ROOM"), first);
  write(first, 1.0);
  m_Buffer.update(0.02f);
  EXPECT_TRUE(isDown(first->getValue()));
  EXPECT_TRUE(m_Buffer.unRegControl("BC_CHANGE_ROOM"));
  EXPECT_EQ(m_Buffer.findControl("BC_CHANGE_ROOM"), nullptr);
  EXPECT_EQ(m_Buffer.getRegistrationCount("BC_CHANGE_ROOM"), 0);
  EXPECT_FALSE(m_Buffer.unRegControl("BC_CHANGE_ROOM"));
  EXPECT_FALSE(m_Buffer.unRegControl(nullptr));
  // Registered again after its removal, it starts at rest.
  IControl* again = m_Buffer.regControl(ICK_BUTTON, "BC_CHANGE_ROOM", nullptr);
  ASSERT_NE(again, nullptr);
  // The old control was removed while its button was held, and none of that press reaches the new
  // one.
  EXPECT_EQ(getButtonState(again->getValue()), 0);
}

TEST_F(InputBufferTest, ButtonEdgesAcrossUpdates)
{
  IControl* control = m_Buffer.regControl(ICK_BUTTON, "commandmenu", nullptr);
  ASSERT_NE(control, nullptr);
  IControlValue* value = control->getValue();
  struct SStep
  {
    const char* m_sWhat;
    std::vector<double> m_Writes;
    std::uint8_t m_uState;
    bool m_bDown, m_bUp, m_bPressed;
  };
  // The rows fit this layout: 0x80 is held now, 0x40 was held at the previous update, bits 3 to 5
  // count presses and bits 0 to 2 count releases. Thus 0xC9 is held before and after with one
  // press and one release between. The 17 writes of the many taps make 9 releases and 8 presses;
  // both stop at 7, as a higher count would spill into the next bits, giving 0x7F.
  const SStep steps[] = {
    {"rest", {}, 0x00, false, false, false},
    {"press", {1.0}, 0x88, true, false, true},
    {"hold", {1.0}, 0xC0, false, false, true},
    {"release", {0.0}, 0x41, false, true, false},
    {"tap in one step", {1.0, 0.0}, 0x09, true, true, false},
    {"press again", {1.0}, 0x88, true, false, true},
    {"release and press again while held", {0.0, 1.0}, 0xC9, true, true, true},
    {"many taps: counts stop at 7", {0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0},
     0x7F, true, true, false},
    {"rest again", {}, 0x00, false, false, false},
  };
  // The steps build on each other: each starts from the state the one before it left, so their
  // order can't be changed.
  for (const SStep& step : steps)
  {
    SCOPED_TRACE(step.m_sWhat);
    for (double written : step.m_Writes)
      write(control, written);
    // Nothing shows before the step is closed.
    m_Buffer.update(0.02f);
    EXPECT_EQ(getButtonState(value), step.m_uState);
    EXPECT_EQ(value->get()->m_iState, step.m_uState);
    EXPECT_EQ(isDown(value), step.m_bDown);
    EXPECT_EQ(isUp(value), step.m_bUp);
    EXPECT_EQ(isPressed(value), step.m_bPressed);
  }
}

TEST_F(InputBufferTest, ZeroValueReleasesAHeldButton)
{
  // A suspended controller sends zero to every slot.
  IControl* control = m_Buffer.regControl(ICK_BUTTON, "TC_FIRE", nullptr);
  IControl* axis = m_Buffer.regControl(ICK_AXIS, "TC_HORIZONTAL", nullptr);
  ASSERT_TRUE(control && axis);
  write(control, 1.0);
  write(axis, 0.5);
  m_Buffer.update(0.02f);
  // A default SControlData carries the value 0, which releases the button and centres the axis.
  control->getValue()->set(SControlData());
  axis->getValue()->set(SControlData());
  m_Buffer.update(0.02f);
  EXPECT_TRUE(isUp(control->getValue()));
  EXPECT_FALSE(isPressed(control->getValue()));
  EXPECT_EQ(getCurvedAxisValue(axis->getValue()), 0.0);
  // A NaN holds no button.
  write(control, std::nan(""));
  m_Buffer.update(0.02f);
  // The button was already up, so the state is exactly 0: the NaN counts neither as a press nor as
  // a release.
  EXPECT_EQ(getButtonState(control->getValue()), 0);
}

TEST_F(InputBufferTest, ValueObjectsWithoutSourceKeepTheirOwnValue)
{
  // A controller's own eject value: no source, so set and get do nothing.
  ControlValue<char> eject;
  // The data carries a pressed state, yet nothing of it may arrive: get gives null and the button
  // stays at rest.
  eject.set(SControlData{1.0, 0x88, 0});
  EXPECT_EQ(eject.get(), nullptr);
  EXPECT_FALSE(isDown(&eject) || isUp(&eject) || isPressed(&eject));
  // Without a source the number is the state byte itself: 136 is 0x88, held with one press.
  eject.setValue(136);
  // Char may be signed, and 136 would then read as -120, so the byte is compared unsigned.
  EXPECT_EQ(std::uint8_t(eject.getStored()), 136);
  EXPECT_TRUE(isDown(&eject));
  EXPECT_TRUE(isPressed(&eject));
  EXPECT_FALSE(isUp(&eject));
  eject.setValue(std::nan(""));
  EXPECT_EQ(eject.getStored(), 0);
  // Past the byte's range the value stops at 255 instead of wrapping round, which would give 232.
  eject.setValue(1000.0);
  EXPECT_EQ(std::uint8_t(eject.getStored()), 255);
  // 0xC0 is held now and before, without a counted press: pressed, but not down.
  eject.setStored(char(0xC0));
  EXPECT_FALSE(isDown(&eject));
  EXPECT_TRUE(isPressed(&eject));

  ControlValue<double> head;
  EXPECT_EQ(head.getValue(), 0.0);
  head.setValue(-0.25);
  EXPECT_EQ(getCurvedAxisValue(&head), -0.25);
  EXPECT_FALSE(isPressed(&head));
  // The reading functions accept null and answer false or 0, so a caller needn't check for a
  // missing value first.
  EXPECT_FALSE(isDown(nullptr) || isUp(nullptr) || isPressed(nullptr));
  EXPECT_EQ(getCurvedAxisValue(nullptr), 0.0);
}

TEST_F(InputBufferTest, LinkedValueWritesGoToTheSource)
{
  IControl* control = m_Buffer.regControl(ICK_AXIS, "GS_DISTANCE", nullptr);
  ASSERT_NE(control, nullptr);
  auto* axis = dynamic_cast<ControlValue<double>*>(control->getValue());
  ASSERT_NE(axis, nullptr);
  // The control is itself the source of its value, reached by a cast across its two interfaces.
  EXPECT_EQ(axis->getSource(), dynamic_cast<IControlSource*>(control));
  axis->setValue(0.75);
  EXPECT_DOUBLE_EQ(axis->getValue(), 0.75);
  EXPECT_DOUBLE_EQ(axis->get()->m_dValue, 0.75);
  // The source's limits apply to writes made through the value object as well: -4 is stored as -1.
  axis->setValue(-4.0);
  EXPECT_DOUBLE_EQ(axis->getStored(), -1.0);

  // A button written through its value object is held until the value returns to 0.
  IControl* button = m_Buffer.regControl(ICK_BUTTON, "GS_RESET", nullptr);
  ASSERT_NE(button, nullptr);
  // With a source behind it, 1.0 is a device's write and not a state byte, so it shows as a press
  // only after the update.
  static_cast<ControlValue<char>*>(button->getValue())->setValue(1.0);
  m_Buffer.update(0.02f);
  EXPECT_TRUE(isDown(button->getValue()));
}

TEST_F(InputBufferTest, AxesReadThroughTheirCurve)
{
  // Comment lines, blank lines and the remark after # are skipped, which leaves four points.
  std::string path = m_Dir.write("LuaScripts/PCCurves/HEAD_AXIS_YAW.cfg",
                                 "// yaw: slow near the centre\n"
                                 "-1 -1\n"
                                 "\n"
                                 "0 0   # centre\n"
                                 "0.5 0.25\n"
                                 "1 1\n");
  IControl* control = m_Buffer.regControl(ICK_AXIS, "BC_HEAD_YAW", path.c_str());
  ASSERT_NE(control, nullptr) << m_Buffer.getLastError();
  // Between two points the curve is a straight line: 0.75 lies halfway from 0.5 to 1 and reads
  // halfway from 0.25 to 1, which is 0.625. The 3.0 is limited to 1 before it reaches the curve.
  const std::pair<double, double> cases[] = {
    {-1.0, -1.0}, {-0.5, -0.5}, {0.0, 0.0}, {0.25, 0.125}, {0.5, 0.25}, {0.75, 0.625}, {1.0, 1.0}, {3.0, 1.0}};
  for (auto [written, read] : cases)
  {
    SCOPED_TRACE(written);
    write(control, written);
    EXPECT_DOUBLE_EQ(getCurvedAxisValue(control->getValue()), read);
  }
  // Another spelling of the same file is the same curve.
  std::string spelled = path;
  // Changes both the case and the slash of the 9 characters, so registration has to ignore both to
  // find the same curve.
  spelled.replace(spelled.find("PCCurves/"), 9, "pccurves\\");
  EXPECT_EQ(m_Buffer.regControl(ICK_AXIS, "bc_head_yaw", spelled.c_str()), control);
  // A path written with '\\' loads as well.
  std::string windows = path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  // Uses a new name, so the path has to open the file and isn't just matched with a registered
  // curve.
  EXPECT_NE(m_Buffer.regControl(ICK_AXIS, "BC_HEAD_PITCH", windows.c_str()), nullptr) << m_Buffer.getLastError();
}

// A button's state byte is read through its curve as the update left it, and only what fits a
// byte is a state.
TEST_F(InputBufferTest, ButtonsReadTheirStateThroughTheirCurve)
{
  // The first curve halves a state byte. The second ends at 100 but goes on with its last slope,
  // so 0x88, which is 136, becomes 136 * 3 = 408.
  std::string half = m_Dir.write("LuaScripts/PCCurves/HALF.cfg", "0 0\n255 127.5\n");
  std::string past = m_Dir.write("LuaScripts/PCCurves/PAST.cfg", "0 0\n100 300\n");
  IControl* button = m_Buffer.regControl(ICK_BUTTON, "BC_HALF", half.c_str());
  IControl* over = m_Buffer.regControl(ICK_BUTTON, "BC_PAST", past.c_str());
  ASSERT_NE(button, nullptr) << m_Buffer.getLastError();
  ASSERT_NE(over, nullptr) << m_Buffer.getLastError();
  EXPECT_EQ(getButtonState(button->getValue()), 0);
  write(button, 1.0);
  write(over, 1.0);
  EXPECT_EQ(getButtonState(button->getValue()), 0) << "until the update";
  m_Buffer.update(0.02f);
  EXPECT_EQ(getButtonState(button->getValue()), 68) << "0x88 halved";
  EXPECT_EQ(getButtonState(over->getValue()), 0) << "408: no byte";
  write(button, 0.0);
  m_Buffer.update(0.02f);
  // 65 / 2 is 32.5; the fraction is dropped.
  EXPECT_EQ(getButtonState(button->getValue()), 32) << "0x41 halved";
  m_Buffer.update(0.02f);
  EXPECT_EQ(getButtonState(button->getValue()), 0);
}

TEST_F(InputBufferTest, MissingCurveFileIsRefusedAndReportedOnce)
{
  std::string path = m_Dir.file("LuaScripts/PCCurves/TC_AIM_X.cfg");
  // The second attempt is refused like the first but shows no second box; the log below holds a
  // single line.
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_EQ(m_Buffer.regControl(ICK_AXIS, "TC_AIM_X", path.c_str()), nullptr);
  EXPECT_EQ(m_Buffer.getLastError(), "Missing input curve file: " + path);
  EXPECT_EQ(m_Buffer.findControl("TC_AIM_X"), nullptr);
  EXPECT_EQ(m_Boxes.lines(), std::vector<std::string>{"Error: Missing input curve file: " + path});
}

TEST(ResponseCurveTest, MalformedFilesNameTheirFault)
{
  // Lines are counted from 1. Too few numbers, too many and nan all give the same message, and an
  // input equal to the one before doesn't count as rising. Comments and blank lines give no
  // points.
  const std::pair<const char*, const char*> cases[] = {
    {"-1 -1\n0 x\n", "Bad input curve file c.cfg, line 2: expected two numbers"},
    {"-1 -1\n0 0 0\n", "Bad input curve file c.cfg, line 2: expected two numbers"},
    {"-1\n", "Bad input curve file c.cfg, line 1: expected two numbers"},
    {"0 0\n1 1\n1 2\n", "Bad input curve file c.cfg, line 3: inputs must rise"},
    {"0 0\nnan 1\n", "Bad input curve file c.cfg, line 2: expected two numbers"},
    {"// nothing\n\n", "Bad input curve file c.cfg: at least two points are needed"},
    {"0 0\n", "Bad input curve file c.cfg: at least two points are needed"},
  };
  for (auto [text, expected] : cases)
  {
    SCOPED_TRACE(text);
    ResponseCurve curve;
    std::string error;
    EXPECT_FALSE(curve.parse(text, "c.cfg", error));
    EXPECT_EQ(error, expected);
    // A failed parse leaves no points behind, even where good lines came before the bad one.
    EXPECT_EQ(curve.size(), 0u);
  }
}

TEST_F(InputBufferTest, MalformedCurveFileIsRefused)
{
  std::string path = m_Dir.write("bad.cfg", "0 0\n1\n");
  EXPECT_EQ(m_Buffer.regControl(ICK_UNIPOLAR_AXIS, "VC_GAS", path.c_str()), nullptr);
  // Through the buffer the message names the path as it was registered, in the same form as the
  // parser's.
  EXPECT_EQ(m_Buffer.getLastError(), "Bad input curve file " + path + ", line 2: expected two numbers");
}

TEST_F(InputBufferTest, ParametersAreKept)
{
  // A parameter that was never set reads as 0.
  EXPECT_EQ(m_Buffer.getParam(0x20000), 0);
  m_Buffer.setParam(0x20000, 1);
  EXPECT_EQ(m_Buffer.getParam(0x20000), 1);
}
} // namespace
