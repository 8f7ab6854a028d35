#pragma once
// Key groups that every projectile configuration reader shares: the drag table and calibre, the
// own-direction phase keys and the hit-effect paths.
namespace TVK
{
struct BulletParameters;
}
class CFGREADER;

namespace SimulationSystem
{
// "Mkr", "Mmax", "Cx_0", "Cx_max", "Cx_1", then "R" stored as the cross-section area.
void readDragKeys(TVK::BulletParameters& record, const CFGREADER& config);
// "KPhi", "KPhiAcc", "KJ" (stored inverted; 0 or less reads as 1), only for a projectile with its
// own direction.
void readPhaseKeys(TVK::BulletParameters& record, const CFGREADER& config);
// The nine effect paths, each cut to 127 characters.
void readEffectPaths(TVK::BulletParameters& record, const CFGREADER& config);
} // namespace SimulationSystem
