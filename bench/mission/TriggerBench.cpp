// Ten complex triggers over 5,000 moving aircraft, one step of all ten per frame, beside a bare
// distance pass of the same ten centres over the same bodies in the same world and run. Both are
// timed on the running world's thread (the only one the world lists its bodies to) by a probe body.
// The triggers read their settings from the complex trigger block of a small mission that the
// world runs as a network server, in a scratch copy of the data folder.
#include "interfaces/common/CfgPool.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetIndex.h"
#include "mission/ComplexTrigger.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "platform/WinTime.h"
#include "simulation/SimulationThread.h"

#include <benchmark/benchmark.h>

#include <OpenThreads/ScopedLock>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;

constexpr int kTriggerBodies = 5000;
constexpr int kTriggers = 10;
constexpr double kTriggerMap = 20000.0;
constexpr double kRadius = 1000.0;

// The world's own trigger of the block is disabled: only the probe steps triggers.
constexpr const char* kMission = "[Options]\n  Name = \"Triggers\"\n  Type = 0\n  Date = 1942 8 15\n"
                                 "  Time = 12 0 0\n  Season = su\n  Country = 101 1\n  Country = 201 2\n[end]\n"
                                 "[Landscape]\n  Size = 20000 20000\n  PixelSize = 50\n  BaseHeight = 20\n"
                                 "  Slope = 0 0\n  StaticsCellSize = 500\n[end]\n"
                                 "[MCU 1]\n  Type = ComplexTrigger\n  Enabled = false\n  Radius = 1000\n"
                                 "  EventsFilter = 16383\n  CheckPlanes = true\n  CheckVehicles = true\n[end]\n";
constexpr int kTriggerBlock = 1;

void registerTriggerClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new CNetCreator<CGameMission>);
  factory.registerCreator("CGameChat", new CNetCreator<CGameChat>);
  factory.registerCreator("CComplexTrigger", new CNetCreator<CComplexTrigger>);
}

// A copy of the data folder in a fresh temporary folder, the current folder while it lives.
class CScratchFolder
{
public:
  CScratchFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_trigger_XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      std::abort();
    m_Root = pattern;
    std::filesystem::copy(KALVEX_DATA_DIR, m_Root, std::filesystem::copy_options::recursive);
    std::ofstream(m_Root / "triggers.mission") << kMission;
    m_Old = std::filesystem::current_path();
    std::filesystem::current_path(m_Root);
    CCFGPool::inst()->free();
    CGNetIndex::sm_p->set(0);
    CGameObjectFactory::setClassTable(&registerTriggerClasses);
  }
  ~CScratchFolder()
  {
    CGameObjectFactory::setClassTable(nullptr);
    CCFGPool::inst()->free();
    std::filesystem::current_path(m_Old);
    std::error_code ignored;
    std::filesystem::remove_all(m_Root, ignored);
  }

private:
  std::filesystem::path m_Root;
  std::filesystem::path m_Old;
};

// An aircraft that flies a straight line; already stepped once.
class CFlyingBody : public CPhysicsBody
{
public:
  CFlyingBody(std::int32_t gid, IObjectWorld* world, const Vec3d& position, const Vec3d& velocity)
    : CPhysicsBody(gid, 0, world, GOT_PLANE)
    , m_Position(position)
    , m_Velocity(velocity)
  {
  }
  std::int32_t getUpdateCount() const override { return 1; }
  Vec3d getWorldPosition() const override { return m_Position; }
  void update(double) override {}
  void fly() { m_Position = m_Position + m_Velocity * WORLD_STEP_LENGTH; }

private:
  Vec3d m_Position;
  Vec3d m_Velocity;
};

// Runs the measured work once per frame on the world's thread and keeps its time.
class CProbe : public CPhysicsBody
{
public:
  CProbe(std::int32_t gid, IObjectWorld* world) : CPhysicsBody(gid, 0, world, GOT_TRASH) {}
  void update(double) override
  {
    for (CFlyingBody* body : m_Fliers)
      body->fly();
    const auto start = std::chrono::steady_clock::now();
    m_uInside += m_bTriggers ? runTriggers() : runDistances();
    m_dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_iFrames.fetch_add(1);
  }
  std::size_t runTriggers()
  {
    std::size_t inside = 0;
    for (CComplexTrigger* trigger : m_Triggers)
    {
      trigger->simulate(float(WORLD_STEP_LENGTH));
      inside += std::size_t(trigger->getInside().size());
    }
    return inside;
  }
  // The reference: the same walk over the world's bodies, a squared distance to each centre.
  std::size_t runDistances()
  {
    std::size_t inside = 0;
    auto* world = static_cast<CSimulationThread*>(getWorld());
    for (CComplexTrigger* trigger : m_Triggers)
    {
      const Vec3d centre = trigger->getWorldPosition();
      for (CPhysicsBody* body : world->getBodies())
      {
        if (!body->isEnabled())
          continue;
        const Vec3d p = body->getWorldPosition();
        const double dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
        inside += dx * dx + dy * dy + dz * dz <= kRadius * kRadius ? 1 : 0;
      }
    }
    return inside;
  }

  std::vector<CFlyingBody*> m_Fliers;
  std::vector<CComplexTrigger*> m_Triggers;
  bool m_bTriggers = true;
  double m_dSeconds = 0.0;
  std::size_t m_uInside = 0;
  std::atomic<int> m_iFrames{0};
};

class CSky
{
public:
  CSky()
  {
    SMissionRecord record{};
    std::strcpy(record.m_sMissionPath, "triggers.mission");
    std::strcpy(record.m_sTrackPath, "track.trk");
    record.m_iMode = 1;
    record.m_iNetMode = SNM_SERVER;
    record.m_iTrackSizeLimit = 500;
    if (!m_World.startSimulation(nullptr, 1.0f) || !m_World.requestClientInit() || !m_World.requestLoadMission(&record))
      std::abort();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(0.0, kTriggerMap), speed(-80.0, 80.0);
    const int saved = m_World.beginPause();
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      for (int i = 0; i < kTriggerBodies; ++i)
      {
        m_Bodies.push_back(std::make_unique<CFlyingBody>(0x400 * (i + 2) + 1, &m_World,
                                                         Vec3d{place(random), 500.0, place(random)},
                                                         Vec3d{speed(random), 0.0, speed(random)}));
        m_World.addObject(m_Bodies.back().get(), true);
        m_Probe.m_Fliers.push_back(m_Bodies.back().get());
      }
      m_World.addObject(&m_Probe, true);
    }
    for (int i = 0; i < kTriggers; ++i)
    {
      m_Triggers.push_back(std::make_unique<CComplexTrigger>(0x400 * (kTriggerBodies + i + 2) + 1, 0, &m_World));
      m_Triggers.back()->loadFromMission(kTriggerBlock);
      m_Triggers.back()->setPosition(place(random), 500.0, place(random));
      m_Probe.m_Triggers.push_back(m_Triggers.back().get());
    }
    m_World.endPause(saved);
    m_World.requestStartMission();
  }
  ~CSky()
  {
    const int saved = m_World.beginPause();
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      m_World.unregisterObject(&m_Probe);
      for (auto& body : m_Bodies)
        m_World.unregisterObject(body.get());
    }
    m_World.endPause(saved);
    m_World.requestStopMission();
    m_World.requestClientUninit();
    m_World.terminate();
    SStructMessageList left;
    m_World.PeekOutMessages(left);
    CAsyncMessageQueue::freeMessages(left);
  }
  // One frame of the probe's work; its seconds.
  double frame(bool triggers)
  {
    m_Probe.m_bTriggers = triggers;
    const int before = m_Probe.m_iFrames.load();
    // The world's next frame on its own clock.
    while (m_Probe.m_iFrames.load() == before)
      Sleep(1);
    const int saved = m_World.beginPause();
    const double seconds = m_Probe.m_dSeconds;
    m_World.endPause(saved);
    return seconds;
  }
  std::size_t inside() const { return m_Probe.m_uInside; }

private:
  CScratchFolder m_Folder;
  CSimulationThread m_World{nullptr, false, true};
  std::vector<std::unique_ptr<CFlyingBody>> m_Bodies;
  std::vector<std::unique_ptr<CComplexTrigger>> m_Triggers;
  CProbe m_Probe{0x400 + 1, &m_World};
};

CSky& triggerSky()
{
  static CSky instance;
  return instance;
}

void run(benchmark::State& state, bool triggers)
{
  CSky& s = triggerSky();
  const std::size_t start = s.inside();
  for (auto _ : state)
    state.SetIterationTime(s.frame(triggers));
  state.counters["inside_per_step"] = double(s.inside() - start) / double(state.iterations());
}

void BM_TenTriggersStep(benchmark::State& state)
{
  run(state, true);
}

void BM_BareDistancePass(benchmark::State& state)
{
  run(state, false);
}
} // namespace

// Fifty frames each.
BENCHMARK(BM_TenTriggersStep)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDistancePass)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
