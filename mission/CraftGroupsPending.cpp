// =================================================================================================
// PLACEHOLDER: setGroupMembers waits for the shared group class (CSharedGroup::setMembers), which
// replicates the record and finds its leader; until it lands the group object only exists.
// =================================================================================================
#include "mission/GameMission.h"

namespace SimulationSystem
{
void CGameMission::setGroupMembers(CGameObject*, const SCraftGroupRecord&) {}
} // namespace SimulationSystem
