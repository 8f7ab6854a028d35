// A running world on the wall clock: a stand-in mission and 100 test bodies of update classes 0
// to 4 on a server thread for 10 s. Reports the frames run (50 per second expected), the
// simulated time against frames x 0.02, the timing reports (message 35) that arrived, and
// whether the status snapshot without a mission left the thread running.
#include "mission/GameMission.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <benchmark/benchmark.h>

#include <OpenThreads/ScopedLock>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace SimulationSystem;

// Drives a simulation thread under a small fixed load and measures its pacing from outside. The
// world first runs without a mission and is asked for its status; then the mission and the bodies
// are added during a pause, the start is requested and the benchmark thread sleeps. A second pause
// comes before the counters are read, after which the objects are taken out, the thread is
// terminated and the queued messages are counted. Each body update runs a fixed arithmetic loop
// and raises an atomic counter that the benchmark thread reads at the end.
class CWorkBody : public CPhysicsBody
{
public:
  CWorkBody(std::int32_t gid, IObjectWorld* world, int updateClass)
    : CPhysicsBody(gid, 0, world, GOT_TRASH)
    , m_iClass(updateClass)
  {
  }
  int getUpdateClass() const override { return m_iClass; }
  void update(double dt) override
  {
    double value = m_Value;
    for (int i = 0; i < 400; ++i)
      value = value * 1.0000001 + dt;
    m_Value = value;
    m_iUpdates.fetch_add(1, std::memory_order_relaxed);
  }

  int m_iClass;
  double m_Value = 0.0;
  std::atomic<int> m_iUpdates{0};
};

class CServerWorld : public TestSupport::TLoadedWorld<CSimulationThread>
{
public:
  CServerWorld() : TLoadedWorld(nullptr, false, true) {}
};

void BM_RunningWorldTenSeconds(benchmark::State& state)
{
  for (auto _ : state)
  {
    CServerWorld world;
    world.startSimulation(nullptr, 1.0f);
    SServerStatus status;
    world.getServerStatus(status);
    const bool statusWithoutPause = world.getCommand() == SCMD_IDLE && status.m_iState == 1;

    CGameMission mission(0x400 * 3, 0, &world);
    std::vector<std::unique_ptr<CWorkBody>> bodies;
    world.loadEmptyMission(SNM_SERVER);
    int saved = world.beginPause();
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(world.getWorldMutex());
      world.addObject(&mission, true);
      for (int i = 0; i < 100; ++i)
      {
        // The GIDs are multiples of 0x400 and must not collide: the mission holds 3 * 0x400 =
        // 0xC00, and the bodies run from 0x1000 to 0x1000 + 99 * 0x400 = 0x19C00. The remainder by
        // 5 puts 20 bodies in each update class.
        bodies.push_back(std::make_unique<CWorkBody>(0x1000 + i * 0x400, &world, i % 5));
        world.addObject(bodies.back().get(), true);
      }
    }
    world.endPause(saved);

    auto start = std::chrono::steady_clock::now();
    world.requestStartMission();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    saved = world.beginPause();
    // The time covers the start request and the wait for the pause as well as the sleep, so it
    // comes out slightly above 10 s.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int frames = world.getFrameCount();
    const double simTime = world.getSimTime();
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(world.getWorldMutex());
      // The mission and the bodies are declared after the world and so are destroyed before it;
      // they have to leave the world while they still exist.
      world.unregisterObject(&mission);
    }
    world.removeAllObjects();
    world.endPause(SCMD_IDLE);
    world.terminate();

    SStructMessageList messages;
    world.PeekOutMessages(messages);
    int reports = 0;
    for (const SStructMessage& message : messages)
      reports += message.m_iType == 35 ? 1 : 0;
    // The list is freed here by its receiver, after the counting loop has finished with the
    // messages.
    CAsyncMessageQueue::freeMessages(messages);

    state.SetIterationTime(seconds);
    state.counters["frames"] = frames;
    state.counters["sim_time_s"] = simTime;
    // At the expected pace 500 frames make 500 * 0.02 = 10 s; a result of -0.02 would mean
    // simulated time is one frame short.
    state.counters["sim_time_error"] = simTime - frames * FRAME_STEP;
    state.counters["timing_reports"] = reports;
    state.counters["body_updates"] = bodies[0]->m_iUpdates.load();
    state.counters["status_without_pause"] = statusWithoutPause ? 1 : 0;
  }
}
BENCHMARK(BM_RunningWorldTenSeconds)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace
