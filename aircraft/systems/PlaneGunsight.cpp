// The gunsight: its switches and axes from the pilot's controls, and the presets of the range and
// base axes by aircraft type and weapon modification.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Pilot.h"

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t CTRL_GUNSIGHT_MODE = 181;
constexpr std::int32_t CTRL_GUNSIGHT_ADJUSTMENT = 182;
constexpr std::int32_t CTRL_GUNSIGHT_FILTER = 183;
constexpr std::int32_t CTRL_GS_DISTANCE = 184;
constexpr std::int32_t CTRL_GS_YAW = 185;
constexpr std::int32_t CTRL_GS_RESET = 186;
constexpr std::int32_t CTRL_VISOR_PITCH = 188;
constexpr std::int32_t CTRL_VISOR_RESET = 189;
constexpr std::uint8_t MANUAL_CONTROL = 2;
// The reset compares the aircraft type with this before it touches the visor axis; the same type
// also has a preset in gunsightPreset.
constexpr int VISOR_TYPE = 71;
constexpr std::int32_t VISOR_LOCK_BIT = 0x10;
constexpr double VISOR_AXIS[3] = {2.75, 0.5, -1.0};

// A preset's axes in metres: minimum, maximum, start.
struct SGunsightAxis
{
  double m_dMin, m_dMax, m_dStart;
};
struct SGunsightPreset
{
  SGunsightAxis m_Range;
  SGunsightAxis m_Base;
};
constexpr double FT = TVK::g_FeetToMeters;
constexpr SGunsightPreset PRESET_A = {{600 * FT, 2400 * FT, 750.03 * FT}, {30 * FT, 120 * FT, 32.01 * FT}};
constexpr SGunsightPreset PRESET_B = {{450 * FT, 2100 * FT, 750.03 * FT}, {30 * FT, 100 * FT, 32.01 * FT}};
constexpr SGunsightPreset PRESET_M = {{80.0, 1000.0, 230.01}, {10.0, 40.0, 11.01}};

// The preset of the type under the weapon modification's low byte, or null.
const SGunsightPreset* gunsightPreset(int type, std::uint32_t mods)
{
  const auto bit = [mods](std::uint32_t b) { return (mods & b) != 0; };
  // Some types have one preset whatever their modifications, some fall back to PRESET_B without
  // their bit, and the others have no preset unless the bit is set.
  switch (type)
  {
  case 28:
  case 58:
  case 63:
  case 71: return &PRESET_B;
  case 36: return bit(0x10) ? &PRESET_A : &PRESET_B;
  case 52: return bit(0x20) ? &PRESET_A : nullptr;
  case 54: return bit(0x40) ? &PRESET_A : nullptr;
  case 55: return bit(0x02) ? &PRESET_M : nullptr;
  case 56: return bit(0x40) ? &PRESET_M : nullptr;
  // Bit 0x04 is tested first, so modifications of 0x0C give PRESET_B.
  case 65: return bit(0x04) ? &PRESET_B : bit(0x08) ? &PRESET_A : nullptr;
  case 67: return bit(0x80) ? &PRESET_A : &PRESET_B;
  default: return nullptr;
  }
}

void setSightAxis(const CPilotControls& controls, std::int32_t control, double value)
{
  // A control without an axis object is skipped silently.
  if (inputinterface::ControlValue<double>* axis = controls.axisControl(control))
    axis->setValue(value);
}
} // namespace

void CPlane::gunsightControl()
{
  gunsightControl(CPilotControls(*this));
}

void CPlane::gunsightControl(const CPilotControls& controls)
{
  // The press handlers in gunsightButtons use the pilot without a check of their own, so this test
  // has to come first.
  if (!m_pPilot)
    return;
  // With another control mode and a player aboard neither branch runs, and the pilot keeps the
  // signals set last.
  if (m_Release.m_uPilotControlMode == MANUAL_CONTROL)
  {
    // Presses are handled before the axes are read, so a reset writes its axis positions ahead of
    // the three signals below.
    gunsightButtons(controls);
    m_pPilot->setGunsightDistanceSignal(controls.axis(CTRL_GS_DISTANCE));
    m_pPilot->setGunsightBaseSignal(controls.axis(CTRL_GS_YAW));
    m_pPilot->setGunsightAngleSignal(controls.axis(CTRL_VISOR_PITCH));
  }
  else if (!m_bPlayerAboard)
  {
    m_pPilot->setGunsightDistanceSignal(0.0);
    m_pPilot->setGunsightBaseSignal(0.0);
    m_pPilot->setGunsightAngleSignal(-1.0);
  }
}

void CPlane::gunsightButtons(const CPilotControls& controls)
{
  forEachControlPress(controls, CTRL_GUNSIGHT_FILTER, [this] { m_pPilot->switchGunsightFilterCommand(); });
  forEachControlPress(controls, CTRL_GUNSIGHT_ADJUSTMENT, [this] { m_pPilot->switchGunsightAdjustmentCommand(); });
  forEachControlPress(controls, CTRL_GUNSIGHT_MODE, [this] { m_pPilot->switchGunsightModeCommand(); });
  forEachControlPress(controls, CTRL_GS_RESET, [this] { reSetGunsightControl(true, false); });
  forEachControlPress(controls, CTRL_VISOR_RESET, [this] { reSetGunsightControl(false, true); });
}

// The two flags are independent: the first restores the range and base axes from the type's
// preset, the second restores the visor pitch. A type without a preset leaves the first two axes
// as they are.
void CPlane::reSetGunsightControl(bool reset, bool visor)
{
  const CPilotControls controls(*this);
  const std::uint32_t mods = std::uint32_t(m_Options.m_iWeaponMods) & 0xFF;
  const SGunsightPreset* preset = reset ? gunsightPreset(m_planeType, mods) : nullptr;
  if (preset)
  {
    const auto setPresetAxis = [&](std::int32_t control, const SGunsightAxis& a, double gain, double offset, double second) {
      const double range = a.m_dMax - a.m_dMin;
      // The span is a divisor below, so an empty or reversed one must stop here.
      if (range <= 0.0)
        return;
      // The first value grows with the span: PRESET_M's range of 80 to 1000 gives 920 * 0.004 +
      // 0.2 = 3.88. It is already set when the start value is refused below.
      setControlValue(control, range * gain + offset, second, -1.0);
      if (a.m_dStart < a.m_dMin || a.m_dStart > a.m_dMax)
      {
        TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::reSetGunsightControl", "ASSERTE!");
        return;
      }
      // Maps minimum to -1 and maximum to 1. PRESET_M's start of 230.01 gives 2 * 150.01 / 920 -
      // 1, about -0.674.
      setSightAxis(controls, control, 2.0 * (a.m_dStart - a.m_dMin) / range - 1.0);
    };
    setPresetAxis(CTRL_GS_DISTANCE, preset->m_Range, 0.004, 0.2, 0.4);
    setPresetAxis(CTRL_GS_YAW, preset->m_Base, 1.0 / 7.0, 0.3, 0.6);
  }
  // Bit 0x10 of the modifications blocks the visor reset even on the right type.
  if (visor && m_planeType == VISOR_TYPE && !(mods & VISOR_LOCK_BIT))
  {
    setControlValue(CTRL_VISOR_PITCH, VISOR_AXIS[0], VISOR_AXIS[1], VISOR_AXIS[2]);
    // The same -1 that gunsightControl sends as the angle signal when no player is aboard.
    setSightAxis(controls, CTRL_VISOR_PITCH, -1.0);
  }
}
} // namespace SimulationSystem
