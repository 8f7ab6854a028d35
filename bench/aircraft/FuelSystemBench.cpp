// The bomber's pipeline fuel system built from its configuration (the blocks already read, as
// initTVK finds them), beside reading the same configuration text alone.
#include "BenchWorld.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/PipelineSystem.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace
{
using namespace AircraftBench;

constexpr const char* FUEL_SYSTEM_BOMBER = "LuaScripts/WorldObjects/Planes/bomber_a.txt";

void BM_BomberFuelSystemBuild(benchmark::State& state)
{
  SWorld setup;
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(FUEL_SYSTEM_BOMBER, 0, &attr));
  if (!plane || !plane->initTVK() || !plane->getAeroplane()->getPointerToPipelineFuelSystem())
    return state.SkipWithError("no bomber with its pipeline");
  for (auto _ : state)
  {
    plane->getAeroplane()->closeFuelSystem();
    plane->initFuelSystem();
    benchmark::DoNotOptimize(plane->getAeroplane()->getPointerToPipelineFuelSystem());
  }
  if (!plane->getAeroplane()->getPointerToPipelineFuelSystem())
    state.SkipWithError("the pipeline was not built");
}
BENCHMARK(BM_BomberFuelSystemBuild)->Unit(benchmark::kMicrosecond);

// Reference: the configuration reader parsing the bomber's whole text.
void BM_BomberConfigurationRead(benchmark::State& state)
{
  std::filesystem::current_path(KALVEX_DATA_DIR);
  std::ifstream in(FUEL_SYSTEM_BOMBER, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string configuration = text.str();
  for (auto _ : state)
  {
    CFGREADER reader;
    benchmark::DoNotOptimize(reader.LoadFromText(configuration, FUEL_SYSTEM_BOMBER));
  }
}
BENCHMARK(BM_BomberConfigurationRead)->Unit(benchmark::kMicrosecond);
} // namespace
