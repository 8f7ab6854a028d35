#include "ai/aircraft/CameraOperatorMonitor.h"

#include "interfaces/mission/MissionMessages.h"
#include "objects/BodyNotification.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
using namespace MissionManagerSpace;

CCameraOperatorMonitor::CCameraOperatorMonitor(std::int32_t gid, IObjectWorld* world)
  : CCommandMonitor(gid, world, GOT_NONE)
{
}

void CCameraOperatorMonitor::onMissionCommand(std::int32_t, const SMissionCommand* record)
{
  if (!record || !m_pBody || m_pBody->getObjectType() != GOT_CAMERAOPERATOR)
    return;
  switch (record->m_iCommand)
  {
  case MSPM_CMD_WAYTO:
  case MSPM_CMD_SET_CAMERA_PARAMETER:
  case MSPM_CMD_JUMPTO:
  case MSPM_CMD_SET_CAMERA_PATH:
  {
    SBodyNotification notification;
    static_cast<SMissionCommand&>(notification) = *record;
    m_pBody->notifyChildren(&notification);
    break;
  }
  default:
    break;
  }
}

void CCameraOperatorMonitor::update(double dt)
{
  CCommandMonitor::update(dt);
  completeFinishedPath();
}

// PLACEHOLDER: the open order ends ("Command Monitor %i: task completed\n") once the operator's path
// is finished; waits for the command monitors' task slots, which hold the open order.
void CCameraOperatorMonitor::completeFinishedPath() {}
} // namespace SimulationSystem
