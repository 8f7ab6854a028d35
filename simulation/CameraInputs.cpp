/*
 * Connects named controls in an input buffer to the camera operators of the world. The controls
 * are registered first, then looked up by name at each processing call, where a control that is
 * not found is passed over. Values go both ways: an axis normally drives its operator, but an
 * operator that has just taken a new figure moves the axis instead. Unregistering uses the same
 * names.
 */
#include "simulation/CameraInputs.h"

#include "cameras/MouseControlCameraOperator.h"
#include "cameras/RobotCameraOperator.h"
#include "interfaces/input/InputBuffer.h"
#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
namespace
{
constexpr const char* CAMERA_AXIS_CURVE = "LuaScripts/PCCurves/DEFAULT_AXIS.cfg";
constexpr const char* ROBOT_ZOOM = "RB_ZOOM";
constexpr const char* HEAD_POSITION = "BC_HEAD_POS";
constexpr const char* MOUSE_ZOOM = "MC_ZOOM";
constexpr const char* FREE_LOOK = "FreeLook";
constexpr const char* CAMERA_AXES[] = {ROBOT_ZOOM, HEAD_POSITION, MOUSE_ZOOM};

// An operator's value as the axis's new position.
void setAxis(inputinterface::IControl* control, double value)
{
  inputinterface::SControlData data;
  data.m_dValue = value;
  control->getValue()->set(data);
}

// On the step after an operator took a new figure the axis follows the operator; otherwise the
// operator follows the axis.
template <class TOperator, class TGet, class TSet>
void feedAxis(inputinterface::IControl* control, TOperator& op, TGet get, TSet set)
{
  if (!control)
    return;
  // One direction per call. Were the axis read here too, its old position would overwrite the
  // figure the operator has just taken. Writing sets the plain axis value, while reading goes
  // through the axis's curve.
  if (op.hasNewTarget())
    setAxis(control, (op.*get)());
  else
    (op.*set)(float(inputinterface::getCurvedAxisValue(control->getValue())));
}

// Null for a peer's copy and for a body whose class is not TOperator, whatever its object type
// says.
template <class TOperator>
TOperator* ownOperator(CPhysicsBody* body)
{
  return body->isNetworkReplica() ? nullptr : dynamic_cast<TOperator*>(body);
}
} // namespace

void registerCameraControls(inputinterface::InputBuffer* buffer)
{
  if (!buffer)
    return;
  for (const char* name : CAMERA_AXES)
    buffer->regControl(inputinterface::ICK_AXIS, name, CAMERA_AXIS_CURVE);
  buffer->regControl(inputinterface::ICK_BUTTON, FREE_LOOK, nullptr);
}

void unregisterCameraControls(inputinterface::InputBuffer* buffer)
{
  if (!buffer)
    return;
  // Names without a registration are passed over, so this also works after a partial registration
  // or none. One call takes back one registration per name.
  for (const char* name : {ROBOT_ZOOM, HEAD_POSITION, MOUSE_ZOOM, FREE_LOOK})
    if (buffer->getRegistrationCount(name) > 0)
      buffer->unRegControl(name);
}

void processCameraInputs(inputinterface::InputBuffer* buffer, const CQuickVector<CPhysicsBody*>& operators)
{
  if (!buffer)
    return;
  CRobotCameraOperator* robot = nullptr;
  CMouseControlCameraOperator* mouse = nullptr;
  // Stops once both operators are found.
  for (int i = 0; i < operators.size() && !(robot && mouse); ++i)
  {
    CPhysicsBody* body = operators[i];
    if (!body)
      continue;
    // A replica leaves the pointer null, so the search goes on: with a peer's robot operator first
    // and an own one second, the second is used.
    if (!robot && body->getObjectType() == GOT_ROBOTCAMERAOPERATOR)
      robot = ownOperator<CRobotCameraOperator>(body);
    else if (!mouse && body->getObjectType() == GOT_MOUSECONTROLCAMERAOPERATOR)
      mouse = ownOperator<CMouseControlCameraOperator>(body);
  }
  if (robot)
  {
    feedAxis(buffer->findControl(ROBOT_ZOOM), *robot, &CRobotCameraOperator::getFovAxisValue,
             &CRobotCameraOperator::setFovFromAxis);
    feedAxis(buffer->findControl(HEAD_POSITION), *robot, &CRobotCameraOperator::getShiftBackAxisValue,
             &CRobotCameraOperator::setShiftBackFromAxis);
  }
  if (mouse)
  {
    feedAxis(buffer->findControl(MOUSE_ZOOM), *mouse, &CMouseControlCameraOperator::getFovAxisValue,
             &CMouseControlCameraOperator::setFovFromAxis);
    // The state is a set of bits, so the down bit is masked out. It is passed on at each call,
    // which also ends free look on release.
    if (inputinterface::IControl* freeLook = buffer->findControl(FREE_LOOK))
      mouse->setFreeLook((inputinterface::getButtonState(freeLook->getValue()) & inputinterface::BS_DOWN) != 0);
  }
}
} // namespace SimulationSystem
