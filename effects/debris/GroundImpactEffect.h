#pragma once
// The dust or water spray an airframe, a fragment, a balloon or a vehicle raises where it strikes
// the ground.
#include <cstdint>
#include <string>

namespace TVK
{
class CEarth_Terrain;
struct STerrainProperties;
}

namespace SimulationSystem
{
class IObjectWorld;

// Who made the effect: handed to the object's creation.
struct SEffectOwner
{
  std::int16_t m_iCountry = 0;
  std::int32_t m_iId = -1;
};

// Kinds 9 and 11 and material 6 raise neither dust nor spray.
bool raisesNoGroundEffect(const TVK::STerrainProperties& properties);

// "…/WaterSpray" or "…/DustBlow" with "1.txt".."4.txt" for sizes 0..3 and no suffix otherwise.
std::string groundImpactEffectPath(int size, bool water);

// Creates and places the emitter at (x, ground, z), running for the duration given; true when it
// was the water spray. With a terrain the surface there decides water, and kinds 9 and 11 or
// material 6 raise nothing.
bool calcGroundImpactEffect(const TVK::CEarth_Terrain* terrain, IObjectWorld* world, const SEffectOwner& owner,
                            double x, double z, int size, float duration, bool water);
} // namespace SimulationSystem
