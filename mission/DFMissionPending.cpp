// =================================================================================================
// PLACEHOLDERS: the dogfight mission's work on classes of later subsystems.
//  - setSpawnedTacticalCode: an aircraft's tactical code and colours of the record (688, 704); waits
//    for the aircraft's code setup. The options at 676 and 680 to 682 have no setter on the
//    aircraft and stay unread.
//  - applySpawnedVehicleRecord: the physics platform's part (command 30000, crew and AI level,
//    ammunition set and main turret, turrets and gunners, tactical code); waits for CPhysPlatform.
// =================================================================================================
#include "mission/DFMission.h"

#include "mission/Airfield.h"
#include "mission/ReportedCraft.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
void CDFMission::setSpawnedTacticalCode(CPhysicsBody&, const SAirfieldSpawnRecord&) {}

void CDFMission::applySpawnedVehicleRecord(CPhysicsBody&, const SAirfieldSpawnRecord&, bool) {}
} // namespace SimulationSystem
