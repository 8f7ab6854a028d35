/*
 * Connects the controls of a crew member to control slots and, for the input-driven controller, to
 * named buttons in the input buffer. The base class fills the head rotation slots with values it
 * owns; the derived class calls it first and then adds translation and buttons if an input buffer
 * exists. Its deinit undoes the registrations before the base class shuts down.
 */
#include "objects/BotController.h"

#include "interfaces/input/InputBuffer.h"

namespace SimulationSystem
{
namespace
{
struct SBotButton
{
  std::int32_t m_iId;
  const char* m_sName;
};

// In registration order.
const SBotButton g_BotButtons[] = {
  {283, "BC_CHANGE_ROOM"},
  {284, "BC_LEAVE"},
  {286, "BC_TO_GET_INTO"},
  {287, "BC_DOWN_DOWN"},
  {288, "BC_DOWN_UP"},
  {289, "BC_LIE"},
  {290, "BC_RUN"},
  {298, "BC_SIGNAL_GREETING"},
  {299, "BC_SIGNAL_LAUNCH_A_ROCKET"},
  {300, "BC_SIGNAL_DENOTE_ENEMY"},
  {301, "BC_SIGNAL_HAND_UP"},
  {302, "BC_SIGNAL_ATTACK"},
  {303, "BC_SIGNAL_FLAP_TO_HEAD"},
  {292, "BC_GO_FORWARD"},
  {293, "BC_GO_BACKWARD"},
  {294, "BC_GO_LEFT_STRAFE"},
  {295, "BC_GO_RIGHT_STRAFE"},
  {296, "BC_GO_LEFT"},
  {297, "BC_GO_RIGHT"},
  {324, "BC_GUN0"},
  {325, "BC_GUN1"},
  {326, "BC_GUN2"},
  {327, "BC_GUN3"},
  {328, "BC_GUN4"},
  {329, "BC_GUN5"},
  {330, "BC_GUNFIRE"},
};
} // namespace

CBotController::CBotController(std::int32_t gid, IObjectWorld* world) : CController(gid, world)
{
}

CBotController::~CBotController() = default;

bool CBotController::init(CFGREADER* config, const SObjectAttr* attr)
{
  return initFromConfig(config, attr, CONTROL_SLOTS);
}

void CBotController::registerControls()
{
  // The slots keep the addresses of members, so the values live as long as the controller.
  setSlot(HEAD_ROLL, &m_HeadRoll);
  setSlot(HEAD_PITCH, &m_HeadPitch);
  setSlot(HEAD_YAW, &m_HeadYaw);
}

CBotInputController::CBotInputController(std::int32_t gid, IObjectWorld* world) : CBotController(gid, world)
{
}

CBotInputController::~CBotInputController() = default;

void CBotInputController::registerControls()
{
  CBotController::registerControls();
  if (!getInputBuffer())
    return;
  // The three axes share one value object, so they cannot differ from each other.
  for (std::int32_t id : {HEAD_TRANS_X, HEAD_TRANS_Y, HEAD_TRANS_Z})
    setSlot(id, &m_HeadTranslation);
  for (const SBotButton& button : g_BotButtons)
    regControl(button.m_iId, inputinterface::ICK_BUTTON, button.m_sName);
}

bool CBotInputController::deinit()
{
  // Without a buffer no button was registered, so there is nothing to undo; the base still shuts
  // down, but the result is false.
  if (!getInputBuffer())
  {
    CController::deinit();
    return false;
  }
  // "BC_CHANGE_ROOM", "BC_LIE" and "BC_RUN" go too: the buffer counts registrations per name,
  // so what the aircraft controller registered of them stays.
  unregisterControls();
  return CController::deinit();
}
} // namespace SimulationSystem
