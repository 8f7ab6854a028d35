#pragma once
// A full-object projectile glancing off a body: whether it ricochets, how fast and which way it
// leaves, and the delayed-action fuse an armed ricochet starts.
#include "interfaces/flightmodel/Vector3D.h"

class CCrtRandom;

namespace TVK
{
struct BulletParameters;
}

namespace SimulationSystem
{
// velocity: the projectile's velocity relative to the body; normal: the surface's, out of it (y up).
// A zero result velocity means no ricochet; the direction is then (1, 0, 0). The draws come from
// the world's generator.
void computeRicochet(TVK::BulletParameters* record, const TVK::CVector3D& velocity, const TVK::CVector3D& normal,
                     TVK::CVector3D& resultVelocity, TVK::CVector3D& resultDirection, CCrtRandom& random);
} // namespace SimulationSystem
