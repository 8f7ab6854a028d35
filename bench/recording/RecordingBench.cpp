// The array coders against zlib on the same arrays, and a flush of the mission log against
// formatting the same lines with printf into a file.
#include "recording/Encoder.h"
#include "recording/MLogger.h"
#include "recording/MissionLogHost.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

namespace
{
// Measures two separate things, each with a plain reference. The array coders and zlib encode and
// decode the same generated channel values, and report coded_bytes so that size can be weighed
// against time. The text and binary mission loggers queue and flush a batch of identical damage
// events against a stub host, while the printf reference formats lines with the same values
// straight into a file. The coder and logger benchmarks are templates, instantiated where they are
// registered at the end.
constexpr std::uint32_t ELEMENTS = 1024;

// Slowly changing 16-bit channel values with repeats, as the trackers and body states have.
std::vector<std::uint16_t> channelValues()
{
  // The fixed seed gives every coder and zlib the same array, so their sizes and times compare
  // directly.
  std::mt19937 random(7);
  std::vector<std::uint16_t> values(ELEMENTS);
  std::uint16_t value = 30000;
  for (std::uint16_t& v : values)
  {
    // About one element in four moves, by -32 to 31; the others repeat the value before them,
    // which gives runs for the coders to use.
    if (random() % 4 == 0)
      value = std::uint16_t(value + int(random() % 64) - 32);
    v = value;
  }
  return values;
}

template <class Coder>
void encodeDecode(benchmark::State& state)
{
  std::vector<std::uint16_t> values = channelValues();
  std::vector<std::uint16_t> out(ELEMENTS);
  Coder coder;
  std::int64_t coded = 0;
  for (auto _ : state)
  {
    coder.open();
    coder.encode(values.data(), ELEMENTS);
    // The coded bytes are copied out because the same coder is reopened for decoding, and its
    // input should not be its own buffer. The copy is part of the measured time.
    std::vector<std::uint8_t> bytes(coder.getData(), coder.getData() + coder.getDataSize());
    coded = std::int64_t(bytes.size());
    coder.open(bytes.data(), std::int32_t(bytes.size()));
    benchmark::DoNotOptimize(coder.decode(out.data(), ELEMENTS));
  }
  state.counters["coded_bytes"] = double(coded);
  state.SetItemsProcessed(state.iterations() * ELEMENTS);
}

void zlibReference(benchmark::State& state)
{
  std::vector<std::uint16_t> values = channelValues();
  std::vector<std::uint16_t> out(ELEMENTS);
  // Room for the worst case of 2048 input bytes, so compress2 cannot run out of output space.
  std::vector<Bytef> bytes(compressBound(ELEMENTS * 2));
  uLongf coded = 0;
  for (auto _ : state)
  {
    // compress2 takes the buffer's capacity in this variable and returns the coded length in it,
    // so it must be reset on each pass. The length given to uncompress works the same way.
    coded = uLongf(bytes.size());
    compress2(bytes.data(), &coded, reinterpret_cast<const Bytef*>(values.data()), ELEMENTS * 2, 1);
    uLongf length = ELEMENTS * 2;
    uncompress(reinterpret_cast<Bytef*>(out.data()), &length, bytes.data(), coded);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["coded_bytes"] = double(coded);
  state.SetItemsProcessed(state.iterations() * ELEMENTS);
}

class CBenchHost : public SimulationSystem::IMissionLogHost
{
public:
  bool hasGameMission() const override { return true; }
  bool getMissionStamp(SimulationSystem::SMissionStamp& stamp) const override
  {
    // The same tick that printfReference writes as T:1000.
    stamp.m_iTick = 1000;
    return true;
  }
  bool findObject(std::int32_t, SimulationSystem::SLogObjectState&) const override { return false; }
  void describeObject(std::int32_t, std::int32_t, std::int16_t, SimulationSystem::SLogObjectNames&) const override {}
  std::int32_t getCountryCoalition(std::int32_t) const override { return 1; }
  std::int32_t getMissionType() const override { return 0; }
  void postOutMessage(const SStructMessage&) override {}
};

constexpr int EVENTS = 2000;

// 2000 damage events queued and flushed into a file.
template <class Logger>
void flushDamage(benchmark::State& state)
{
  CBenchHost host;
  Logger logger(&host);
  logger.setMode(SimulationSystem::MLM_FULL);
  logger.setPath("/tmp/kalvex_bench_log");
  SimulationSystem::SMissionEvent event;
  event.m_iAType = SimulationSystem::MLE_DAMAGE;
  event.m_Damage = SimulationSystem::SDamageBody{5, 6, -1, -1, 0.1f, {1234.5, 200.25, -5000.125}};
  for (auto _ : state)
  {
    for (int i = 0; i < EVENTS; ++i)
      logger.logEvent(event);
    logger.flush();
  }
  state.SetItemsProcessed(state.iterations() * EVENTS);
  std::remove("/tmp/kalvex_bench_log");
}

void printfReference(benchmark::State& state)
{
  for (auto _ : state)
  {
    std::FILE* file = std::fopen("/tmp/kalvex_bench_log", "wb");
    std::fprintf(file, "T:%i AType:%i VER:%i\r\n", 0, 15, 17);
    // The values repeat those of the event in flushDamage, so both sides format the same numbers.
    for (int i = 0; i < EVENTS; ++i)
      std::fprintf(file, "T:%i AType:%i DMG:%.4f AID:%i TID:%i POS(%.4f,%.4f,%.4f)\r\n", 1000, 2, double(0.1f), 5, 6,
                   1234.5, 200.25, -5000.125);
    std::fclose(file);
  }
  state.SetItemsProcessed(state.iterations() * EVENTS);
  std::remove("/tmp/kalvex_bench_log");
}
} // namespace

// The comma between the template arguments gets through only because BENCHMARK is a variadic
// macro.
BENCHMARK(encodeDecode<CEncoderFELICS<std::uint16_t, unsigned short>>);
BENCHMARK(encodeDecode<CEncoderRLE<std::uint16_t>>);
BENCHMARK(zlibReference);
BENCHMARK(flushDamage<SimulationSystem::CMTextLogger>);
BENCHMARK(flushDamage<SimulationSystem::CMBinLogger>);
BENCHMARK(printfReference);
