// The gunsight's switches, axes and presets as a seated player's controls drive them.
#include "PilotControlsWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitControls.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/input/ControlValue.h"

#include <fstream>
#include <iterator>
#include <limits>

namespace PlaneTest
{
namespace
{
// Drives the sight through the input system: a button or axis is set, closeStep() ends the input
// step, and gunsightControl() then acts on it. Results are read from the input axes, the cockpit
// controls or the instruments.
class PlaneGunsightTest : public PilotControlsTest
{
protected:
  // The bundled fighter flown as the type with the weapon modifications, parked, its pilot a
  // player at the controls.
  CPlane* flownAs(int type, std::int32_t mods)
  {
    CPlane* made = pilotedFighterOfType(type);
    if (!made)
      return nullptr;
    // The modifications are set before the control mode is updated, so they are in place by the
    // time a test works the sight.
    made->setWeaponMods(mods);
    made->updatePilotControlMode(0.02);
    return made;
  }

  // A missing control or one of another value type fails the test here and gives NaN, which also
  // fails a later EXPECT_NEAR instead of passing as a plausible number.
  double axisValue(const char* name)
  {
    inputinterface::IControl* control = input().findControl(name);
    auto* value = control ? dynamic_cast<inputinterface::ControlValue<double>*>(control->getValue()) : nullptr;
    EXPECT_NE(value, nullptr) << name;
    return value ? value->getValue() : std::numeric_limits<double>::quiet_NaN();
  }

  // Press and release each get their own step and their own gunsightControl() call, so the next
  // click starts with the button up.
  void click(CPlane* plane, const char* name)
  {
    press(name, true);
    closeStep();
    plane->gunsightControl();
    press(name, false);
    closeStep();
    plane->gunsightControl();
  }
};

TEST_F(PlaneGunsightTest, TheResetButtonSetsTheTypesPresetStartsOnTheRangeAndBaseAxes)
{
  struct SCase
  {
    const char* m_sName;
    int m_iType;
    std::int32_t m_iMods;
    double m_dRange; // NaN: no preset, the axis stays
    double m_dBase;
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  // Each expectation maps a value from its scale to -1...1. For M the range runs from 80 over a
  // span of 920: 2 * 150.01 / 920 - 1 = -0.674. Type 36 shows that the bits pick the scale, and
  // type 65 with 0x0C that B wins when both could apply.
  const SCase cases[] = {
    {"M in metres", 55, 0x02, 2.0 * (230.01 - 80.0) / 920.0 - 1.0, 2.0 * (11.01 - 10.0) / 30.0 - 1.0},
    {"A in feet", 36, 0x10, 2.0 * (750.03 - 600.0) / 1800.0 - 1.0, 2.0 * (32.01 - 30.0) / 90.0 - 1.0},
    {"B in feet", 36, 0x00, 2.0 * (750.03 - 450.0) / 1650.0 - 1.0, 2.0 * (32.01 - 30.0) / 70.0 - 1.0},
    {"B before A", 65, 0x0C, 2.0 * (750.03 - 450.0) / 1650.0 - 1.0, 2.0 * (32.01 - 30.0) / 70.0 - 1.0},
    {"no bit, no preset", 55, 0x40, none, none},
    {"another type", 1, 0xFF, none, none},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    CPlane* plane = flownAs(c.m_iType, c.m_iMods);
    ASSERT_NE(plane, nullptr);
    set("GS_DISTANCE", 0.77);
    set("GS_YAW", 0.77);
    click(plane, "GS_RESET");
    // Both axes were put at 0.77, far from each preset, so an axis left alone cannot be mistaken
    // for one that was reset.
    EXPECT_NEAR(axisValue("GS_DISTANCE"), std::isnan(c.m_dRange) ? 0.77 : c.m_dRange, 1e-6);
    EXPECT_NEAR(axisValue("GS_YAW"), std::isnan(c.m_dBase) ? 0.77 : c.m_dBase, 1e-6);
  }
}

TEST_F(PlaneGunsightTest, TheVisorResetOfType71SetsItsAxisToMinusOneUnlessBit0x10)
{
  for (const std::int32_t mods : {0x00, 0x10})
  {
    SCOPED_TRACE(mods);
    CPlane* plane = flownAs(71, mods);
    ASSERT_NE(plane, nullptr);
    set("TC_VISOR_PITCH", 0.3);
    // Read back from the axis after the set, so the 0x10 case compares with what the axis really
    // held.
    const double held = axisValue("TC_VISOR_PITCH");
    click(plane, "TC_VISOR_RESET");
    EXPECT_NEAR(axisValue("TC_VISOR_PITCH"), mods ? held : -1.0, 1e-6);
  }
}

TEST_F(PlaneGunsightTest, ButtonsSwitchTheSightAndTheAxesReachItWithoutAPlayerItRests)
{
  // Nobody aboard and nobody flying: range and base at 0, the angle down.
  CPlane* idle = make("fighter_a.txt");
  ASSERT_TRUE(idle && idle->initTVK());
  idle->gunsightControl();
  const TVK::CCockpitInstruments& rest = *idle->getAeroplane()->getPointerToCockpitInstruments();
  EXPECT_EQ(rest.getGunsightDistance(), 0.0);
  EXPECT_EQ(rest.getGunsightBase(), 0.0);
  EXPECT_EQ(rest.getGunsightAngle(), -1.0);

  CPlane* plane = flownAs(1, 0);
  ASSERT_NE(plane, nullptr);
  const TVK::CCockpitControls& cockpit = plane->getAeroplane()->getCockpitControls();
  // One click per button, so each switch is expected one step on from its start: mode 1,
  // adjustment on, filter on.
  for (const char* button : {"Gunsight_Mode", "Gunsight_Adjustment", "Gunsight_Filter"})
    click(plane, button);
  EXPECT_EQ(cockpit.getGunsightMode(), 1);
  EXPECT_TRUE(cockpit.getGunsightAdjustment());
  EXPECT_TRUE(cockpit.getGunsightFilter());
  set("GS_DISTANCE", -0.25);
  closeStep();
  plane->gunsightControl();
  const TVK::CCockpitInstruments& instruments = *plane->getAeroplane()->getPointerToCockpitInstruments();
  // The axis value passes through a curve on its way, so the test asks just for a change from the
  // resting 0 and not for -0.25 itself.
  EXPECT_NE(instruments.getGunsightDistance(), 0.0) << "the axis through its curve";
}
} // namespace
} // namespace PlaneTest
