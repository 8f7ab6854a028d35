// The guns of the eight-gun fighter: its slots from the weapon mode (carriages, gun types,
// synchronizers) and both belts of every gun loaded with their mass, on a fresh aircraft each
// time; beside it, reading the same configuration text alone into a fresh reader.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
using namespace AircraftBench;

constexpr const char* GUNS_EIGHT_GUNS = "LuaScripts/WorldObjects/Planes/fighter_c.txt";

void BM_EightGunFighterGuns(benchmark::State& state)
{
  SWorld setup;
  SObjectAttr attr;
  attr.m_CountryID = 101;
  TVK::CDebugInfo::clearReports();
  for (auto _ : state)
  {
    state.PauseTiming();
    auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(GUNS_EIGHT_GUNS, 0, &attr));
    if (!plane || !plane->initTVK())
    {
      state.SkipWithError("the fighter was not made");
      break;
    }
    plane->setWeaponMods(1);
    state.ResumeTiming();
    // The guns and their belts: initGuns, then gunLoadingAllGuns.
    plane->initGunsAndAmmunition();
    state.PauseTiming();
    if (!plane->getGun(7).m_pBelt)
      state.SkipWithError("the eighth gun has no belt");
    setup.world.removeObject(plane);
    state.ResumeTiming();
  }
  if (!TVK::CDebugInfo::getReports().empty())
    state.SkipWithError("the guns were reported");
}
BENCHMARK(BM_EightGunFighterGuns)->Unit(benchmark::kMicrosecond);

void BM_EightGunFighterConfigurationRead(benchmark::State& state)
{
  std::filesystem::current_path(KALVEX_DATA_DIR);
  std::ifstream in(GUNS_EIGHT_GUNS);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state)
  {
    CFGREADER config;
    config.LoadFromText(text, GUNS_EIGHT_GUNS);
    benchmark::DoNotOptimize(config.GetAllVars());
  }
}
BENCHMARK(BM_EightGunFighterConfigurationRead)->Unit(benchmark::kMicrosecond);
} // namespace
