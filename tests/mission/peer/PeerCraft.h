#pragma once
// The test clients' aircraft, made from the example fighter's configuration ("class_name = CPlane")
// on both sides: a game client owns it, the server holds its replica.
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

class CPeerCraft : public SimulationSystem::CPhysicsBody
{
public:
  static constexpr const char* PATH = "LuaScripts/WorldObjects/Planes/fighter_a.txt";

  CPeerCraft(std::int32_t gid, std::uint32_t typeId, SimulationSystem::IObjectWorld* world)
    : CPhysicsBody(gid, typeId, world, SimulationSystem::GOT_PLANE)
  {
  }
};
