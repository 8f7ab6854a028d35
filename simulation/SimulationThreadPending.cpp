// =================================================================================================
// PLACEHOLDERS: the commands and hooks of the simulation thread that need the mission object or
// the chat object. Until those subsystems land:
//  - commands 1 (load) and 2 (close) answer result 0 and return the word to 0 (a load starts
//    the frame count and statistics again and builds the scripts, a close flushes their messages);
//  - the mission start and stop hooks wait for the mission rules, and a system chat line only
//    reaches the out-queue until the chat object lands (sendChatLine).
// Each function below is replaced by the real one when its subsystem arrives.
// =================================================================================================
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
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
    resetFrameStatistics();
    loadScripts();
    clearSizeAndResult();
    m_Command.store(SCMD_IDLE, std::memory_order_release);
    return;
  case SCMD_CLOSE_MISSION:
    closeMissionScripts();
    clearSizeAndResult();
    m_Command.store(SCMD_IDLE, std::memory_order_release);
    return;
  default:
    clearSizeAndResult();
    m_Command.store(SCMD_IDLE, std::memory_order_release);
    return;
  }
}

void CSimulationThread::callMissionStartHook() {}

void CSimulationThread::sendMissionStop(std::int32_t) {}

void CSimulationThread::notifyMissionOfLocalQuit() {}

void CSimulationThread::sendChatLine(const std::string&) {}

std::int32_t CSimulationThread::resolveGlobalId(std::int32_t) const
{
  return -1;
}
} // namespace SimulationSystem
