#pragma once
// A world on the bundled data tree whose factory runs the server's class table.
#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"
#include "crew/bot/Bot.h"
#include "interfaces/input/InputBuffer.h"
#include "objects/Controller.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <OpenThreads/ScopedLock>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace AircraftBench
{
using namespace SimulationSystem;

inline constexpr const char* FIGHTER = "LuaScripts/WorldObjects/Planes/fighter_a.txt";
inline constexpr const char* PLANE_CONTROLLER = "LuaScripts/WorldObjects/Controllers/PlaneInputController.txt";

// The simulation thread with an empty flat mission loaded over the bundled data in the network
// mode the bench gives (a client's or the server's world); the factory is the mission's. With
// the game mission kept, the objects the load made stay: the mission object with its clock among them.
struct SWorld
{
  TestSupport::CLoadedWorld world;
  CGameObjectFactory* factory = nullptr;

  explicit SWorld(std::int32_t netMode = SNM_SINGLE, bool keepGameMission = false)
  {
    std::filesystem::current_path(KALVEX_DATA_DIR);
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    if (keepGameMission ? loadKeepingObjects(netMode) : world.loadEmptyMission(netMode))
      factory = world.getFactory();
  }
  ~SWorld()
  {
    world.unloadMission();
    CGameObjectFactory::setClassTable(nullptr);
  }

private:
  bool loadKeepingObjects(std::int32_t netMode)
  {
    const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kalvex_bench_flat_" + std::to_string(::getpid()) + ".mission");
    const bool loaded = world.loadFlatMission(netMode, 0, file.string()) && world.getMission();
    std::filesystem::remove(file);
    return loaded;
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

// A bundled aircraft with its flight model, parked, its pilot given the aircraft's player
// controller and at its controls.
inline CPlane* pilotedPlane(SWorld& setup, const char* file)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(file, 0, &attr));
  auto* pilot = plane ? dynamic_cast<CBot*>(plane->getCrewMember()) : nullptr;
  auto* controller = dynamic_cast<CController*>(setup.world.createObject(PLANE_CONTROLLER, 0, &attr));
  if (!pilot || !controller)
    return nullptr;
  pilot->addController(controller);
  pilot->takePlayerInput();
  if (!plane->initTVK())
    return nullptr;
  plane->setStartMode(2);
  plane->setMissionAngles(0.0f, 0.0f, 0.0f);
  plane->setPosition(0.0, 0.0, 0.0);
  return CPilotControls(*plane).getController() ? plane : nullptr;
}

inline void press(SWorld& setup, const char* name, bool down)
{
  if (inputinterface::IControl* control = setup.world.getInputBuffer()->findControl(name))
  {
    inputinterface::SControlData data;
    data.m_dValue = down ? 1.0 : 0.0;
    control->getValue()->set(data);
  }
}
// The aircraft benches' reference: the plane's flight model alone, one 0.02 s step a round. A
// cruise is set back to 3000 m every `cruiseSteps` steps (0: never) so it never runs out of sky.
inline void flightModelSteps(benchmark::State& state, CPlane* plane, const char* missing, int cruiseSteps = 0)
{
  TVK::CAeroplane* aeroplane = plane ? plane->getAeroplane() : nullptr;
  if (!aeroplane)
  {
    state.SkipWithError(missing);
    return;
  }
  int steps = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(aeroplane->simulate(0.02));
    if (++steps == cruiseSteps)
    {
      state.PauseTiming();
      plane->setPosition(0.0, 3000.0, 0.0);
      steps = 0;
      state.ResumeTiming();
    }
  }
}

} // namespace AircraftBench
