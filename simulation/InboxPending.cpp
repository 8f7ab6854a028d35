// =================================================================================================
// PLACEHOLDERS: inbox requests whose targets are classes of later subsystems.
// The callers parse, bound and check each request as it will stay; only the last call waits here.
//  - refreshBotHeadView: inbox 43 on the local crew bot; waits for the bot's head view, which the
//    camera models move.
//  - setBotSetting: inbox 44 on crew bots; waits for the float setting record, which the bot does
//    not bind yet.
//  - passToCommander: inbox 51 and 52; waits for the commander selector controllers of the AI.
//  - playRadioDebugPhrase: inbox 47 with "debug", with the radio phrase composer.
// =================================================================================================
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
void CSimulationThread::refreshBotHeadView(CPhysicsBody*) {}

void CSimulationThread::setBotSetting(CPhysicsBody*, float) {}

void CSimulationThread::passToCommander(CPhysicsBody*, const SUVarValues&, bool) {}

void CSimulationThread::playRadioDebugPhrase(const SUVarValues&) {}
} // namespace SimulationSystem
