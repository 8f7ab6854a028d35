// =================================================================================================
// PLACEHOLDERS: inbox requests whose targets are classes of later subsystems.
// The callers parse, bound and check each request as it will stay; only the last call waits here.
//  - refreshBotHeadView, setBotSetting, passToCommander: inbox 43, 44, 51 and 52 on crew bots and
//    their commander selector controllers.
//  - setPlaneHeadShake: inbox 45 on every local plane, with the aircraft's head-shake setter
//    (its start-up steps).
//  - playRadioDebugPhrase: inbox 47 with "debug", with the radio phrase composer.
// =================================================================================================
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
void CSimulationThread::refreshBotHeadView(CPhysicsBody*) {}

void CSimulationThread::setBotSetting(CPhysicsBody*, float) {}

void CSimulationThread::setPlaneHeadShake(CPhysicsBody*, float) {}

void CSimulationThread::passToCommander(CPhysicsBody*, const SUVarValues&, bool) {}

void CSimulationThread::playRadioDebugPhrase(const SUVarValues&) {}
} // namespace SimulationSystem
