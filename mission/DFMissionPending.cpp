// =================================================================================================
// PLACEHOLDERS: the dogfight mission's work on classes of later subsystems.
//  - postInfluenceAreas: out-queue 40 with the packed snapshots of the influence areas; waits for
//    CInfluenceArea (ordnance, effects and scenery). Posts no areas until then.
//  - applySpawnedPlaneRecord: the aircraft's part of a spawn record (pilot and AI level, flight
//    model start, start mode, special flag, vulnerability, ammunition, payload, fuel, options,
//    turrets and gunners, tactical code, the guns' finishing step); waits for CPlane and CTurret.
//  - applySpawnedVehicleRecord: the physics platform's part (command 30000, crew and AI level,
//    ammunition set and main turret, turrets and gunners, tactical code); waits for CPhysPlatform.
// =================================================================================================
#include "mission/DFMission.h"

namespace SimulationSystem
{
void CDFMission::postInfluenceAreas()
{
  postStructMessage(DFOUT_INFLUENCE_AREAS, nullptr, 0, 0);
}

void CDFMission::applySpawnedPlaneRecord(CPhysicsBody&, const SAirfieldSpawnRecord&, bool) {}

void CDFMission::applySpawnedVehicleRecord(CPhysicsBody&, const SAirfieldSpawnRecord&, bool) {}
} // namespace SimulationSystem
