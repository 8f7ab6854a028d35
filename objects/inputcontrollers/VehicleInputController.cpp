/*
 * Registers the driving controls for a driver or a turret gunner and forwards their values on each
 * step. Both controllers work alike: setActiveType looks up what the controlled body occupies and
 * keeps a pointer, and controlStep does nothing while that pointer is null. Registration has to
 * come before stepping, since the steps read the slots it fills.
 */
#include "objects/inputcontrollers/VehicleInputController.h"

#include "interfaces/input/InputBuffer.h"
#include "objects/ControllerSupport.h"
#include "objects/VehicleTypes.h"
#include "vehicles/VehicleTurret.h"

namespace SimulationSystem
{
namespace
{
using inputinterface::ICK_AXIS;
using inputinterface::ICK_BUTTON;

// controlStep forwards only gas, turn and brake from this table; ids 333 and 167 are registered
// without being read there.
constexpr SControlRegistration VEHICLE_CONTROLS[] = {
  {CVehicleInputController::VC_GAS, ICK_AXIS, "VC_GAS", "LuaScripts/PCCurves/VC_GAS.cfg"},
  {CVehicleInputController::VC_TURN, ICK_AXIS, "VC_TURN", "LuaScripts/PCCurves/VC_TURN.cfg"},
  {333, ICK_BUTTON, "VC_ENGINE_SWITCH", nullptr},
  {CVehicleInputController::VC_BRAKE, ICK_BUTTON, "VC_BRAKE", nullptr},
  {167, ICK_BUTTON, "Landing_Lights", nullptr},
};

constexpr SControlRegistration TURRET_CONTROLS[] = {
  {CVehicleInputController::VC_GAS, ICK_AXIS, "VC_GAS", "LuaScripts/PCCurves/VC_GAS.cfg"},
  {CVehicleInputController::VC_TURN, ICK_AXIS, "VC_TURN", "LuaScripts/PCCurves/VC_TURN.cfg"},
  {CVehicleInputController::VC_BRAKE, ICK_BUTTON, "VC_BRAKE", nullptr},
};

} // namespace

void CVehicleInputController::registerControls()
{
  for (const SControlRegistration& entry : VEHICLE_CONTROLS)
    regControl(entry.m_iId, entry.m_iKind, entry.m_sName, entry.m_sCurve);
}

bool CVehicleInputController::deinit()
{
  CController::deinit();
  unregisterControls();
  return true;
}

void CVehicleInputController::setActiveType(std::int32_t type)
{
  CController::setActiveType(type);
  // The pointer is refreshed only when the active type is set, and any type that is not a
  // vehicle's clears it, which stops controlStep.
  m_pVehicle = isVehicleObjectType(type) ? occupiedVehicle(getControlledBody()) : nullptr;
}

void CVehicleInputController::controlStep(double dt)
{
  if (!m_pVehicle)
    return;
  // Both axes are sent on every step, after their curves. The brake is sent only when replayButton
  // calls back, as 1 for pressed and 0 for released.
  m_pVehicle->setDriveInput(VC_TURN, float(inputinterface::getCurvedAxisValue(slot(VC_TURN))));
  m_pVehicle->setDriveInput(VC_GAS, float(inputinterface::getCurvedAxisValue(slot(VC_GAS))));
  replayButton(slot(VC_BRAKE), [this](bool pressed) { m_pVehicle->setDriveInput(VC_BRAKE, pressed ? 1.0f : 0.0f); });
}

void CVehicleTurretInputController::registerControls()
{
  for (const SControlRegistration& entry : TURRET_CONTROLS)
    regControl(entry.m_iId, entry.m_iKind, entry.m_sName, entry.m_sCurve);
}

bool CVehicleTurretInputController::deinit()
{
  CController::deinit();
  unregisterControls();
  return true;
}

void CVehicleTurretInputController::setActiveType(std::int32_t type)
{
  CController::setActiveType(type);
  // The cast leaves null if the occupied object is not a turret, even when the type says it is.
  m_pTurret = type == GOT_VEHICLE_TURRET ? dynamic_cast<CVehicleTurret*>(occupiedVehicle(getControlledBody())) : nullptr;
}

void CVehicleTurretInputController::controlStep(double dt)
{
  if (!m_pTurret)
    return;
  m_pTurret->setTurnControl(float(inputinterface::getCurvedAxisValue(slot(CVehicleInputController::VC_TURN))));
  m_pTurret->setGasControl(float(inputinterface::getCurvedAxisValue(slot(CVehicleInputController::VC_GAS))));
  replayButton(slot(CVehicleInputController::VC_BRAKE),
               [this](bool pressed) { m_pTurret->setBrakeControl(pressed ? 1.0f : 0.0f); });
}
} // namespace SimulationSystem
