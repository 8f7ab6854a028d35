#pragma once
// A world on the bundled data tree whose factory runs the server's class table.
#include "RegisteredClasses.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"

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
} // namespace AircraftBench
