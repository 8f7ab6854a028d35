/*
 * Chooses between water spray and dust for a strike on the ground, then creates the emitter, sets
 * it on the landscape and gives it its duration. The terrain is asked first and may veto the
 * effect; the owner's country and id go into the creation attributes.
 */
#include "effects/debris/GroundImpactEffect.h"

#include "effects/debris/StaticEmitter.h"
#include "interfaces/flightmodel/Terrain.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
namespace
{
constexpr int NO_DUST_KINDS[2] = {9, 11};
constexpr int NO_DUST_MATERIAL = 6;

double landscapeHeight(IObjectWorld& world, double x, double z)
{
  const MissionManagerSpace::MissionManager* manager = world.getMissionManager();
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  // Without a mission manager or a landscape the ground counts as height 0.
  return landscape ? landscape->getHeight(x, z) : 0.0;
}
} // namespace

bool raisesNoGroundEffect(const TVK::STerrainProperties& properties)
{
  return properties.m_iKind == NO_DUST_KINDS[0] || properties.m_iKind == NO_DUST_KINDS[1] ||
         properties.m_iSurface == NO_DUST_MATERIAL;
}

std::string groundImpactEffectPath(int size, bool water)
{
  static constexpr const char* SUFFIXES[4] = {"1.txt", "2.txt", "3.txt", "4.txt"};
  std::string path = water ? "LuaScripts/WorldObjects/Emitters/WaterSpray" : "LuaScripts/WorldObjects/Emitters/DustBlow";
  // File numbers run one above the size: size 2 without water gives DustBlow3.txt.
  if (size >= 0 && size < 4)
    path += SUFFIXES[size];
  return path;
}

bool calcGroundImpactEffect(const TVK::CEarth_Terrain* terrain, IObjectWorld* world, const SEffectOwner& owner,
                            double x, double z, int size, float duration, bool water)
{
  if (terrain)
  {
    // The terrain can only turn water on: a caller's true stays true over land. A water surface
    // skips the veto below.
    if (terrain->getTerrainSurfaceType(x, z) == TVK::SURFACE_WATER)
      water = true;
    else
    {
      TVK::STerrainProperties properties;
      terrain->getTerrainProperties(x, z, properties);
      if (raisesNoGroundEffect(properties))
        return false;
    }
  }
  // Without a world nothing is created, yet the kind of effect is still reported.
  if (!world)
    return water;
  SObjectAttr attr;
  attr.m_CountryID = owner.m_iCountry;
  attr.m_BelongsToID = owner.m_iId;
  auto* emitter = dynamic_cast<CStaticEmitter*>(world->createObject(groundImpactEffectPath(size, water).c_str(), 0, &attr));
  if (!emitter)
    return water;
  emitter->setPosition(x, landscapeHeight(*world, x, z), z);
  emitter->setDuration(duration);
  return water;
}
} // namespace SimulationSystem
