// =================================================================================================
// PLACEHOLDERS: inbox requests and seat operations whose targets are classes of later subsystems.
// The callers parse, bound and check each request as it will stay; only the last call waits here.
//  - passToMissionCrafts: inbox 32 (craft-station query of the craft-site reservation), 33 (crew
//    removal from a place) and 34 (craft option bit): mission operations on controllable bodies.
//  - refreshBotHeadView, setBotSetting, passToCommander: inbox 43, 44, 51 and 52 on crew bots and
//    their commander selector controllers.
//  - setPlaneHeadShake: inbox 45 on every local plane, with the aircraft object.
//  - playRadioDebugPhrase: inbox 47 with "debug", with the radio phrase composer.
//  - offersFreeSeat, isControlledBody, leaveGunPosition, takeGunPosition: the seat map, crew and
//    gun positions of controllable bodies and turrets that requestCraftSeat and switchSeat use.
//    takeGunPosition lists the gun positions (the craft, then the controllable child at each seat
//    site that is not a replica; a turret with n positions gives n), and when the index names one
//    whose crew member the craft's seat change accepts, selects that turret position.
// =================================================================================================
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
void CSimulationThread::passToMissionCrafts(std::int32_t, std::int32_t) {}

void CSimulationThread::refreshBotHeadView(CPhysicsBody*) {}

void CSimulationThread::setBotSetting(CPhysicsBody*, float) {}

void CSimulationThread::setPlaneHeadShake(CPhysicsBody*, float) {}

void CSimulationThread::passToCommander(CPhysicsBody*, const SUVarValues&, bool) {}

void CSimulationThread::playRadioDebugPhrase(const SUVarValues&) {}

bool CSimulationThread::offersFreeSeat(CPhysicsBody*, std::int16_t&)
{
  return false;
}

bool CSimulationThread::isControlledBody(CPhysicsBody*) const
{
  return false;
}

void CSimulationThread::leaveGunPosition(CPhysicsBody*) {}

bool CSimulationThread::takeGunPosition(CPhysicsBody*, std::int32_t)
{
  return false;
}
} // namespace SimulationSystem
