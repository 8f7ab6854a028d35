#pragma once
// Game object types (GOT_*) and detail types (DET_*).
#include <cstdint>

namespace SimulationSystem
{
enum EGameObjectType : std::int32_t
{
  GOT_NONE = 0,
  GOT_PLANE = 1,
  GOT_AEROSTAT = 2,
  GOT_AIRSHIP = 3,
  GOT_VEHICLE = 4,
  GOT_SHIP = 5,
  GOT_TANK = 6,
  GOT_STATIC_VEHICLE = 7,
  GOT_VEHICLE_TURRET = 8,
  GOT_BOT = 9,
  GOT_BOTHEAD = 10,
  GOT_STATIC = 11,
  GOT_CAMERAOPERATOR = 12,
  GOT_ANIMATIONOPERATOR = 13,
  GOT_TRASH = 14,
  GOT_DEBRIS = 15,
  GOT_AIRFIELD = 16,
  GOT_FLAG = 17,
  GOT_WINDSOCK = 18,
  GOT_COMPLEXTRIGGER = 19,
  GOT_AMMO = 20,
  GOT_EXPLOSION = 21,
  GOT_ROCKET = 22,
  GOT_MISSION = 23,
  GOT_GAMECHAT = 24,
  GOT_GROUP = 25,
  GOT_STATICARRAY = 26,
  GOT_BATCHFACTORY = 27,
  GOT_TRACK = 28,
  GOT_CAMERATRACKER = 29,
  GOT_CLOUDSKY = 30,
  GOT_BOMBAIM = 31,
  GOT_TURRETCAMERA = 32,
  GOT_FLAREGUN = 33,
  GOT_SPOTLIGHT = 34,
  GOT_BANNER = 35,
  GOT_SUBMARINE = 36,
  GOT_PHYS_PLATFORM = 37,
  GOT_ROBOTCAMERAOPERATOR = 38,
  GOT_ROCKET_FIREWORKS = 39,
  GOT_PARACHUTE = 40,
  GOT_FREEEFFECT = 41,
  GOT_SPOTTER = 42,
  GOT_MOUSECONTROLCAMERAOPERATOR = 43,
  GOT_GOPROCAMERA = 44,
  GOT_CARGO_CONTAINER = 45,
  GOT_EJECTION_PLACE = 46,
  GOT_COMMANDER_PLACE = 47,
  GOT_SELECTOR = 48,
  GOT_TANKCOMMANDSPOOL = 49,
  GOT_DISTANT_LOD = 50,
  GOT_VISORCAMERA = 51,
  GOT_DROP_FUEL_TANK = 52,
  GOT_ROPE = 53,
  GOT_WIRE = 54,
};

enum EDetailType : std::int32_t
{
  DET_NONE = 0,
  DET_AAA = 1,
  DET_ARTILLERY = 2,
  DET_FIRINGPOINT = 3,
  DET_TRANSPORT = 4,
  DET_TANK = 5,
  DET_SHIP = 6,
  DET_LOCOMOTIVE = 7,
  DET_WAGON = 8,
  DET_PLANE = 9,
  DET_AEROSTAT = 10,
  DET_INFANTRY = 11,
  DET_BUILDING = 12,
};

// The GOT_* value of a name (ASCII case ignored); 0 outside the table. Any thread.
std::int32_t gameObjectTypeFromName(const char* name);
// The DET_* value of a name (case matters); 0 outside the table.
std::int32_t detailTypeFromName(const char* name);
} // namespace SimulationSystem
