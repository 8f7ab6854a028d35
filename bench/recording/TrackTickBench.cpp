// One recording tick of the world track: 5,000 bodies, half of them moving, each with 8
// animation arguments and 6 sound commands; beside it, the same states written raw with fwrite.
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackWorld.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;

// Compares the cost and size of recording one tick through CRecorderFactorySim with dumping the
// same states raw. A stub world owns the bodies and hands them to the recorder through
// ITrackWorld; its other services answer null, false or empty. Before each measured tick, stepHalf
// changes every second body with the timer paused, so the time covers the writing and not the
// simulation. Both benchmarks report bytes_per_tick, which puts the sizes side by side.
constexpr int BODIES = 5000;
constexpr int ARGUMENTS = 8;
constexpr int COMMANDS = 6;

class CBenchBody : public CPhysicsBody
{
public:
  explicit CBenchBody(std::int32_t gid) : CPhysicsBody(gid, 0, nullptr, GOT_TRASH)
  {
    for (int i = 0; i < ARGUMENTS; ++i)
    {
      SAnimationVal argument;
      argument.m_iId = i;
      m_CurrentState->m_Animation.push_back(argument);
    }
    // Commands take the ids 5000 to 5005, and the odd ones carry ANIM_REPORT_CHANGE, so both kinds
    // are present in each body. step must use the same ids and flags to update these commands.
    for (int i = 0; i < COMMANDS; ++i)
      setCommand(5000 + i, 1.0f, i % 2 ? ANIM_REPORT_CHANGE : 0);
    m_CurrentState->m_Position[0] = gid * 10.0;
  }
  // A step of a moving body: a metre-per-second drift, a slow turn, arguments and sounds running.
  void step(int tick)
  {
    m_CurrentState->m_Position[0] += 0.02;
    m_CurrentState->m_Position[1] += 0.001;
    const float angle = 0.001f * float(tick);
    // Sine and cosine of one angle keep the quaternion at unit length without normalizing.
    m_CurrentState->m_Orientation = Quatf(0.0f, std::sin(angle), 0.0f, std::cos(angle));
    // Values stay within 0 to 1, and each argument runs at its own rate: at tick 100 the angle is
    // 0.1, so argument 7 gets 0.5 + 0.5 * sin(0.8), about 0.86.
    for (int i = 0; i < ARGUMENTS; ++i)
      m_CurrentState->m_Animation[i].setValue(0.5f + 0.5f * std::sin(angle * float(i + 1)));
    // The value climbs from 1.0 to 1.99 and drops back every 100 ticks, so a stepped body's
    // commands change on every tick.
    for (int i = 0; i < COMMANDS; ++i)
      setCommand(5000 + i, 1.0f + 0.01f * float(tick % 100), i % 2 ? ANIM_REPORT_CHANGE : 0);
    // Bodies that are not stepped keep their old count along with their old state.
    ++m_UpdateCount;
  }
};

class CBenchWorld : public ITrackWorld
{
public:
  CBenchWorld()
  {
    for (int i = 0; i < BODIES; ++i)
    {
      m_Owned.push_back(std::make_unique<CBenchBody>(0x100 + i));
      m_Bodies.push_back(m_Owned.back().get());
    }
  }
  const CQuickVector<CPhysicsBody*>& getBodies() override { return m_Bodies; }
  CGameObject* getObject(std::int32_t gid) override
  {
    // Ids are dense from 0x100 in creation order, so the lookup is a subtraction: 0x102 is index
    // 2. An id outside the 5,000 gives null.
    const std::int32_t index = gid - 0x100;
    return index >= 0 && index < BODIES ? m_Owned[std::size_t(index)].get() : nullptr;
  }
  CGameObject* createObject(const char*, std::int32_t, const SObjectAttr*) override { return nullptr; }
  bool removeObject(CGameObject*) override { return false; }
  CGameMission* getMission() const override { return nullptr; }
  CBatchFactory* getBatchFactory() const override { return nullptr; }
  SBatchObject* allocateBatchObject(CBatchHandler*) override { return nullptr; }
  CGameObjectFactory* getFactory() const override { return nullptr; }
  MissionManagerSpace::MissionManager* getMissionManager() const override { return nullptr; }
  bool isTurretCameraCurrent() const override { return false; }
  bool isFlightDataExportAllowed() const override { return false; }
  STrackView getTrackView() const override { return {}; }

  void stepHalf(int tick)
  {
    // Moves the 2,500 bodies with even indices; the odd ones keep the state from their constructor
    // for the whole run.
    for (int i = 0; i < BODIES; i += 2)
      m_Owned[std::size_t(i)]->step(tick);
  }
  // Owns the bodies, while m_Bodies holds plain pointers to them in the same order. Public because
  // the raw dump walks it directly.
  std::vector<std::unique_ptr<CBenchBody>> m_Owned;

private:
  CQuickVector<CPhysicsBody*> m_Bodies;
};

std::string benchPath(const char* name)
{
  // The process id keeps two runs at the same time from writing to one file.
  return "/tmp/kalvex_bench_" + std::to_string(getpid()) + name;
}

void BM_TrackRecordingTick(benchmark::State& state)
{
  CBenchWorld world;
  CRecorderFactorySim factory(&world);
  const std::string path = benchPath(".trk");
  factory.open(path.c_str(), false);
  int tick = 0;
  // The first tick runs before the timed loop, and the size is read after it, so neither the time
  // nor bytes_per_tick includes what opening and this tick write.
  factory.tick();
  std::int64_t before = factory.getWrittenSize();
  for (auto _ : state)
  {
    state.PauseTiming();
    world.stepHalf(++tick);
    state.ResumeTiming();
    factory.tick();
  }
  // Read before close, so anything written on closing is left out of the average.
  state.counters["bytes_per_tick"] = double(factory.getWrittenSize() - before) / double(state.iterations());
  factory.close();
  std::remove(path.c_str());
  std::remove(trackFolderOf(path).c_str());
}
BENCHMARK(BM_TrackRecordingTick)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The reference: every body's position, orientation, arguments and commands written whole.
void BM_RawStateDump(benchmark::State& state)
{
  CBenchWorld world;
  const std::string path = benchPath(".raw");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  int tick = 0;
  std::int64_t bytes = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    world.stepHalf(++tick);
    state.ResumeTiming();
    // Walks all 5,000 bodies, moved or not, so the cost does not depend on how many changed.
    for (const auto& body : world.m_Owned)
    {
      const SWorldState& s = *body->getPhysModel(false);
      // fwrite returns the number of items written, hence the multiplication by the item size; a
      // short write adds only its complete items.
      bytes += std::int64_t(std::fwrite(&s.m_Position, sizeof(s.m_Position), 1, file) * sizeof(s.m_Position));
      bytes += std::int64_t(std::fwrite(&s.m_Orientation, sizeof(s.m_Orientation), 1, file) * sizeof(s.m_Orientation));
      bytes += std::int64_t(std::fwrite(s.m_Animation.data(), sizeof(SAnimationVal), std::size_t(s.m_Animation.size()), file) *
                            sizeof(SAnimationVal));
      const auto& commands = body->getCommands();
      bytes += std::int64_t(std::fwrite(commands.values().data(), sizeof(SAnimationVal), std::size_t(commands.size()), file) *
                            sizeof(SAnimationVal));
    }
  }
  state.counters["bytes_per_tick"] = double(bytes) / double(state.iterations());
  std::fclose(file);
  std::remove(path.c_str());
}
BENCHMARK(BM_RawStateDump)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace
