// The command dispatch of the simulation thread and its mission hooks.
#include "simulation/SimulationThread.h"

#include "interfaces/net/NetIndex.h"
#include "mission/GameMission.h"

namespace SimulationSystem
{
// Dispatches one command to its handler. The named cases return without touching m_Command, so
// only an unknown value is put back to idle at this point.
void CSimulationThread::processPendingCommand(std::int32_t command)
{
  switch (command)
  {
  case SCMD_SERVER_START:
    startServer();
    return;
  case SCMD_CLIENT_INIT:
    initClient();
    return;
  case SCMD_CONNECT:
    processConnectClientState();
    return;
  case SCMD_DISCONNECT:
    disconnectClient();
    return;
  case SCMD_CLIENT_UNINIT:
    uninitClient();
    return;
  case SCMD_SERVER_STOP:
    stopServer();
    return;
  case SCMD_LOAD_MISSION:
    initMission();
    return;
  case SCMD_CLOSE_MISSION:
    closeMission();
    return;
  default:
    clearSizeAndResult();
    // The release store comes after the clearing, so a thread that reads SCMD_IDLE with acquire
    // ordering also sees the cleared size and result.
    m_Command.store(SCMD_IDLE, std::memory_order_release);
    return;
  }
}

void CSimulationThread::callMissionStartHook()
{
  if (m_NetMode == SNM_SINGLE)
    m_Mission->onStandaloneStart();
}

void CSimulationThread::sendMissionStop(std::int32_t parameter)
{
  m_Mission->sendMediaDone(parameter);
}

void CSimulationThread::notifyMissionOfLocalQuit()
{
  // Without a mission there is nobody to tell, and the quit is dropped.
  if (m_Mission)
    m_Mission->onPlayerQuit(CGNetIndex::sm_p->get());
}
} // namespace SimulationSystem
