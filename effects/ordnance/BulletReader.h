#pragma once
// The system's side of a projectile's ballistic record: filling it from the projectile's
// configuration and the fuse's arming over its fields.
namespace TVK
{
struct BulletParameters;
}
class CFGREADER;

namespace SimulationSystem
{
// π / 180 as the configurations' degree values have always been converted (single precision).
constexpr float DEGREES_TO_RADIANS = 3.14159265f * 0.0055555557f;

// Fills the record from the block; false (record untouched) without a record or a block.
bool readBulletParameters(TVK::BulletParameters* record, const CFGREADER* block);
// Armed by the vane without a delay fuse, or by a delay fuse that has run out; false for null.
bool isFuseArmed(const TVK::BulletParameters* record);
} // namespace SimulationSystem
