// The AI pilot's per-step geometry beside plain references in the same run: a formation slot's
// world point against reading the reference's position and velocity, and a terrain-view scan (ten
// terrain queries through the aircraft) against ten bare landscape height queries, on the bundled
// dogfight mission with a fighter flying at 1000 m.
#include "ai/aircraft/pilot/PlaneAI.h"
#include "ai/aircraft/pilot/PlaneAIVision.h"
#include "aircraft/object/Plane.h"
#include "crew/bot/Bot.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/flightmodel/Terrain.h"
#include "objects/GameObjectFactory.h"
#include "RegisteredClasses.h"
#include "tests/support/LoadedWorld.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
using namespace SimulationSystem;

struct SPilotWorld
{
  SPilotWorld()
  {
    std::filesystem::current_path(KALVEX_DATA_DIR);
    CCFGPool::inst()->free();
    CGameObjectFactory::setClassTable(&registerObjectClasses);
    if (!world.loadMission("Multiplayer/Dogfight/example.mission", SNM_SINGLE, true))
      return;
    SObjectAttr attr;
    attr.m_CountryID = 101;
    auto* made = dynamic_cast<CPlane*>(world.createObject("LuaScripts/WorldObjects/Planes/fighter_a.txt", 0, &attr));
    if (!made || !made->initTVK())
      return;
    made->setStartMode(0);
    made->setPosition(1500.0, 1000.0, 2100.0);
    auto* bot = made->getCrewMember() ? dynamic_cast<CBot*>(made->getCrewMember()->getCrewBody()) : nullptr;
    if (!bot || !bot->activateController(CBot::CONTROLLER_AI))
      return;
    pilot = dynamic_cast<AI::CPlaneAI*>(bot->getCurrentController());
    terrain.init();
  }
  ~SPilotWorld()
  {
    world.unloadMission();
    CGameObjectFactory::setClassTable(nullptr);
  }

  TestSupport::CLoadedWorld world;
  AI::CPlaneAI* pilot = nullptr;
  TVK::CEarth_Terrain terrain;
};

SPilotWorld& pilotWorld()
{
  static SPilotWorld setup;
  return setup;
}

void BM_FormationOffset(benchmark::State& state)
{
  AI::CPlaneAI* pilot = pilotWorld().pilot;
  if (!pilot || !pilot->getAircraft())
    return state.SkipWithError("no AI pilot");
  int slot = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(pilot->getFormationOffset(1 + (slot++ & 3)));
}
BENCHMARK(BM_FormationOffset);

// The reference: what any formation point reads of the reference aircraft.
void BM_ReferenceRead(benchmark::State& state)
{
  AI::CPlaneAI* pilot = pilotWorld().pilot;
  if (!pilot || !pilot->getAircraft())
    return state.SkipWithError("no AI pilot");
  const CPlane* plane = pilot->getAircraft();
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(plane->getWorldPosition());
    benchmark::DoNotOptimize(plane->getWorldVelocity());
  }
}
BENCHMARK(BM_ReferenceRead);

void BM_VisionScan(benchmark::State& state)
{
  AI::CPlaneAI* pilot = pilotWorld().pilot;
  if (!pilot || !pilot->getAircraft())
    return state.SkipWithError("no AI pilot");
  AI::CPlaneAI::CVision vision(pilot);
  // A step as long as the scan period: every update scans; at 1000 m there is no slope check.
  for (auto _ : state)
  {
    vision.update(AI::CPlaneAI::CVision::SCAN_PERIOD);
    benchmark::DoNotOptimize(vision.getHighestTerrain());
  }
}
BENCHMARK(BM_VisionScan);

void BM_TenLandscapeHeights(benchmark::State& state)
{
  SPilotWorld& setup = pilotWorld();
  if (!setup.pilot)
    return state.SkipWithError("no AI pilot");
  double distance = 5000.0;
  for (auto _ : state)
  {
    for (int i = 0; i < 10; ++i)
      benchmark::DoNotOptimize(setup.terrain.getGeneralSurfaceHeight(1500.0 + distance * (i & 7) * 0.1, 2100.0));
    distance = distance > 100.0 ? distance * 0.618 : 5000.0;
  }
}
BENCHMARK(BM_TenLandscapeHeights);
} // namespace
