// =================================================================================================
// PLACEHOLDERS: the commands and hooks of the simulation thread that need the network server,
// the local client or the mission object. Until those subsystems land:
//  - commands 1 (load), 2 (close), 8 (server start), 9 (client init), 12 (server stop),
//    13 (client uninit), 14 (connect) and 16 (disconnect) answer result 0 and return the word to 0;
//  - no mission object exists, so the mission hooks are never reached.
// Each function below is replaced by the real one when its subsystem arrives.
// =================================================================================================
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
void CSimulationThread::processPendingCommand(std::int32_t)
{
  clearSizeAndResult();
  m_Command.store(SCMD_IDLE, std::memory_order_release);
}

void CSimulationThread::callMissionStartHook() {}

void CSimulationThread::sendMissionStop(std::int32_t) {}

void CSimulationThread::notifyMissionOfLocalQuit() {}

std::int32_t CSimulationThread::resolveGlobalId(std::int32_t) const
{
  return -1;
}
} // namespace SimulationSystem
