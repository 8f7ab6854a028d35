// What crew bots ask of the world: the mission's log of a bot leaving and the camera system.
#include "cameras/CameraSystem.h"
#include "mission/GameMission.h"
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
void CSimulationThread::logBotRemoved(CPhysicsBody* bot)
{
  if (m_Mission)
    m_Mission->logBotRemoved(bot);
}

void CSimulationThread::logBotExit(CPhysicsBody* bot)
{
  if (m_Mission)
    m_Mission->logBotExit(bot);
}

bool CSimulationThread::isCameraInteriorView() const
{
  return m_Cameras && m_Cameras->isInteriorView();
}

void CSimulationThread::setCameraModeWord(std::uint32_t mode)
{
  if (m_Cameras)
    m_Cameras->setModeWord(mode);
}

void CSimulationThread::setHandWeaponDrawn(bool drawn)
{
  if (m_Cameras)
    m_Cameras->setHandWeaponDrawn(drawn);
}

void CSimulationThread::postMissionStructMessage(std::int32_t type, const void* data, std::int32_t size)
{
  // Without a mission the message still reaches this peer's controller.
  if (m_Mission)
    m_Mission->postStructMessage(type, data, size);
  else
    PostOutMessage(type, data, size, 0, 0);
}

void CSimulationThread::refreshCameraMode()
{
  if (!m_Cameras)
    return;
  m_Cameras->setModeWord(0);
  m_Cameras->setRefresh(true);
}
} // namespace SimulationSystem
