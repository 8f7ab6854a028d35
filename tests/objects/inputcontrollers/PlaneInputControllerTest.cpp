// The aircraft input controller: its registrations against a golden table, unregistration,
// zeroing on deactivation, and the head follow of the cockpit camera's target with the head-view
// buttons that switch it off.
#include "InputControllerWorld.h"

#include <cmath>

using namespace InputControllerTest;

namespace
{
// Registration order: ids 0 to 256, the head and camera axes, the head-view buttons, the rest.
const std::vector<SGoldenRow> PLANE_ROWS = {
  {0, "AutoLevelFlight", 3, nullptr},
  {1, "AutoLevelFlight_to_Left", 3, nullptr},
  {2, "AutoLevelFlight_to_Right", 3, nullptr},
  {3, "RPC_YAW", 1, "LuaScripts/PCCurves/PC_YAW.cfg"},
  {4, "RPC_PITCH", 1, "LuaScripts/PCCurves/PC_PITCH.cfg"},
  {5, "RPC_ROLL", 1, "LuaScripts/PCCurves/PC_ROLL.cfg"},
  {6, "Yaw_Reset", 3, nullptr},
  {7, "RPC_YAW_TRIM", 1, "LuaScripts/PCCurves/PC_YAW_TRIM.cfg"},
  {8, "RPC_PITCH_TRIM", 1, "LuaScripts/PCCurves/PC_PITCH_TRIM.cfg"},
  {9, "RPC_ROLL_TRIM", 1, "LuaScripts/PCCurves/PC_ROLL_TRIM.cfg"},
  {10, "Yaw_Trim_Switch_Left", 3, nullptr},
  {11, "Yaw_Trim_Switch_Right", 3, nullptr},
  {12, "Pitch_Trim_Switch_Up", 3, nullptr},
  {13, "Pitch_Trim_Switch_Dn", 3, nullptr},
  {14, "Roll_Trim_Switch_Left", 3, nullptr},
  {15, "Roll_Trim_Switch_Right", 3, nullptr},
  {16, "Trims_Reset", 3, nullptr},
  {17, "RPC_ADJUSTABLE_STABILIZER", 1, "LuaScripts/PCCurves/PC_ADJUSTABLE_STABILIZER.cfg"},
  {18, "Adjustable_Stabilizer_Up", 3, nullptr},
  {19, "Adjustable_Stabilizer_Dn", 3, nullptr},
  {20, "DiveSystem", 3, nullptr},
  {21, "AirBrakes", 3, nullptr},
  {22, "Flaps_Up", 3, nullptr},
  {23, "Flaps_Dn", 3, nullptr},
  {24, "Gear", 3, nullptr},
  {25, "Gear_Up", 3, nullptr},
  {26, "Gear_Dn", 3, nullptr},
  {27, "TailWheel_Lock", 3, nullptr},
  {28, "RPC_WHEEL_BRAKES", 7, "LuaScripts/PCCurves/PC_WHEEL_BRAKES.cfg"},
  {29, "RPC_WHEEL_BRAKES_LEFT", 7, "LuaScripts/PCCurves/PC_WHEEL_BRAKES.cfg"},
  {30, "RPC_WHEEL_BRAKES_RIGHT", 7, "LuaScripts/PCCurves/PC_WHEEL_BRAKES.cfg"},
  {31, "RPC_WHEEL_BRAKES_CENTRAL", 7, "LuaScripts/PCCurves/PC_WHEEL_BRAKES.cfg"},
  {32, "Parking_Brakes", 3, nullptr},
  {33, "AutoRpmLimiter", 3, nullptr},
  {34, "AutoAltitudinalCorrection", 3, nullptr},
  {35, "AutoRadiators", 3, nullptr},
  {36, "Select_All_Engines", 3, nullptr},
  {37, "Select_Engine_1", 3, nullptr},
  {38, "Select_Engine_2", 3, nullptr},
  {39, "Select_Engine_3", 3, nullptr},
  {40, "Select_Engine_4", 3, nullptr},
  {41, "All_Engines_Switch", 3, nullptr},
  {42, "Engine_1_Switch", 3, nullptr},
  {43, "Engine_2_Switch", 3, nullptr},
  {44, "Engine_3_Switch", 3, nullptr},
  {45, "Engine_4_Switch", 3, nullptr},
  {46, "All_Engines_Ignition", 3, nullptr},
  {47, "Engine_1_Ignition", 3, nullptr},
  {48, "Engine_2_Ignition", 3, nullptr},
  {49, "Engine_3_Ignition", 3, nullptr},
  {50, "Engine_4_Ignition", 3, nullptr},
  {51, "Engine_Blip_Switch", 3, nullptr},
  {52, "RPC_ALL_ENGINES_THROTTLES", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {53, "RPC_ENGINE_1_THROTTLE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {54, "RPC_ENGINE_2_THROTTLE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {55, "RPC_ENGINE_3_THROTTLE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {56, "RPC_ENGINE_4_THROTTLE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {57, "RPC_ALL_ENGINES_ALTITUDE_THROTTLES", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {58, "RPC_ENGINE_1_ALTITUDE_THROTTLE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {59, "RPC_ENGINE_2_ALTITUDE_THROTTLE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {60, "RPC_ENGINE_3_ALTITUDE_THROTTLE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {61, "RPC_ENGINE_4_ALTITUDE_THROTTLE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {62, "RPC_ALL_ENGINES_MIXTURES", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {63, "RPC_ENGINE_1_MIXTURE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {64, "RPC_ENGINE_2_MIXTURE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {65, "RPC_ENGINE_3_MIXTURE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {66, "RPC_ENGINE_4_MIXTURE", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {67, "All_Engines_Boost", 3, nullptr},
  {68, "Engine_1_Boost", 3, nullptr},
  {69, "Engine_2_Boost", 3, nullptr},
  {70, "Engine_3_Boost", 3, nullptr},
  {71, "Engine_4_Boost", 3, nullptr},
  {72, "All_Engines_Superchargers", 3, nullptr},
  {73, "Engine_1_Supercharger", 3, nullptr},
  {74, "Engine_2_Supercharger", 3, nullptr},
  {75, "Engine_3_Supercharger", 3, nullptr},
  {76, "Engine_4_Supercharger", 3, nullptr},
  {77, "RPC_ALL_ENGINES_TURBOSUPERCHARGERS", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {78, "RPC_ENGINE_1_TURBOSUPERCHARGER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {79, "RPC_ENGINE_2_TURBOSUPERCHARGER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {80, "RPC_ENGINE_3_TURBOSUPERCHARGER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {81, "RPC_ENGINE_4_TURBOSUPERCHARGER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {82, "Engine_Interconnect_Turbo", 3, nullptr},
  {83, "Engine_Interconnect_Prop", 3, nullptr},
  {84, "RPC_ALL_ENGINES_PROPS_PITCH", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {85, "RPC_ENGINE_1_PROP_PITCH", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {86, "RPC_ENGINE_2_PROP_PITCH", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {87, "RPC_ENGINE_3_PROP_PITCH", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {88, "RPC_ENGINE_4_PROP_PITCH", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {89, "All_Engines_Props_Pitch_Control_Mode", 3, nullptr},
  {90, "Engine_1_Prop_Pitch_Control_Mode", 3, nullptr},
  {91, "Engine_2_Prop_Pitch_Control_Mode", 3, nullptr},
  {92, "Engine_3_Prop_Pitch_Control_Mode", 3, nullptr},
  {93, "Engine_4_Prop_Pitch_Control_Mode", 3, nullptr},
  {94, "All_Engines_Props_Pitch_Increase", 3, nullptr},
  {95, "Engine_1_Prop_Pitch_Increase", 3, nullptr},
  {96, "Engine_2_Prop_Pitch_Increase", 3, nullptr},
  {97, "Engine_3_Prop_Pitch_Increase", 3, nullptr},
  {98, "Engine_4_Prop_Pitch_Increase", 3, nullptr},
  {99, "All_Engines_Props_Pitch_Decrease", 3, nullptr},
  {100, "Engine_1_Prop_Pitch_Decrease", 3, nullptr},
  {101, "Engine_2_Prop_Pitch_Decrease", 3, nullptr},
  {102, "Engine_3_Prop_Pitch_Decrease", 3, nullptr},
  {103, "Engine_4_Prop_Pitch_Decrease", 3, nullptr},
  {104, "All_Engines_Props_Feathering", 3, nullptr},
  {105, "Engine_1_Prop_Feathering", 3, nullptr},
  {106, "Engine_2_Prop_Feathering", 3, nullptr},
  {107, "Engine_3_Prop_Feathering", 3, nullptr},
  {108, "Engine_4_Prop_Feathering", 3, nullptr},
  {109, "RPC_ALL_ENGINES_IN_COWLS_SHUTTERS", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {110, "RPC_ENGINE_1_IN_COWL_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {111, "RPC_ENGINE_2_IN_COWL_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {112, "RPC_ENGINE_3_IN_COWL_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {113, "RPC_ENGINE_4_IN_COWL_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {114, "RPC_ALL_ENGINES_OUT_COWLS_SHUTTERS", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {115, "RPC_ENGINE_1_OUT_COWL_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {116, "RPC_ENGINE_2_OUT_COWL_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {117, "RPC_ENGINE_3_OUT_COWL_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {118, "RPC_ENGINE_4_OUT_COWL_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {119, "RPC_ALL_ENGINES_OIL_RADIATORS_SHUTTERS", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {120, "RPC_ENGINE_1_OIL_RADIATOR_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {121, "RPC_ENGINE_2_OIL_RADIATOR_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {122, "RPC_ENGINE_3_OIL_RADIATOR_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {123, "RPC_ENGINE_4_OIL_RADIATOR_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {124, "All_Engines_Oil_Radiators_Control_Mode", 3, nullptr},
  {125, "Engine_1_Oil_Radiator_Control_Mode", 3, nullptr},
  {126, "Engine_2_Oil_Radiator_Control_Mode", 3, nullptr},
  {127, "Engine_3_Oil_Radiator_Control_Mode", 3, nullptr},
  {128, "Engine_4_Oil_Radiator_Control_Mode", 3, nullptr},
  {129, "All_Engines_Oil_Radiators_Open", 3, nullptr},
  {130, "Engine_1_Oil_Radiator_Open", 3, nullptr},
  {131, "Engine_2_Oil_Radiator_Open", 3, nullptr},
  {132, "Engine_3_Oil_Radiator_Open", 3, nullptr},
  {133, "Engine_4_Oil_Radiator_Open", 3, nullptr},
  {134, "All_Engines_Oil_Radiators_Close", 3, nullptr},
  {135, "Engine_1_Oil_Radiator_Close", 3, nullptr},
  {136, "Engine_2_Oil_Radiator_Close", 3, nullptr},
  {137, "Engine_3_Oil_Radiator_Close", 3, nullptr},
  {138, "Engine_4_Oil_Radiator_Close", 3, nullptr},
  {139, "RPC_ALL_ENGINES_WATER_RADIATORS_SHUTTERS", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {140, "RPC_ENGINE_1_WATER_RADIATOR_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {141, "RPC_ENGINE_2_WATER_RADIATOR_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {142, "RPC_ENGINE_3_WATER_RADIATOR_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {143, "RPC_ENGINE_4_WATER_RADIATOR_SHUTTER", 7, "LuaScripts/PCCurves/PC_ENGINE_AXIS.cfg"},
  {144, "All_Engines_Water_Radiators_Control_Mode", 3, nullptr},
  {145, "Engine_1_Water_Radiator_Control_Mode", 3, nullptr},
  {146, "Engine_2_Water_Radiator_Control_Mode", 3, nullptr},
  {147, "Engine_3_Water_Radiator_Control_Mode", 3, nullptr},
  {148, "Engine_4_Water_Radiator_Control_Mode", 3, nullptr},
  {149, "All_Engines_Water_Radiators_Open", 3, nullptr},
  {150, "Engine_1_Water_Radiator_Open", 3, nullptr},
  {151, "Engine_2_Water_Radiator_Open", 3, nullptr},
  {152, "Engine_3_Water_Radiator_Open", 3, nullptr},
  {153, "Engine_4_Water_Radiator_Open", 3, nullptr},
  {154, "All_Engines_Water_Radiators_Close", 3, nullptr},
  {155, "Engine_1_Water_Radiator_Close", 3, nullptr},
  {156, "Engine_2_Water_Radiator_Close", 3, nullptr},
  {157, "Engine_3_Water_Radiator_Close", 3, nullptr},
  {158, "Engine_4_Water_Radiator_Close", 3, nullptr},
  {159, "Canopy_Open_Close", 3, nullptr},
  {160, "Canopy_Remove", 3, nullptr},
  {161, "Window_Open_Close", 3, nullptr},
  {163, "Set_Altimeter_Reference_Pressure", 3, nullptr},
  {164, "Contact_Altimeter_Target_Altitude_Increase", 3, nullptr},
  {165, "Contact_Altimeter_Target_Altitude_Decrease", 3, nullptr},
  {166, "Cockpit_Lights", 3, nullptr},
  {167, "Landing_Lights", 3, nullptr},
  {168, "Navigation_Lights", 3, nullptr},
  {169, "Formation_Lights", 3, nullptr},
  {170, "Switch_Radio_Channel", 3, nullptr},
  {171, "Radio_Volume_Increase", 3, nullptr},
  {172, "Radio_Volume_Decrease", 3, nullptr},
  {173, "Select_Fuel_Selector", 3, nullptr},
  {174, "Turn_Fuel_Selector", 3, nullptr},
  {175, "Select_Fuel_Pump", 3, nullptr},
  {176, "Switch_Fuel_Pump", 3, nullptr},
  {177, "Fuel_Dumping", 3, nullptr},
  {178, "Jettison_FuelTank", 3, nullptr},
  {179, "Switch_Fuel_Indicator", 3, nullptr},
  {181, "Gunsight_Mode", 3, nullptr},
  {182, "Gunsight_Adjustment", 3, nullptr},
  {183, "Gunsight_Filter", 3, nullptr},
  {184, "GS_DISTANCE", 1, "LuaScripts/PCCurves/GC_AXIS.cfg"},
  {185, "GS_YAW", 1, "LuaScripts/PCCurves/GC_AXIS.cfg"},
  {186, "GS_RESET", 3, nullptr},
  {187, "TC_VISOR_YAW", 1, "LuaScripts/PCCurves/VC_VISOR.cfg"},
  {188, "TC_VISOR_PITCH", 1, "LuaScripts/PCCurves/VC_VISOR.cfg"},
  {189, "TC_VISOR_RESET", 3, nullptr},
  {190, "AttackSiren", 3, nullptr},
  {191, "TC_GUARD", 3, nullptr},
  {192, "Gun_1_SafetyLock", 3, nullptr},
  {193, "Gun_2_SafetyLock", 3, nullptr},
  {194, "Gun_3_SafetyLock", 3, nullptr},
  {195, "Gun_4_SafetyLock", 3, nullptr},
  {196, "Gun_5_SafetyLock", 3, nullptr},
  {197, "Gun_6_SafetyLock", 3, nullptr},
  {198, "Gun_7_SafetyLock", 3, nullptr},
  {199, "Gun_8_SafetyLock", 3, nullptr},
  {200, "Gun_9_SafetyLock", 3, nullptr},
  {201, "Gun_10_SafetyLock", 3, nullptr},
  {202, "Gun_11_SafetyLock", 3, nullptr},
  {203, "Gun_12_SafetyLock", 3, nullptr},
  {204, "All_Guns_Fire", 3, nullptr},
  {205, "Weapon_Group_1_Fire", 3, nullptr},
  {206, "Weapon_Group_2_Fire", 3, nullptr},
  {207, "Weapon_Group_3_Fire", 3, nullptr},
  {208, "Gun_1_Fire", 3, nullptr},
  {209, "Gun_2_Fire", 3, nullptr},
  {210, "Gun_3_Fire", 3, nullptr},
  {211, "Gun_4_Fire", 3, nullptr},
  {212, "Gun_5_Fire", 3, nullptr},
  {213, "Gun_6_Fire", 3, nullptr},
  {214, "Gun_7_Fire", 3, nullptr},
  {215, "Gun_8_Fire", 3, nullptr},
  {216, "Gun_9_Fire", 3, nullptr},
  {217, "Gun_10_Fire", 3, nullptr},
  {218, "Gun_11_Fire", 3, nullptr},
  {219, "Gun_12_Fire", 3, nullptr},
  {220, "All_Guns_reLoad", 3, nullptr},
  {221, "Gun_1_reLoad", 3, nullptr},
  {222, "Gun_2_reLoad", 3, nullptr},
  {223, "Gun_3_reLoad", 3, nullptr},
  {224, "Gun_4_reLoad", 3, nullptr},
  {225, "Gun_5_reLoad", 3, nullptr},
  {226, "Gun_6_reLoad", 3, nullptr},
  {227, "Gun_7_reLoad", 3, nullptr},
  {228, "Gun_8_reLoad", 3, nullptr},
  {229, "Gun_9_reLoad", 3, nullptr},
  {230, "Gun_10_reLoad", 3, nullptr},
  {231, "Gun_11_reLoad", 3, nullptr},
  {232, "Gun_12_reLoad", 3, nullptr},
  {233, "BombDoors_Toggle", 3, nullptr},
  {234, "BombDoors_Open", 3, nullptr},
  {235, "BombDoors_Close", 3, nullptr},
  {236, "BombSafety_Toggle", 3, nullptr},
  {237, "Throw_Bombs_Mode", 3, nullptr},
  {238, "Throw_Bombs_Delay", 3, nullptr},
  {239, "Throw_Bombs", 3, nullptr},
  {240, "Throw_Bombs_Command", 3, nullptr},
  {241, "Launch_Rockets_Mode", 3, nullptr},
  {242, "Launch_Rockets", 3, nullptr},
  {243, "Launch_Rockets_Command", 3, nullptr},
  {244, "Jettison_Stores_Command", 3, nullptr},
  {245, "Toggle_Repair", 3, nullptr},
  {246, "Toggle_Refuel", 3, nullptr},
  {247, "Toggle_Rearm", 3, nullptr},
  {248, "TEST_COMMAND_Action", 3, nullptr},
  {249, "TEST_COMMAND_ReservedAction", 3, nullptr},
  {250, "TEST_COMMAND_IncreaseAltitude", 3, nullptr},
  {251, "TEST_COMMAND_HoldSpeedMode", 3, nullptr},
  {252, "TEST_COMMAND_DM_Animation_TestMode", 3, nullptr},
  {253, "TEST_COMMAND_ContactPoints_ViewMode", 3, nullptr},
  {254, "TEST_COMMAND_Aerodynamics_ViewMode", 3, nullptr},
  {255, "TEST_COMMAND_ASS_Record", 3, nullptr},
  {256, "TEST_COMMAND_ResetRecorderMemory", 3, nullptr},
  {276, "BC_HEAD_TRANS_X", 1, nullptr},
  {277, "BC_HEAD_TRANS_Y", 1, nullptr},
  {278, "BC_HEAD_TRANS_Z", 1, nullptr},
  {281, "BC_HEAD_ROLL", 1, nullptr},
  {280, "BC_HEAD_PITCH", 1, "LuaScripts/PCCurves/HEAD_AXIS_PITCH.cfg"},
  {279, "BC_HEAD_YAW", 1, "LuaScripts/PCCurves/HEAD_AXIS_YAW.cfg"},
  {282, "BC_HEAD_ZOOM", 1, "LuaScripts/PCCurves/DEFAULT_AXIS.cfg"},
  {338, "MC_PITCH", 4, "LuaScripts/PCCurves/CAM_ROTATE_PITCH.cfg"},
  {337, "MC_YAW", 4, "LuaScripts/PCCurves/CAM_ROTATE_YAW.cfg"},
  {339, "MC_ZOOM", 1, "LuaScripts/PCCurves/DEFAULT_AXIS.cfg"},
  {341, "MC_PITCH_FREE", 4, "LuaScripts/PCCurves/CAM_ROTATE_PITCH.cfg"},
  {340, "MC_YAW_FREE", 4, "LuaScripts/PCCurves/CAM_ROTATE_YAW.cfg"},
  {-1, "BC_HEAD_CV0", 3, nullptr},
  {-1, "BC_HEAD_CV45", 3, nullptr},
  {-1, "BC_HEAD_CV90", 3, nullptr},
  {-1, "BC_HEAD_CV135", 3, nullptr},
  {-1, "BC_HEAD_CV180", 3, nullptr},
  {-1, "BC_HEAD_CV225", 3, nullptr},
  {-1, "BC_HEAD_CV270", 3, nullptr},
  {-1, "BC_HEAD_CV315", 3, nullptr},
  {-1, "BC_HEAD_CVU", 3, nullptr},
  {-1, "BC_HEAD_CVD", 3, nullptr},
  {-1, "BC_HEAD_CVA", 3, nullptr},
  {283, "BC_CHANGE_ROOM", 3, nullptr},
  {284, "BC_LEAVE", 3, nullptr},
  {285, "BC_EJECT", 3, nullptr},
  {286, "BC_TO_GET_INTO", 3, nullptr},
  {298, "BC_SIGNAL_GREETING", 3, nullptr},
  {299, "BC_SIGNAL_LAUNCH_A_ROCKET", 3, nullptr},
  {300, "BC_SIGNAL_DENOTE_ENEMY", 3, nullptr},
  {301, "BC_SIGNAL_HAND_UP", 3, nullptr},
  {303, "BC_SIGNAL_FLAP_TO_HEAD", 3, nullptr},
  {302, "BC_SIGNAL_ATTACK", 3, nullptr},
  {304, "BC_SIGNAL_DO_LIKE_ME", 3, nullptr},
  {305, "BC_SIGNAL_BACK_TO_MISSION", 3, nullptr},
  {306, "BC_SIGNAL_HOLD_FORMATION", 3, nullptr},
  {307, "BC_SIGNAL_STAY_HERE", 3, nullptr},
  {308, "BC_SIGNAL_PATROL", 3, nullptr},
  {313, "BC_SIGNAL_LEAVE_GROUP", 3, nullptr},
  {314, "BC_SIGNAL_RETURN_TO_BASE", 3, nullptr},
  {315, "BC_SIGNAL_FORMATION_V", 3, nullptr},
  {316, "BC_SIGNAL_FORMATION_COLUMN", 3, nullptr},
  {317, "BC_SIGNAL_FORMATION_RIGHT_ARROW", 3, nullptr},
  {318, "BC_SIGNAL_FORMATION_LEFT_ARROW", 3, nullptr},
  {309, "BC_SIGNAL_PATROL_AIR", 3, nullptr},
  {310, "BC_SIGNAL_PATROL_GROUND", 3, nullptr},
  {311, "BC_SIGNAL_ATTACK_NEAREST_AIR_TARGET", 3, nullptr},
  {312, "BC_SIGNAL_ATTACK_NEAREST_GROUND_TARGET", 3, nullptr},
  {324, "BC_GUN0", 3, nullptr},
  {325, "BC_GUN1", 3, nullptr},
  {326, "BC_GUN2", 3, nullptr},
  {327, "BC_GUN3", 3, nullptr},
  {328, "BC_GUN4", 3, nullptr},
  {329, "BC_GUN5", 3, nullptr},
  {330, "BC_GUNFIRE", 3, nullptr},
  {267, "AI_TURRET_CEASE_FIRE", 3, nullptr},
  {268, "AI_TURRET_ACT_BY_YOURSELF", 3, nullptr},
  {269, "AI_TURRET_ATTACK_BALLOONS", 3, nullptr},
  {270, "AI_TURRET_ATTACK_GROUND", 3, nullptr},
  {271, "AI_TURRET_SHORT_DISTANCE", 3, nullptr},
  {272, "AI_TURRET_MEDIUM_DISTANCE", 3, nullptr},
  {273, "AI_TURRET_NORMAL_DISTANCE", 3, nullptr},
  {274, "AI_TURRET_CEASE_HEAVY_FIRE", 3, nullptr},
  {275, "AI_TURRET_BACK_FIRE", 3, nullptr},
  {342, "BC_HEAD_FOV0", 3, nullptr},
  {343, "BC_HEAD_FOV1", 3, nullptr},
  {344, "BC_HEAD_FOV2", 3, nullptr},
  {345, "BC_HEAD_FOV3", 3, nullptr},
  {346, "BC_HEAD_FOV4", 3, nullptr},
};

// The ids from 0 to 348 that PLANE_ROWS leaves out: 162 and 180 are gaps in its first run, and 347
// and 348 lie just past its highest id, 346. Together the two lists cover 0 to 348 with no id in
// both, so an id that gains a control has to move from here to the table.
const std::int32_t EMPTY_IDS[] = {162, 180, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 287, 288, 289, 290, 291,
                                  292, 293, 294, 295, 296, 297, 319, 320, 321, 322, 323, 331, 332, 333, 334, 335, 336,
                                  347, 348};

// The path is relative to LuaScripts/WorldObjects/, the form that make and write take in these
// tests. A crew file's "controller" line needs the longer path, so that prefix is put in front
// there. The file itself is one of those that SetUp copies from the data tree.
const char* const PLANE_FILE = "Controllers/PlaneInputController.txt";

// The tests work at two levels. Registration tests make bare controllers with plane(), while the
// head tests call seatPilot first, then move the target or press buttons and ask the controller
// for its head controls again. Those answers are compared by pointer with the registered control,
// which tells whether the controller handed out the buffer's value or one of its own.
class PlaneInputControllerTest : public InputControllerWorldTest
{
protected:
  // Makes a new controller on each call, with no crew bot around it, so two calls give two objects
  // that register the same names. The result can be null, and callers assert on it before use.
  CPlaneInputController* plane() { return make<CPlaneInputController>(PLANE_FILE); }

  // Reads the value through the curve helper, whereas the deactivation test looks at the stored
  // m_dValue directly. The head tests expect results from -1 to 1 here.
  static double read(inputinterface::IControlValue* value) { return inputinterface::getCurvedAxisValue(value); }

  // A human pilot of the aircraft controller and those neck limits, with a head, whose view the
  // cockpit camera shows, looking at a target body; files written before are catalogued with it.
  void seatPilot(const std::string& neckLimits)
  {
    // The neck limits are plain configuration lines that land in the bot's main block, because
    // writeCrew adds the attach site after them. A caller may pass several, separated by line
    // breaks.
    writeCrew("Pilot.txt", std::string("controller = LuaScripts/WorldObjects/") + PLANE_FILE + "\n" + neckLimits);
    // All the files are written before the first object is made, and a test with further files,
    // such as Stiff.txt, writes them before it calls seatPilot. Keep that order when adding a
    // file, since the catalogue is built with the files that exist by then.
    write("Head.txt", "class_name = CBotHead\n");
    write("Target.txt", "class_name = CControlled\n");
    // The human seat flag is set by human() as soon as the bot exists, so it is in place before
    // the head is attached and before the controller is looked up.
    CBot* pilot = human("Pilot.txt");
    m_pHead = make<CBotHead>("Head.txt");
    m_pTarget = make<CControlled>("Target.txt");
    // Site 0 is the "[attach 0]" block that writeCrew puts at the end of a crew file. The && chain
    // stops at the first null pointer, so attachChild is called only when all three objects were
    // made.
    ASSERT_TRUE(pilot && m_pHead && m_pTarget && pilot->attachChild(m_pHead, 0));
    // The bot made this controller from the "controller" line of its file. The cast gives null
    // both when there is no current controller and when it is of another class, and the next
    // assertion catches either case.
    m_pController = dynamic_cast<CPlaneInputController*>(pilot->getCurrentController());
    ASSERT_TRUE(m_pController && m_pController->isActive());
    // Kept as the reference for pointer comparisons: a head yaw equal to this pointer is the
    // registered control, and a different one comes from the head follow.
    m_pRegisteredYaw = input().findControl("BC_HEAD_YAW")->getValue();
  }
  // Asks the controller afresh each time, because the answer changes with the cockpit view, the
  // target and the held buttons. Ids other than the head's work too, as the check with id 3 shows.
  // Call it only after seatPilot, which sets the controller it uses.
  inputinterface::IControlValue* head(std::int32_t id) { return m_pController->getControlledObject(GOT_PLANE, id); }

  // These four pointers are filled by seatPilot and stay null in tests that do not call it. The
  // fixture never deletes what they point to.
  CBotHead* m_pHead = nullptr;
  CControlled* m_pTarget = nullptr;
  CPlaneInputController* m_pController = nullptr;
  // The value object of "BC_HEAD_YAW" in the input buffer, not a copy of its number, so it serves
  // for identity checks.
  inputinterface::IControlValue* m_pRegisteredYaw = nullptr;
};
} // namespace

// Checks both directions: what the table lists is registered in that order with the right kind,
// curve and slot, and the ids it does not list answer null. The size check in expectRegistrations
// also catches a registration that has no row, including one without an id.
TEST_F(PlaneInputControllerTest, RegistersTheGoldenTableAndLeavesTheOtherIdsEmpty)
{
  CPlaneInputController* controller = plane();
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->isControlledType(GOT_PLANE));
  expectRegistrations(controller, GOT_PLANE, PLANE_ROWS);
  // The id is streamed into the message because the loop has no trace of its own, so a failure
  // names the slot that was unexpectedly filled.
  for (std::int32_t id : EMPTY_IDS)
    EXPECT_EQ(controller->getControlledObject(GOT_PLANE, id), nullptr) << id;
  // Outside the aircraft's type nothing answers.
  EXPECT_EQ(controller->getControlledObject(GOT_TANK, 3), nullptr);
}

// Registrations are counted per name, so the test follows the counts from the mission's own,
// through two controllers, then one, and back to the start. A removal that dropped a shared name
// outright, or that forgot one, would show as a wrong count.
TEST_F(PlaneInputControllerTest, RemovalUnregistersEveryNameItRegistered)
{
  // Takes the names from the golden table, so a row added there is covered here without further
  // work.
  std::vector<std::string> names;
  for (const SGoldenRow& row : PLANE_ROWS)
    names.push_back(row.m_pName);
  // This baseline has to be taken before the first controller is made, or its registrations would
  // count as the mission's. The later checks read it with at(), which throws for a name that has
  // no entry, so names with a count of 0 need an entry too.
  const std::map<std::string, int> mission = registrationsOf(names);
  // The mission's camera zoom is the aircraft's "MC_ZOOM" too: one control, counted for each.
  EXPECT_EQ(mission.at("MC_ZOOM"), 1);
  CPlaneInputController* first = plane();
  CPlaneInputController* second = plane();
  ASSERT_TRUE(first && second);
  // Two controllers and nothing from the mission give 2 for this name, while "MC_ZOOM" gives 1 + 1
  // + 1 = 3.
  EXPECT_EQ(input().getRegistrationCount("RPC_ENGINE_4_OUT_COWL_SHUTTER"), 2);
  EXPECT_EQ(input().getRegistrationCount("MC_ZOOM"), 3);
  // Removing one of two controllers must lower each name by exactly one. "MC_ZOOM" goes from 3 to
  // 2, which is the mission's 1 plus the remaining controller's 1.
  ASSERT_TRUE(m_World.removeObject(first));
  // The other controller's registrations stay.
  for (const SGoldenRow& row : PLANE_ROWS)
    EXPECT_EQ(input().getRegistrationCount(row.m_pName), mission.at(row.m_pName) + 1) << row.m_pName;
  // With the last controller gone the counts must equal the baseline again: "MC_ZOOM" falls from 2
  // to 1 and stays registered, since the mission still holds it.
  ASSERT_TRUE(m_World.removeObject(second));
  // The mission's own stay.
  EXPECT_EQ(input().getControlCount(), missionControls());
  for (const SGoldenRow& row : PLANE_ROWS)
    EXPECT_EQ(input().getRegistrationCount(row.m_pName), mission.at(row.m_pName)) << row.m_pName;
  // Names that only the aircraft registered must be gone altogether, not just stand at a count of
  // 0. The list takes samples from the engine axes and from both ends of the head-view buttons,
  // which have no id and so no slot.
  for (const char* name : {"RPC_ALL_ENGINES_OUT_COWLS_SHUTTERS", "RPC_ENGINE_1_OUT_COWL_SHUTTER", "BC_HEAD_CV0",
                           "BC_HEAD_CVA"})
    EXPECT_EQ(input().findControl(name), nullptr) << name;
}

// Runs the same steps on two bots that differ in one configuration flag, so a difference in the
// outcome can only come from the controller being artificial.
TEST_F(PlaneInputControllerTest, DeactivationZeroesAHumanCrewMembersControlsButNotAnArtificialControllers)
{
  // The same controller class as the pilot's, with "artificial" set. The controlled type is given
  // because this file stands alone and takes nothing from the data tree's configuration.
  write("Controllers/ArtificialPlane.txt", "class_name = CPlaneInputController\nartificial = true\n"
                                           "controlledtype = GOT_PLANE\n");
  writeCrew("Pilot.txt", std::string("controller = LuaScripts/WorldObjects/") + PLANE_FILE);
  writeCrew("Robot.txt", "controller = LuaScripts/WorldObjects/Controllers/ArtificialPlane.txt");
  // The first bot still exists during the second pass and both controllers use the same controls
  // by name. That is why the pass ends by setting the two controls back to 0, so that the next one
  // starts from a known state.
  for (const char* file : {"Pilot.txt", "Robot.txt"})
  {
    SCOPED_TRACE(file);
    CBot* bot = human(file);
    ASSERT_NE(bot, nullptr);
    CController* controller = bot->getCurrentController();
    ASSERT_NE(controller, nullptr);
    set("RPC_PITCH", 0.5);
    set("Gear", 1.0);
    // The step under test. Both controls were set just before, one axis (RPC_PITCH) and one button
    // (Gear), so zeroing is checked for both sorts.
    controller->setControlActive(false);
    // The expected result comes from the controller's own flag rather than the file name. For
    // Pilot.txt it is true and both values must read 0; for Robot.txt it is false and they must
    // still read 0.5 and 1.
    const bool zeroed = !controller->isArtificial();
    // Compares exactly, since 0.5 and 1 have exact binary forms and the stored value is read
    // without a curve.
    EXPECT_EQ(input().findControl("RPC_PITCH")->getValue()->get()->m_dValue, zeroed ? 0.0 : 0.5);
    EXPECT_EQ(input().findControl("Gear")->getValue()->get()->m_dValue, zeroed ? 0.0 : 1.0);
    set("RPC_PITCH", 0.0);
    set("Gear", 0.0);
  }
}

// Follows one controller through no target, a moving target, a second head with fixed limits, and
// no target again. The limits are in radians: the y pair bounds yaw and the x pair bounds pitch,
// and an angle is scaled by its limits to the range -1 to 1.
TEST_F(PlaneInputControllerTest, HeadFollowTurnsTheHeadTowardsTheTargetWithinTheNeckLimits)
{
  // Minimum equals maximum on both axes, so the span used for scaling is 0. The file is written
  // here, ahead of seatPilot, to be catalogued with the others, though the bot is made only near
  // the end.
  writeCrew("Stiff.txt", "neckangleconstrx = 0.25 0.25\nneckangleconstry = 0.5 0.5");
  seatPilot("neckangleconstrx = -1 1\nneckangleconstry = -1.5 1.5\nneckangleconstrz = -0.5 0.5");
  using C = CPlaneInputController;
  // No target: the registered controls, and the input buffer hears that the head does not follow.
  EXPECT_EQ(head(C::HEAD_YAW), m_pRegisteredYaw);
  // Asked after a head control was requested, here and again at the end of the test. Keep that
  // order, so the flag is read for a state the controller has already looked at.
  EXPECT_FALSE(m_pController->isHeadFollowing());

  // Names the head the cockpit camera looks from and the body it looks at. From here on the head
  // controls are expected to come from the follow.
  m_World.setCockpitView(m_pHead, m_pTarget);
  // Each row is a target position and the expected yaw and pitch controls. Roll is not listed
  // because it must be 0 in every case.
  const struct
  {
    // World axes as seen from the head: x is ahead, positive z gives positive yaw, and negative y
    // (below) gives positive pitch.
    double x, y, z;
    // Expected values in control units, not radians. An angle of 1.5 against a yaw limit of 1.5
    // gives 1.5 / 1.5 = 1, and 0.5 against a pitch limit of 1 gives 0.5. The rows use distances of
    // both 10 and 1, as only the direction should matter.
    double yaw, pitch;
  } cases[] = {
    {10.0, 0.0, 0.0, 0.0, 0.0},                                    // straight ahead
    {10.0 * std::cos(1.5), 0.0, 10.0 * std::sin(1.5), 1.0, 0.0},  // at the yaw maximum
    {10.0 * std::cos(1.5), 0.0, -10.0 * std::sin(1.5), -1.0, 0.0}, // at the yaw minimum
    {std::cos(0.5), -std::sin(0.5), 0.0, 0.0, 0.5},                // half way down to the pitch maximum
  };
  for (const auto& c : cases)
  {
    // No step runs between moving the target and reading the controls, so the follow has to use
    // the target's position at the time it is asked.
    m_pTarget->setPosition(c.x, c.y, c.z);
    // Fatal on purpose: if the registered yaw came back, the numbers compared below would say
    // nothing about the follow.
    ASSERT_NE(head(C::HEAD_YAW), m_pRegisteredYaw);
    // The tolerance allows for rounding, since the angle is recovered from a position that was
    // itself built with cos and sin.
    EXPECT_NEAR(read(head(C::HEAD_YAW)), c.yaw, 1e-5) << c.x << " " << c.z;
    EXPECT_NEAR(read(head(C::HEAD_PITCH)), c.pitch, 1e-5);
    EXPECT_EQ(read(head(C::HEAD_ROLL)), 0.0);
  }
  EXPECT_TRUE(m_pController->isHeadFollowing());
  // The same state as the flag above, as published to the input buffer: 1 while the head follows
  // and 0 after the target is gone.
  EXPECT_EQ(input().getParam(C::HEAD_FOLLOW_PARAM), 1);
  // Other controls are the registered ones.
  EXPECT_EQ(head(3), input().findControl("RPC_YAW")->getValue());

  // Limits that meet give 0, not a division by zero.
  CBot* stiff = human("Stiff.txt");
  // A second object from the same file, so the first pilot's head stays attached where it is.
  CBotHead* stiffHead = make<CBotHead>("Head.txt");
  ASSERT_TRUE(stiff && stiffHead && stiff->attachChild(stiffHead, 0));
  // The view moves to the second bot's head, but head() still asks the first pilot's controller.
  // The limits must therefore come from the bot whose head is shown.
  m_World.setCockpitView(stiffHead, m_pTarget);
  // This target is off to the side at atan(3 / 10), about 0.29 radians. The first pilot's limits
  // would give a yaw of about 0.29 / 1.5 = 0.19, so the 0 expected next can only come from the
  // limits that meet.
  m_pTarget->setPosition(10.0, 0.0, 3.0);
  EXPECT_EQ(read(head(C::HEAD_YAW)), 0.0);
  EXPECT_EQ(read(head(C::HEAD_PITCH)), 0.0);

  // The target gone: the registered controls again, and the buffer hears it.
  m_World.setCockpitView(stiffHead, nullptr);
  // The head is still the one shown; taking away the target alone is enough to end the follow.
  EXPECT_EQ(head(C::HEAD_YAW), m_pRegisteredYaw);
  EXPECT_FALSE(m_pController->isHeadFollowing());
  EXPECT_EQ(input().getParam(C::HEAD_FOLLOW_PARAM), 0);
}

// The controller keeps a count of held head-view buttons, and the follow is off while it is above
// 0. The count changes on presses and releases seen in a step, so the test sets buttons first and
// then calls step, which updates the buffer before the controller.
TEST_F(PlaneInputControllerTest, AHeldHeadViewButtonGivesTheRegisteredHeadControls)
{
  seatPilot("neckangleconstrx = -1 1\nneckangleconstry = -1.5 1.5");
  using C = CPlaneInputController;
  m_World.setCockpitView(m_pHead, m_pTarget);
  m_pTarget->setPosition(10.0, 0.0, 0.0);
  // Shows that the follow is on before a button is touched, so the change below is the button's
  // doing.
  ASSERT_NE(head(C::HEAD_YAW), m_pRegisteredYaw);

  set("BC_HEAD_CV90", 1.0);
  // A press takes effect only with this step: the buffer closes the button's state and the
  // controller then reads it. Asking for the head without it would test the old count.
  step(m_pController);
  EXPECT_EQ(m_pController->getHeldButtonCount(), 1);
  // Asked twice in the step, counted once.
  EXPECT_EQ(head(C::HEAD_YAW), m_pRegisteredYaw);
  // Asking for a control must not change the count, so the second request has to give the same
  // answer as the first.
  EXPECT_EQ(head(C::HEAD_YAW), m_pRegisteredYaw);
  // The button switches off the follow for the whole head, not just for yaw.
  EXPECT_EQ(head(C::HEAD_ROLL), input().findControl("BC_HEAD_ROLL")->getValue());
  // The button is still down but was not pressed anew in this step. The count must stay 1, which
  // shows that a press is counted once and not again for each step it lasts.
  step(m_pController);
  EXPECT_EQ(m_pController->getHeldButtonCount(), 1);

  set("BC_HEAD_CV90", 0.0);
  step(m_pController);
  EXPECT_EQ(m_pController->getHeldButtonCount(), 0);
  // With the count back at 0 the follow resumes at once, with no new call to setCockpitView.
  EXPECT_NE(head(C::HEAD_YAW), m_pRegisteredYaw);

  // A press and its release read in one step leave the count.
  set("BC_HEAD_CVU", 1.0);
  set("BC_HEAD_CVU", 0.0);
  // Both events fall into one step, so one up and one down must cancel: 0 + 1 - 1 = 0.
  step(m_pController);
  EXPECT_EQ(m_pController->getHeldButtonCount(), 0);
  EXPECT_NE(head(C::HEAD_YAW), m_pRegisteredYaw);
  // A further step with no input shows that nothing of the short press was carried over.
  step(m_pController);
  EXPECT_EQ(m_pController->getHeldButtonCount(), 0);

  // A release of a button held before never takes the count below 0.
  set("BC_HEAD_CVD", 1.0);
  // Updates only the buffer, leaving out the controller, so this press passes in a step that the
  // controller never reads. Calling step here instead would count the press and remove the case
  // under test.
  input().update(float(WORLD_STEP_LENGTH));
  set("BC_HEAD_CVD", 0.0);
  set("BC_HEAD_CVA", 1.0);
  // In this step the controller sees the release of BC_HEAD_CVD, whose press it missed, and a new
  // press of BC_HEAD_CVA. The release must leave the count at 0 and the press then makes it 1.
  // Without the floor the sum would be -1 + 1 = 0, and the head would follow although a button is
  // held.
  step(m_pController);
  EXPECT_EQ(m_pController->getHeldButtonCount(), 1);
  EXPECT_EQ(head(C::HEAD_YAW), m_pRegisteredYaw);
}

// Compares the same controller before and after its pilot takes a seat. Three ids cover the cases:
// 50 has a usable value in the aircraft, 51 has a negative one there and an entry of its own in
// the file, and 52 is in neither.
TEST_F(PlaneInputControllerTest, DefaultArgumentsComeFromTheOccupiedAircraft)
{
  // A "defarg" line holds an id, a value and flags. The line with id -1 is the fallback for ids
  // that have no line of their own, so 50 and 52 get 0.5 while 51 gets 0.25.
  write("Controllers/Defaults.txt", "class_name = CPlaneInputController\ncontrolledtype = GOT_PLANE\n"
                                    "defarg = 51 0.25 4\ndefarg = -1 0.5 6\n");
  writeCrew("Pilot.txt", "controller = LuaScripts/WorldObjects/Controllers/Defaults.txt");
  // The aircraft needs a site 0 as well, since the pilot is attached to it there later.
  write("Plane.txt", "class_name = CArgumentPlane\n[attach 0]\n[end]\n");
  CBot* pilot = human("Pilot.txt");
  auto* plane = make<CArgumentPlane>("Plane.txt");
  ASSERT_TRUE(pilot && plane);
  CController* controller = pilot->getCurrentController();
  ASSERT_NE(controller, nullptr);
  // On foot: the configured defaults.
  EXPECT_FLOAT_EQ(controller->getDefaultArgValue(50), 0.5f);
  // The flags come from the line for id 51 itself, not from the fallback line, which has 6.
  EXPECT_EQ(controller->getDefaultArgFlags(51), 4);
  // Seating the pilot is the only change to the set-up. The controller pointer taken before stays
  // in use, so the later answers come from the same object.
  ASSERT_TRUE(plane->attachChild(pilot, 0));
  // One step of the world frame: the body steps, then its written state becomes current.
  plane->update(WORLD_STEP_LENGTH);
  // Without the two calls the aircraft's arguments would not yet be in the state that the
  // controller reads.
  plane->rotateWorldStates();
  // Seated: the aircraft's own value where it is 0 or more, flags 9 for every id.
  EXPECT_FLOAT_EQ(controller->getDefaultArgValue(50), 0.7f);
  // The aircraft reports -1 for this id, which is below 0 and so does not count as a value. The
  // configured 0.25 stands.
  EXPECT_FLOAT_EQ(controller->getDefaultArgValue(51), 0.25f);
  // The aircraft has no argument 52 and the file has no line for it, so the fallback's 0.5 is used
  // even when seated.
  EXPECT_FLOAT_EQ(controller->getDefaultArgValue(52), 0.5f);
  // Unlike the values, the flags do not fall back to the file: id 51 had 4 on foot and now has the
  // occupant's flags, although its value still comes from the configuration.
  for (std::int32_t id : {50, 51, 52})
    EXPECT_EQ(controller->getDefaultArgFlags(id), CPlaneController::OCCUPANT_ARG_FLAGS) << id;
}
