#pragma once
// A craft leaving the shared group it flies in: on a spectator's return, on its removal.
namespace SimulationSystem
{
class CGameMission;
class CPhysicsBody;

// The body leaves the shared group its command 10000 names, when that group is owned here.
void excludeFromOwnGroup(const CGameMission& mission, CPhysicsBody& body);
// The body's command monitor leaves its group: the group (here or at its owner) drops the body,
// whose command 10000 becomes -1, so a second call asks nothing.
void leaveSharedGroup(const CGameMission& mission, CPhysicsBody& body);
} // namespace SimulationSystem
