/*
 * Turns type names into their enum numbers by position: a name at index i of its table stands for
 * value i + 1, which leaves 0 for null or unknown names. Game object types go through a map built
 * on first use, with the name upper-cased first. Detail types are few and are compared one by one,
 * with case kept.
 */
#include "objects/GameObjectTypes.h"

#include <cstring>
#include <map>
#include <string>

namespace SimulationSystem
{
namespace
{
const char* const g_TypeNames[] = {
  "GOT_PLANE", "GOT_AEROSTAT", "GOT_AIRSHIP", "GOT_VEHICLE", "GOT_SHIP", "GOT_TANK", "GOT_STATIC_VEHICLE",
  "GOT_VEHICLE_TURRET", "GOT_BOT", "GOT_BOTHEAD", "GOT_STATIC", "GOT_CAMERAOPERATOR", "GOT_ANIMATIONOPERATOR",
  "GOT_TRASH", "GOT_DEBRIS", "GOT_AIRFIELD", "GOT_FLAG", "GOT_WINDSOCK", "GOT_COMPLEXTRIGGER", "GOT_AMMO",
  "GOT_EXPLOSION", "GOT_ROCKET", "GOT_MISSION", "GOT_GAMECHAT", "GOT_GROUP", "GOT_STATICARRAY",
  "GOT_BATCHFACTORY", "GOT_TRACK", "GOT_CAMERATRACKER", "GOT_CLOUDSKY", "GOT_BOMBAIM", "GOT_TURRETCAMERA",
  "GOT_FLAREGUN", "GOT_SPOTLIGHT", "GOT_BANNER", "GOT_SUBMARINE", "GOT_PHYS_PLATFORM",
  "GOT_ROBOTCAMERAOPERATOR", "GOT_ROCKET_FIREWORKS", "GOT_PARACHUTE", "GOT_FREEEFFECT", "GOT_SPOTTER",
  "GOT_MOUSECONTROLCAMERAOPERATOR", "GOT_GOPROCAMERA", "GOT_CARGO_CONTAINER", "GOT_EJECTION_PLACE",
  "GOT_COMMANDER_PLACE", "GOT_SELECTOR", "GOT_TANKCOMMANDSPOOL", "GOT_DISTANT_LOD", "GOT_VISORCAMERA",
  "GOT_DROP_FUEL_TANK", "GOT_ROPE", "GOT_WIRE"};
// Catches a name added or removed on one side only. It does not check the order, which must follow
// the enum by hand.
static_assert(sizeof(g_TypeNames) / sizeof(g_TypeNames[0]) == GOT_WIRE);

const char* const g_DetailNames[] = {"DET_AAA",        "DET_ARTILLERY", "DET_FIRINGPOINT", "DET_TRANSPORT",
                                     "DET_TANK",       "DET_SHIP",      "DET_LOCOMOTIVE",  "DET_WAGON",
                                     "DET_PLANE",      "DET_AEROSTAT",  "DET_INFANTRY",    "DET_BUILDING"};
static_assert(sizeof(g_DetailNames) / sizeof(g_DetailNames[0]) == DET_BUILDING);

// Built once, read-only afterwards, so lookups from several threads are safe.
const std::map<std::string, std::int32_t>& typeTable()
{
  static const std::map<std::string, std::int32_t> table = [] {
    std::map<std::string, std::int32_t> t;
    // emplace stores i + 1, so "GOT_TANK" at index 5 gets 6.
    for (std::int32_t i = 0; i < GOT_WIRE; ++i)
      t.emplace(g_TypeNames[i], i + 1);
    return t;
  }();
  return table;
}
} // namespace

// Example: "got_tank" is raised to "GOT_TANK" and gives 6. Only ASCII letters are raised.
std::int32_t gameObjectTypeFromName(const char* name)
{
  if (!name)
    return 0;
  // The upper-cased copy lives on the caller's stack: several threads may look names up at once.
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z')
      c = char(c - 'a' + 'A');
  const auto& table = typeTable();
  auto it = table.find(upper);
  return it == table.end() ? 0 : it->second;
}

// Example: "DET_SHIP" at index 5 gives 6, while "det_ship" gives 0.
std::int32_t detailTypeFromName(const char* name)
{
  if (!name)
    return 0;
  for (std::int32_t i = 0; i < DET_BUILDING; ++i)
    if (std::strcmp(g_DetailNames[i], name) == 0)
      return i + 1;
  return 0;
}
} // namespace SimulationSystem
