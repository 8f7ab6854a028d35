// The life of one example fighter: made by the world's factory from its configuration, initialised
// (init, then initTVK with its flight model and pilot) and removed again; beside it, reading the
// same configuration text alone into a fresh reader.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
using namespace AircraftBench;

void BM_FighterLife(benchmark::State& state)
{
  SWorld setup;
  SObjectAttr attr;
  attr.m_CountryID = 101;
  for (auto _ : state)
  {
    auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
    if (!plane || !plane->initTVK())
    {
      state.SkipWithError("the fighter was not made");
      break;
    }
    setup.world.removeObject(plane);
  }
}
BENCHMARK(BM_FighterLife)->Unit(benchmark::kMicrosecond);

void BM_FighterConfigurationRead(benchmark::State& state)
{
  std::filesystem::current_path(KALVEX_DATA_DIR);
  std::ifstream in(FIGHTER);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state)
  {
    CFGREADER config;
    config.LoadFromText(text, FIGHTER);
    benchmark::DoNotOptimize(config.GetAllVars());
  }
}
BENCHMARK(BM_FighterConfigurationRead)->Unit(benchmark::kMicrosecond);
} // namespace
