// =================================================================================================
// PLACEHOLDERS: the dogfight mission's work on classes of later subsystems.
//  - postInfluenceAreas: out-queue 40 with the packed snapshots of the influence areas; waits for
//    CInfluenceArea (ordnance, effects and scenery). Posts no areas until then.
//  - applySpawnedPlaneRecord: the rest of the aircraft's part of a spawn record (pilot and AI
//    level, the record's special flag, vulnerability and ammunition, turrets and gunners, tactical
//    code, the guns' finishing step); waits for the crew's bot and the turrets' gunners. A local
//    player's request and the difficulty switches reach the aircraft through applyPlaneSetup.
//  - applySpawnedVehicleRecord: the physics platform's part (command 30000, crew and AI level,
//    ammunition set and main turret, turrets and gunners, tactical code); waits for CPhysPlatform.
// =================================================================================================
#include "mission/DFMission.h"

#include "mission/Airfield.h"
#include "mission/ReportedCraft.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
void CDFMission::postInfluenceAreas()
{
  postStructMessage(DFOUT_INFLUENCE_AREAS, nullptr, 0, 0);
}

void CDFMission::applySpawnedPlaneRecord(CPhysicsBody& craft, const SAirfieldSpawnRecord& record, bool)
{
  // The flight model (an image gets none), then the start.
  if (auto* aircraft = dynamic_cast<IMissionAircraft*>(&craft))
  {
    aircraft->initTVK();
    aircraft->setStartMode(record.m_iStartMode);
  }
}

void CDFMission::applySpawnedVehicleRecord(CPhysicsBody&, const SAirfieldSpawnRecord&, bool) {}
} // namespace SimulationSystem
