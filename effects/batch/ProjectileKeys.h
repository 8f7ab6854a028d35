#pragma once
// The one reader of the projectile keys that the batch projectiles and the system's ballistic
// record share; each reader adds only its own keys around it.
#include "interfaces/flightmodel/DragLaw.h"

namespace TVK
{
struct BulletParameters;
}
class CFGREADER;

namespace SimulationSystem
{
// "Mkr", "Mmax", "Cx_0", "Cx_max", "Cx_1".
TVK::SDragLaw readDragLaw(const CFGREADER& config);
// The drag law, then "R" stored as the cross-section area.
void readDragKeys(TVK::BulletParameters& record, const CFGREADER& config);
// "NoDirecion", "CalcWind", the mass and range keys, the drag keys, the tracer, life and timed-fuse
// keys, the own-direction phase keys ("KPhi", "KPhiAcc", "KJ" stored inverted, 0 or less reading as
// 1; only without "NoDirecion"), "FuseArmDelay", "HitDefaultDelay", the nine effect paths (each cut
// to 127 characters), the armour parameters and the direction-change keys.
void readProjectileKeys(TVK::BulletParameters& record, const CFGREADER& config);
} // namespace SimulationSystem
