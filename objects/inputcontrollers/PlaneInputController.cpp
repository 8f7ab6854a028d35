/*
 * Expands a table of control families into one name per control id, registers the names in a fixed
 * order, and works out head angles towards a target. registerControls fills the list of head-view
 * buttons that controlStep polls, and the count kept there decides how getControlledObject
 * answers. While the count is above zero, requests go to the base controller; at zero, the three
 * head axes are answered with values computed during the request itself.
 */
#include "objects/inputcontrollers/PlaneInputController.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/math/3DMath.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace SimulationSystem
{
namespace
{
using inputinterface::ICK_AXIS;
using inputinterface::ICK_BUTTON;
using inputinterface::ICK_RELATIVE_AXIS;
using inputinterface::ICK_UNIPOLAR_AXIS;

// Named controls by id: count ids from the first, named by the format with numbers from base on.
struct SControlFamily
{
  std::int32_t m_iFirst;
  std::int32_t m_iCount;
  std::int32_t m_iBase;
  // Takes at most one %d. A family of one uses this text unchanged as its name.
  const char* m_pFormat;
};

// The row {37, 4, 1} gives ids 37 to 40 the names Select_Engine_1 to Select_Engine_4. Ids that no
// row covers, such as 162 and 180, keep an empty name. Rows must not overlap, because the later
// one would overwrite the names of the earlier.
constexpr SControlFamily PLANE_CONTROLS[] = {
  {0, 1, 0, "AutoLevelFlight"},
  {1, 1, 0, "AutoLevelFlight_to_Left"},
  {2, 1, 0, "AutoLevelFlight_to_Right"},
  {3, 1, 0, "RPC_YAW"},
  {4, 1, 0, "RPC_PITCH"},
  {5, 1, 0, "RPC_ROLL"},
  {6, 1, 0, "Yaw_Reset"},
  {7, 1, 0, "RPC_YAW_TRIM"},
  {8, 1, 0, "RPC_PITCH_TRIM"},
  {9, 1, 0, "RPC_ROLL_TRIM"},
  {10, 1, 0, "Yaw_Trim_Switch_Left"},
  {11, 1, 0, "Yaw_Trim_Switch_Right"},
  {12, 1, 0, "Pitch_Trim_Switch_Up"},
  {13, 1, 0, "Pitch_Trim_Switch_Dn"},
  {14, 1, 0, "Roll_Trim_Switch_Left"},
  {15, 1, 0, "Roll_Trim_Switch_Right"},
  {16, 1, 0, "Trims_Reset"},
  {17, 1, 0, "RPC_ADJUSTABLE_STABILIZER"},
  {18, 1, 0, "Adjustable_Stabilizer_Up"},
  {19, 1, 0, "Adjustable_Stabilizer_Dn"},
  {20, 1, 0, "DiveSystem"},
  {21, 1, 0, "AirBrakes"},
  {22, 1, 0, "Flaps_Up"},
  {23, 1, 0, "Flaps_Dn"},
  {24, 1, 0, "Gear"},
  {25, 1, 0, "Gear_Up"},
  {26, 1, 0, "Gear_Dn"},
  {27, 1, 0, "TailWheel_Lock"},
  {28, 1, 0, "RPC_WHEEL_BRAKES"},
  {29, 1, 0, "RPC_WHEEL_BRAKES_LEFT"},
  {30, 1, 0, "RPC_WHEEL_BRAKES_RIGHT"},
  {31, 1, 0, "RPC_WHEEL_BRAKES_CENTRAL"},
  {32, 1, 0, "Parking_Brakes"},
  {33, 1, 0, "AutoRpmLimiter"},
  {34, 1, 0, "AutoAltitudinalCorrection"},
  {35, 1, 0, "AutoRadiators"},
  {36, 1, 0, "Select_All_Engines"},
  {37, 4, 1, "Select_Engine_%d"},
  {41, 1, 0, "All_Engines_Switch"},
  {42, 4, 1, "Engine_%d_Switch"},
  {46, 1, 0, "All_Engines_Ignition"},
  {47, 4, 1, "Engine_%d_Ignition"},
  {51, 1, 0, "Engine_Blip_Switch"},
  {52, 1, 0, "RPC_ALL_ENGINES_THROTTLES"},
  {53, 4, 1, "RPC_ENGINE_%d_THROTTLE"},
  {57, 1, 0, "RPC_ALL_ENGINES_ALTITUDE_THROTTLES"},
  {58, 4, 1, "RPC_ENGINE_%d_ALTITUDE_THROTTLE"},
  {62, 1, 0, "RPC_ALL_ENGINES_MIXTURES"},
  {63, 4, 1, "RPC_ENGINE_%d_MIXTURE"},
  {67, 1, 0, "All_Engines_Boost"},
  {68, 4, 1, "Engine_%d_Boost"},
  {72, 1, 0, "All_Engines_Superchargers"},
  {73, 4, 1, "Engine_%d_Supercharger"},
  {77, 1, 0, "RPC_ALL_ENGINES_TURBOSUPERCHARGERS"},
  {78, 4, 1, "RPC_ENGINE_%d_TURBOSUPERCHARGER"},
  {82, 1, 0, "Engine_Interconnect_Turbo"},
  {83, 1, 0, "Engine_Interconnect_Prop"},
  {84, 1, 0, "RPC_ALL_ENGINES_PROPS_PITCH"},
  {85, 4, 1, "RPC_ENGINE_%d_PROP_PITCH"},
  {89, 1, 0, "All_Engines_Props_Pitch_Control_Mode"},
  {90, 4, 1, "Engine_%d_Prop_Pitch_Control_Mode"},
  {94, 1, 0, "All_Engines_Props_Pitch_Increase"},
  {95, 4, 1, "Engine_%d_Prop_Pitch_Increase"},
  {99, 1, 0, "All_Engines_Props_Pitch_Decrease"},
  {100, 4, 1, "Engine_%d_Prop_Pitch_Decrease"},
  {104, 1, 0, "All_Engines_Props_Feathering"},
  {105, 4, 1, "Engine_%d_Prop_Feathering"},
  {109, 1, 0, "RPC_ALL_ENGINES_IN_COWLS_SHUTTERS"},
  {110, 4, 1, "RPC_ENGINE_%d_IN_COWL_SHUTTER"},
  {114, 1, 0, "RPC_ALL_ENGINES_OUT_COWLS_SHUTTERS"},
  {115, 4, 1, "RPC_ENGINE_%d_OUT_COWL_SHUTTER"},
  {119, 1, 0, "RPC_ALL_ENGINES_OIL_RADIATORS_SHUTTERS"},
  {120, 4, 1, "RPC_ENGINE_%d_OIL_RADIATOR_SHUTTER"},
  {124, 1, 0, "All_Engines_Oil_Radiators_Control_Mode"},
  {125, 4, 1, "Engine_%d_Oil_Radiator_Control_Mode"},
  {129, 1, 0, "All_Engines_Oil_Radiators_Open"},
  {130, 4, 1, "Engine_%d_Oil_Radiator_Open"},
  {134, 1, 0, "All_Engines_Oil_Radiators_Close"},
  {135, 4, 1, "Engine_%d_Oil_Radiator_Close"},
  {139, 1, 0, "RPC_ALL_ENGINES_WATER_RADIATORS_SHUTTERS"},
  {140, 4, 1, "RPC_ENGINE_%d_WATER_RADIATOR_SHUTTER"},
  {144, 1, 0, "All_Engines_Water_Radiators_Control_Mode"},
  {145, 4, 1, "Engine_%d_Water_Radiator_Control_Mode"},
  {149, 1, 0, "All_Engines_Water_Radiators_Open"},
  {150, 4, 1, "Engine_%d_Water_Radiator_Open"},
  {154, 1, 0, "All_Engines_Water_Radiators_Close"},
  {155, 4, 1, "Engine_%d_Water_Radiator_Close"},
  {159, 1, 0, "Canopy_Open_Close"},
  {160, 1, 0, "Canopy_Remove"},
  {161, 1, 0, "Window_Open_Close"},
  {163, 1, 0, "Set_Altimeter_Reference_Pressure"},
  {164, 1, 0, "Contact_Altimeter_Target_Altitude_Increase"},
  {165, 1, 0, "Contact_Altimeter_Target_Altitude_Decrease"},
  {166, 1, 0, "Cockpit_Lights"},
  {167, 1, 0, "Landing_Lights"},
  {168, 1, 0, "Navigation_Lights"},
  {169, 1, 0, "Formation_Lights"},
  {170, 1, 0, "Switch_Radio_Channel"},
  {171, 1, 0, "Radio_Volume_Increase"},
  {172, 1, 0, "Radio_Volume_Decrease"},
  {173, 1, 0, "Select_Fuel_Selector"},
  {174, 1, 0, "Turn_Fuel_Selector"},
  {175, 1, 0, "Select_Fuel_Pump"},
  {176, 1, 0, "Switch_Fuel_Pump"},
  {177, 1, 0, "Fuel_Dumping"},
  {178, 1, 0, "Jettison_FuelTank"},
  {179, 1, 0, "Switch_Fuel_Indicator"},
  {181, 1, 0, "Gunsight_Mode"},
  {182, 1, 0, "Gunsight_Adjustment"},
  {183, 1, 0, "Gunsight_Filter"},
  {184, 1, 0, "GS_DISTANCE"},
  {185, 1, 0, "GS_YAW"},
  {186, 1, 0, "GS_RESET"},
  {187, 1, 0, "TC_VISOR_YAW"},
  {188, 1, 0, "TC_VISOR_PITCH"},
  {189, 1, 0, "TC_VISOR_RESET"},
  {190, 1, 0, "AttackSiren"},
  {191, 1, 0, "TC_GUARD"},
  {192, 12, 1, "Gun_%d_SafetyLock"},
  {204, 1, 0, "All_Guns_Fire"},
  {205, 3, 1, "Weapon_Group_%d_Fire"},
  {208, 12, 1, "Gun_%d_Fire"},
  {220, 1, 0, "All_Guns_reLoad"},
  {221, 12, 1, "Gun_%d_reLoad"},
  {233, 1, 0, "BombDoors_Toggle"},
  {234, 1, 0, "BombDoors_Open"},
  {235, 1, 0, "BombDoors_Close"},
  {236, 1, 0, "BombSafety_Toggle"},
  {237, 1, 0, "Throw_Bombs_Mode"},
  {238, 1, 0, "Throw_Bombs_Delay"},
  {239, 1, 0, "Throw_Bombs"},
  {240, 1, 0, "Throw_Bombs_Command"},
  {241, 1, 0, "Launch_Rockets_Mode"},
  {242, 1, 0, "Launch_Rockets"},
  {243, 1, 0, "Launch_Rockets_Command"},
  {244, 1, 0, "Jettison_Stores_Command"},
  {245, 1, 0, "Toggle_Repair"},
  {246, 1, 0, "Toggle_Refuel"},
  {247, 1, 0, "Toggle_Rearm"},
  {248, 1, 0, "TEST_COMMAND_Action"},
  {249, 1, 0, "TEST_COMMAND_ReservedAction"},
  {250, 1, 0, "TEST_COMMAND_IncreaseAltitude"},
  {251, 1, 0, "TEST_COMMAND_HoldSpeedMode"},
  {252, 1, 0, "TEST_COMMAND_DM_Animation_TestMode"},
  {253, 1, 0, "TEST_COMMAND_ContactPoints_ViewMode"},
  {254, 1, 0, "TEST_COMMAND_Aerodynamics_ViewMode"},
  {255, 1, 0, "TEST_COMMAND_ASS_Record"},
  {256, 1, 0, "TEST_COMMAND_ResetRecorderMemory"},
  {267, 1, 0, "AI_TURRET_CEASE_FIRE"},
  {268, 1, 0, "AI_TURRET_ACT_BY_YOURSELF"},
  {269, 1, 0, "AI_TURRET_ATTACK_BALLOONS"},
  {270, 1, 0, "AI_TURRET_ATTACK_GROUND"},
  {271, 1, 0, "AI_TURRET_SHORT_DISTANCE"},
  {272, 1, 0, "AI_TURRET_MEDIUM_DISTANCE"},
  {273, 1, 0, "AI_TURRET_NORMAL_DISTANCE"},
  {274, 1, 0, "AI_TURRET_CEASE_HEAVY_FIRE"},
  {275, 1, 0, "AI_TURRET_BACK_FIRE"},
  {276, 1, 0, "BC_HEAD_TRANS_X"},
  {277, 1, 0, "BC_HEAD_TRANS_Y"},
  {278, 1, 0, "BC_HEAD_TRANS_Z"},
  {279, 1, 0, "BC_HEAD_YAW"},
  {280, 1, 0, "BC_HEAD_PITCH"},
  {281, 1, 0, "BC_HEAD_ROLL"},
  {282, 1, 0, "BC_HEAD_ZOOM"},
  {283, 1, 0, "BC_CHANGE_ROOM"},
  {284, 1, 0, "BC_LEAVE"},
  {285, 1, 0, "BC_EJECT"},
  {286, 1, 0, "BC_TO_GET_INTO"},
  {298, 1, 0, "BC_SIGNAL_GREETING"},
  {299, 1, 0, "BC_SIGNAL_LAUNCH_A_ROCKET"},
  {300, 1, 0, "BC_SIGNAL_DENOTE_ENEMY"},
  {301, 1, 0, "BC_SIGNAL_HAND_UP"},
  {302, 1, 0, "BC_SIGNAL_ATTACK"},
  {303, 1, 0, "BC_SIGNAL_FLAP_TO_HEAD"},
  {304, 1, 0, "BC_SIGNAL_DO_LIKE_ME"},
  {305, 1, 0, "BC_SIGNAL_BACK_TO_MISSION"},
  {306, 1, 0, "BC_SIGNAL_HOLD_FORMATION"},
  {307, 1, 0, "BC_SIGNAL_STAY_HERE"},
  {308, 1, 0, "BC_SIGNAL_PATROL"},
  {309, 1, 0, "BC_SIGNAL_PATROL_AIR"},
  {310, 1, 0, "BC_SIGNAL_PATROL_GROUND"},
  {311, 1, 0, "BC_SIGNAL_ATTACK_NEAREST_AIR_TARGET"},
  {312, 1, 0, "BC_SIGNAL_ATTACK_NEAREST_GROUND_TARGET"},
  {313, 1, 0, "BC_SIGNAL_LEAVE_GROUP"},
  {314, 1, 0, "BC_SIGNAL_RETURN_TO_BASE"},
  {315, 1, 0, "BC_SIGNAL_FORMATION_V"},
  {316, 1, 0, "BC_SIGNAL_FORMATION_COLUMN"},
  {317, 1, 0, "BC_SIGNAL_FORMATION_RIGHT_ARROW"},
  {318, 1, 0, "BC_SIGNAL_FORMATION_LEFT_ARROW"},
  {324, 6, 0, "BC_GUN%d"},
  {330, 1, 0, "BC_GUNFIRE"},
  {337, 1, 0, "MC_YAW"},
  {338, 1, 0, "MC_PITCH"},
  {339, 1, 0, "MC_ZOOM"},
  {340, 1, 0, "MC_YAW_FREE"},
  {341, 1, 0, "MC_PITCH_FREE"},
  {342, 5, 0, "BC_HEAD_FOV%d"},
};

// These have no control id. registerControls keeps their values in a list, and the code that reads
// it cares how many are held, not which.
constexpr const char* HEAD_VIEW_BUTTONS[] = {
  "BC_HEAD_CV0",   "BC_HEAD_CV45",  "BC_HEAD_CV90", "BC_HEAD_CV135", "BC_HEAD_CV180", "BC_HEAD_CV225",
  "BC_HEAD_CV270", "BC_HEAD_CV315", "BC_HEAD_CVU",  "BC_HEAD_CVD",   "BC_HEAD_CVA",
};

// After the ids 0 to 256 in rising order: the head and camera axes, the head-view buttons, then these.
constexpr std::int32_t HEAD_AXES_ORDER[] = {276, 277, 278, 281, 280, 279, 282, 338, 337, 339, 341, 340};
// Both ends are included, so a single id is written with the same number twice, as in {303, 303}.
struct SIdRange
{
  std::int32_t m_iFirst;
  std::int32_t m_iLast;
};
// Each id in these spans needs a name, because the loop over them does not test for an empty one.
// The unnamed ids 287 to 297, 319 to 323 and 331 to 336 therefore lie outside them.
constexpr SIdRange LATE_ORDER[] = {{283, 286}, {298, 301}, {303, 303}, {302, 302}, {304, 308}, {313, 318},
                                   {309, 312}, {324, 330}, {267, 275}, {342, 346}};
constexpr std::int32_t LAST_EARLY_ID = 256;
// The head-view buttons sit in no control slot.
constexpr std::int32_t NO_SLOT = -1;

// What a registration needs besides its id and name. The curve is a path to a file, or null for a
// control without one.
struct SControlKind
{
  int m_iKind;
  const char* m_pCurve;
};

// Relies on adjacent string literals being joined, so the argument must itself be a literal:
// CURVE("PC_YAW") is "LuaScripts/PCCurves/PC_YAW.cfg". The result lives as long as the program,
// which lets SControlKind hold a bare pointer to it.
#define CURVE(name) "LuaScripts/PCCurves/" name ".cfg"

bool within(std::int32_t id, std::int32_t first, std::int32_t last)
{
  return id >= first && id <= last;
}

// Engine axes come in groups of five ids, one for all engines and four for single ones. 52 to 66
// holds three such groups and 109 to 123 three more, while 82 and 83, between two of the spans,
// are buttons.
bool isEngineAxis(std::int32_t id)
{
  return within(id, 52, 66) || within(id, 77, 81) || within(id, 84, 88) || within(id, 109, 123) ||
         within(id, 139, 143);
}

// Every control is a button without a curve, but for the axes.
SControlKind kindOf(std::int32_t id)
{
  switch (id)
  {
  case 3: return {ICK_AXIS, CURVE("PC_YAW")};
  case 4: return {ICK_AXIS, CURVE("PC_PITCH")};
  case 5: return {ICK_AXIS, CURVE("PC_ROLL")};
  case 7: return {ICK_AXIS, CURVE("PC_YAW_TRIM")};
  case 8: return {ICK_AXIS, CURVE("PC_PITCH_TRIM")};
  case 9: return {ICK_AXIS, CURVE("PC_ROLL_TRIM")};
  case 17: return {ICK_AXIS, CURVE("PC_ADJUSTABLE_STABILIZER")};
  case 184:
  case 185: return {ICK_AXIS, CURVE("GC_AXIS")};
  case 187:
  case 188: return {ICK_AXIS, CURVE("VC_VISOR")};
  case 276:
  case 277:
  case 278:
  case 281: return {ICK_AXIS, nullptr};
  case 279: return {ICK_AXIS, CURVE("HEAD_AXIS_YAW")};
  case 280: return {ICK_AXIS, CURVE("HEAD_AXIS_PITCH")};
  case 282:
  case 339: return {ICK_AXIS, CURVE("DEFAULT_AXIS")};
  case 337:
  case 340: return {ICK_RELATIVE_AXIS, CURVE("CAM_ROTATE_YAW")};
  case 338:
  case 341: return {ICK_RELATIVE_AXIS, CURVE("CAM_ROTATE_PITCH")};
  default: break;
  }
  // None of the ids in the switch falls in these spans. A case added there for an id inside one
  // would win over the span, since the switch returns first.
  if (within(id, 28, 31))
    return {ICK_UNIPOLAR_AXIS, CURVE("PC_WHEEL_BRAKES")};
  if (isEngineAxis(id))
    return {ICK_UNIPOLAR_AXIS, CURVE("PC_ENGINE_AXIS")};
  return {ICK_BUTTON, nullptr};
}

#undef CURVE

// The names by id, made once from the families; empty for the ids this controller leaves empty.
const std::array<std::string, CController::CONTROL_SLOTS>& controlNames()
{
  // Built on the first call and not changed afterwards, so the c_str() pointers that
  // registerControls passes on do not dangle when that method returns.
  static const auto names = [] {
    std::array<std::string, CController::CONTROL_SLOTS> made;
    for (const SControlFamily& family : PLANE_CONTROLS)
      for (std::int32_t n = 0; n < family.m_iCount; ++n)
      {
        // A formatted name longer than 63 characters would be cut short without notice.
        char name[64];
        std::snprintf(name, sizeof(name), family.m_pFormat, family.m_iBase + n);
        // For {53, 4, 1} and n = 2 this stores "RPC_ENGINE_3_THROTTLE" under id 55. The index is
        // not checked, so CONTROL_SLOTS must stay above 346, the highest id in the table.
        made[std::size_t(family.m_iFirst + n)] = family.m_iCount == 1 ? family.m_pFormat : name;
      }
    return made;
  }();
  return names;
}
} // namespace

CPlaneInputController::CPlaneInputController(std::int32_t gid, IObjectWorld* world) : CPlaneController(gid, world) {}

bool CPlaneInputController::init(CFGREADER* config, const SObjectAttr* attr)
{
  CPlaneController::init(config, attr);
  return true;
}

bool CPlaneInputController::deinit()
{
  CController::deinit();
  unregisterControls();
  // These pointers came from the registrations just given back, so they must not be polled any
  // more. The held count is left alone here; registerControls zeroes it.
  m_HeadViewButtons.clear();
  return true;
}

void CPlaneInputController::registerControls()
{
  // List and count start over together. Without the clear, a second registration would list
  // buttons twice and count each press twice.
  m_HeadViewButtons.clear();
  m_iHeldButtons = 0;
  const auto& names = controlNames();
  auto add = [&](std::int32_t id) {
    const SControlKind kind = kindOf(id);
    regControl(id, kind.m_iKind, names[std::size_t(id)].c_str(), kind.m_pCurve);
  };
  for (std::int32_t id = 0; id <= LAST_EARLY_ID; ++id)
    if (!names[std::size_t(id)].empty())
      add(id);
  for (std::int32_t id : HEAD_AXES_ORDER)
    add(id);
  // A null result is left out of the list, which lets countHeadViewButtons poll every entry
  // without testing it.
  for (const char* name : HEAD_VIEW_BUTTONS)
    if (inputinterface::IControlValue* button = regControl(NO_SLOT, ICK_BUTTON, name))
      m_HeadViewButtons.push_back(button);
  for (const SIdRange& range : LATE_ORDER)
    for (std::int32_t id = range.m_iFirst; id <= range.m_iLast; ++id)
      add(id);
}

void CPlaneInputController::onPlayerActivation(bool active)
{
  if (!active)
    zeroControls();
}

void CPlaneInputController::controlStep(double dt)
{
  // The head-view count changes only in the call below and in registerControls, so requests made
  // between two steps agree on whether a button is held.
  CPlaneController::controlStep(dt);
  countHeadViewButtons();
}

// Once a step: a press and its release in one step cancel, and a release of a button held before
// the count began takes nothing away.
void CPlaneInputController::countHeadViewButtons()
{
  for (const inputinterface::IControlValue* button : m_HeadViewButtons)
  {
    const std::uint8_t state = inputinterface::getButtonState(button);
    // The press must be taken before the release. From a count of 0, a press and release in one
    // step go 0, 1, 0; the other way round, the release would be ignored at 0 and the press would
    // leave the count stuck at 1.
    if (state & inputinterface::BS_PRESSES)
      ++m_iHeldButtons;
    if ((state & inputinterface::BS_RELEASES) && m_iHeldButtons > 0)
      --m_iHeldButtons;
  }
}

bool CPlaneInputController::isHeadViewButtonHeld()
{
  return m_iHeldButtons != 0;
}

inputinterface::IControlValue* CPlaneInputController::getControlledObject(std::int32_t type, std::int32_t id)
{
  // A held head-view button outranks following the target. This path does not touch the follow
  // flag or the buffer's parameter, which keep their last values.
  if (isHeadViewButtonHeld())
    return CController::getControlledObject(type, id);
  return getHeadFollowControl(type, id);
}

void CPlaneInputController::setHeadFollow(bool on)
{
  // getHeadFollowControl calls this on each request for a head axis, so returning early on an
  // unchanged state limits the buffer to one message per switch.
  if ((m_bHeadFollow != 0) == on)
    return;
  m_bHeadFollow = on;
  if (inputinterface::InputBuffer* buffer = getInputBuffer())
    buffer->setParam(HEAD_FOLLOW_PARAM, on);
}

void CPlaneInputController::readNeckLimits(CPhysicsBody& crew)
{
  // The zeros are what remains when the crew member has no configuration. Minimum and maximum then
  // meet, and headFollowValue answers 0 for each axis.
  float limits[3][2] = {};
  if (CFGREADER* config = crew.getConfig())
  {
    config->GetVarFloatVector("neckangleconstrx", limits[0], 2);
    config->GetVarFloatVector("neckangleconstry", limits[1], 2);
    config->GetVarFloatVector("neckangleconstrz", limits[2], 2);
  }
  // Regroups three pairs of minimum and maximum into all minima followed by all maxima: the y
  // pair, limits[1], goes to elements 1 and 4.
  for (int axis = 0; axis < 3; ++axis)
  {
    m_NeckLimits[axis] = limits[axis][0];
    m_NeckLimits[axis + 3] = limits[axis][1];
  }
}

namespace
{
// (2a - max - min) / (max - min): -1 at the minimum, 1 at the maximum; 0 for limits that meet.
float headFollowValue(double angle, float minimum, float maximum)
{
  // With limits -1.5 and 0.5, an angle of 0 gives (0 - 0.5 + 1.5) / 2 = 0.5. Nothing is clamped
  // here: an angle of 1.5 in the same limits gives 2.
  const float range = maximum - minimum;
  return range == 0.0f ? 0.0f : (2.0f * float(angle) - maximum - minimum) / range;
}

Vec3d normalised(const Vec3d& v)
{
  // A zero vector comes back unchanged instead of being divided by zero. That happens when viewer
  // and target share one position, and the pitch is then 0.
  const double length = Math::length(v);
  return length > 0.0 ? v / length : v;
}
} // namespace

inputinterface::IControlValue* CPlaneInputController::getHeadFollowControl(std::int32_t type, std::int32_t id)
{
  // Only the three head axes can follow a target; any other id goes straight to the base
  // controller and leaves the follow state as it was.
  if (id != HEAD_YAW && id != HEAD_PITCH && id != HEAD_ROLL)
    return CController::getControlledObject(type, id);
  IObjectWorld* world = getWorld();
  m_pViewer = world ? world->getCockpitViewer() : nullptr;
  // The cast gives null for a target that is not a physics body, which then counts as having no
  // target. Both pointers are fetched again on each head axis request, so a change of viewer or
  // target shows at the next one.
  m_pTarget = world ? dynamic_cast<CPhysicsBody*>(world->getCockpitTarget()) : nullptr;
  if (!m_pViewer || !m_pTarget)
  {
    setHeadFollow(false);
    return CController::getControlledObject(type, id);
  }
  setHeadFollow(true);
  // Read on every request, so the limits belong to the viewer just fetched and not to an earlier
  // one.
  readNeckLimits(*m_pViewer);
  // Local component i of the direction is its projection on axis row i of the crew member.
  const auto& matrix = m_pViewer->getWorldMatrix();
  const Vec3d direction = normalised(m_pTarget->getWorldPosition() - m_pViewer->getWorldPosition());
  // Normalising a second time keeps y within the -1 to 1 that asin accepts, even if the matrix
  // rows are not exactly of unit length.
  const Vec3d local = normalised(
    Vec3d{Math::dot(direction, matrix.getRow3(0)), Math::dot(direction, matrix.getRow3(1)),
          Math::dot(direction, matrix.getRow3(2))});
  // The sign is turned round: a local y of 0.5 gives a pitch of about -0.524 radians. Pitch and
  // yaw are both worked out whichever axis was asked for, so the two stored angles come from the
  // same request.
  m_dPitch = -std::asin(float(local.y));
  m_dYaw = _3DMath::Get2DAngle(float(local.z), float(local.x));
  if (id == HEAD_YAW)
  {
    // Yaw is a turn about y and takes the y limits, elements 1 and 4; pitch takes the x limits, 0
    // and 3. The caller gets a pointer to a member, whose value the next request for the same axis
    // overwrites.
    m_HeadYaw.setValue(headFollowValue(m_dYaw, m_NeckLimits[1], m_NeckLimits[4]));
    return &m_HeadYaw;
  }
  if (id == HEAD_PITCH)
  {
    m_HeadPitch.setValue(headFollowValue(m_dPitch, m_NeckLimits[0], m_NeckLimits[3]));
    return &m_HeadPitch;
  }
  // Roll does not depend on the target: while following, it is answered with 0 in place of the
  // player's own axis.
  m_HeadRoll.setValue(0.0);
  return &m_HeadRoll;
}
} // namespace SimulationSystem
