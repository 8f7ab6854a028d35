/*
 * Registers a fixed table of controls for the player on a platform and gives the names back on
 * deinitialisation. All rows but one go through the controller's own regControl, which ties the
 * name to this controller's registrations. The eject button goes directly to the input buffer and
 * has its slot filled by hand, so it can be read by id yet outlives deinit.
 */
#include "objects/inputcontrollers/PlatformInputController.h"

#include "interfaces/input/InputBuffer.h"

namespace SimulationSystem
{
namespace
{
using inputinterface::ICK_AXIS;
using inputinterface::ICK_BUTTON;

// The crew member's eject button: registered for the crew member, whose own to keep, so it is
// not among the registrations given back at deinitialisation.
constexpr std::int32_t EJECT_ID = 285;

// Rows are registered from top to bottom, and the id, not the position, says which control a row
// stands for. A null curve means that the control has none.
constexpr SControlRegistration PLATFORM_CONTROLS[] = {
  {276, ICK_AXIS, "BC_HEAD_TRANS_X", nullptr},
  {277, ICK_AXIS, "BC_HEAD_TRANS_Y", nullptr},
  {278, ICK_AXIS, "BC_HEAD_TRANS_Z", nullptr},
  {281, ICK_AXIS, "BC_HEAD_ROLL", nullptr},
  {280, ICK_AXIS, "BC_HEAD_PITCH", "LuaScripts/PCCurves/HEAD_AXIS_PITCH.cfg"},
  {279, ICK_AXIS, "BC_HEAD_YAW", "LuaScripts/PCCurves/HEAD_AXIS_YAW.cfg"},
  {282, ICK_AXIS, "BC_HEAD_ZOOM", "LuaScripts/PCCurves/DEFAULT_AXIS.cfg"},
  {EJECT_ID, ICK_BUTTON, "BC_EJECT", nullptr},
  {159, ICK_BUTTON, "Canopy_Open_Close", nullptr},
  {161, ICK_BUTTON, "Window_Open_Close", nullptr},
  {233, ICK_BUTTON, "BombDoors_Toggle", nullptr},
  {167, ICK_BUTTON, "Landing_Lights", nullptr},
  {168, ICK_BUTTON, "Navigation_Lights", nullptr},
  {169, ICK_BUTTON, "Formation_Lights", nullptr},
  {41, ICK_BUTTON, "All_Engines_Switch", nullptr},
  {170, ICK_BUTTON, "Switch_Radio_Channel", nullptr},
  {331, ICK_AXIS, "VC_GAS", "LuaScripts/PCCurves/VC_GAS.cfg"},
  {332, ICK_AXIS, "VC_TURN", "LuaScripts/PCCurves/VC_TURN.cfg"},
  {333, ICK_BUTTON, "VC_ENGINE_SWITCH", nullptr},
  {334, ICK_BUTTON, "VC_BRAKE", nullptr},
  {335, ICK_BUTTON, "VC_GEARUP", nullptr},
  {336, ICK_BUTTON, "VC_GEARDOWN", nullptr},
  {190, ICK_BUTTON, "AttackSiren", nullptr},
  {162, ICK_BUTTON, "WindscreenWipers", nullptr},
  {166, ICK_BUTTON, "Cockpit_Lights", nullptr},
  {188, ICK_AXIS, "TC_VISOR_PITCH", "LuaScripts/PCCurves/VC_VISOR.cfg"},
  {187, ICK_AXIS, "TC_VISOR_YAW", "LuaScripts/PCCurves/VC_VISOR.cfg"},
  {189, ICK_BUTTON, "TC_VISOR_RESET", nullptr},
  {172, ICK_BUTTON, "Radio_Volume_Decrease", nullptr},
  {171, ICK_BUTTON, "Radio_Volume_Increase", nullptr},
  {1, ICK_BUTTON, "autolevelflight_to_left", nullptr},
  {2, ICK_BUTTON, "autolevelflight_to_right", nullptr},
  {22, ICK_BUTTON, "flaps_up", nullptr},
  {23, ICK_BUTTON, "flaps_dn", nullptr},
  {24, ICK_BUTTON, "gear", nullptr},
  {342, ICK_BUTTON, "BC_HEAD_FOV0", nullptr},
  {343, ICK_BUTTON, "BC_HEAD_FOV1", nullptr},
  {344, ICK_BUTTON, "BC_HEAD_FOV2", nullptr},
  {345, ICK_BUTTON, "BC_HEAD_FOV3", nullptr},
  {346, ICK_BUTTON, "BC_HEAD_FOV4", nullptr},
};
} // namespace

void CPlatformInputController::registerControls()
{
  // The input buffer must exist by the time this runs, because the eject row calls through this
  // pointer.
  inputinterface::InputBuffer* buffer = getInputBuffer();
  for (const SControlRegistration& entry : PLATFORM_CONTROLS)
  {
    // Passing the eject row to regControl as well would put its name among those that
    // unregisterControls gives back. If the buffer returns no control, slot 285 is simply not set
    // here.
    if (entry.m_iId != EJECT_ID)
      regControl(entry.m_iId, entry.m_iKind, entry.m_sName, entry.m_sCurve);
    else if (inputinterface::IControl* eject = buffer->regControl(entry.m_iKind, entry.m_sName, entry.m_sCurve))
      setSlot(entry.m_iId, eject->getValue());
  }
}

bool CPlatformInputController::deinit()
{
  CController::deinit();
  unregisterControls();
  return true;
}
} // namespace SimulationSystem
