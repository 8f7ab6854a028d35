#pragma once
// A world on the bundled data tree whose factory runs the server's class table.
#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"

#include <OpenThreads/ScopedLock>

#include <filesystem>
#include <memory>

namespace AircraftBench
{
using namespace SimulationSystem;

inline constexpr const char* FIGHTER = "LuaScripts/WorldObjects/Planes/fighter_a.txt";

struct SWorld
{
  CSimulationThread world{nullptr, false, true};
  std::unique_ptr<CGameObjectFactory> factory;

  SWorld()
  {
    std::filesystem::current_path(KALVEX_DATA_DIR);
    TVK::CAeroplane::loadPlaneTypes(TVK::CAeroplane::PLANE_TYPES_FILE);
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    factory = std::make_unique<CGameObjectFactory>(&world, "LuaScripts/WorldObjects/");
    world.setFactory(factory.get());
  }
  ~SWorld()
  {
    world.removeAllObjects();
    world.setFactory(nullptr);
    factory.reset();
    CGameObjectFactory::setClassTable(nullptr);
  }
};

// An aircraft as a peer's first packet makes it: the factory's network creator, the world, init.
inline CPlane* networkImage(SWorld& setup, const char* file, std::int32_t gid = 0x7001)
{
  CFGREADER* config = nullptr;
  auto* plane = dynamic_cast<CPlane*>(setup.factory->create(CGameObjectFactory::getTypeId(file), gid, &config));
  if (!plane)
    return nullptr;
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(setup.world.getWorldMutex());
    setup.world.addObject(plane, true);
  }
  SObjectAttr attr;
  plane->init(config, &attr);
  return plane;
}
} // namespace AircraftBench
