// The bomber's cockpit instruments built from its "COCKPIT" block (the configuration already read,
// as initTVK finds it) into a new cockpit each time, beside reading the same configuration text
// alone.
#include "BenchWorld.h"

#include "aircraft/systems/cockpit/Instruments.h"
#include "aircraft/systems/fuel/BlockReader.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/CockpitIndicators.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace AircraftBench;

constexpr const char* BOMBER = "LuaScripts/WorldObjects/Planes/bomber_a.txt";

void BM_BomberCockpitInstruments(benchmark::State& state)
{
  std::filesystem::current_path(KALVEX_DATA_DIR);
  CFGREADER config;
  if (!config.Load(BOMBER))
    return state.SkipWithError("no bomber configuration");
  const CFGREADER* cockpit = config.GetBlock("COCKPIT", 1);
  if (!cockpit)
    return state.SkipWithError("no cockpit block");
  int made = 0;
  for (auto _ : state)
  {
    TVK::CCockpitInstruments instruments;
    startBlockRead(BOMBER, "COCKPIT");
    for (int i = 0; i < cockpit->GetAllBlocks(); ++i)
      made += createInstrument(instruments, *cockpit->GetBlock(i)) == TVK::RESULT_OK;
    benchmark::DoNotOptimize(instruments.getElementsCount());
  }
  if (made == 0)
    state.SkipWithError("no instrument was made");
}
BENCHMARK(BM_BomberCockpitInstruments)->Unit(benchmark::kMicrosecond);
} // namespace
