// Ten complex triggers over 5,000 moving aircraft, one step of all ten per frame, beside a bare
// distance pass of the same ten centres over the same bodies in the same world and run. Both are
// timed on the running world's thread (the only one the world lists its bodies to) by a probe body.
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionBlock.h"
#include "mission/ComplexTrigger.h"
#include "objects/GameObjectTypes.h"
#include "platform/WinTime.h"
#include "simulation/SimulationThread.h"

#include <benchmark/benchmark.h>

#include <OpenThreads/ScopedLock>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;

constexpr int kBodies = 5000;
constexpr int kTriggers = 10;
constexpr double kMap = 20000.0;
constexpr double kRadius = 1000.0;

class CStepClock : public IFrameClock
{
public:
  std::uint64_t nowMs() const override { return m_uMs.load(); }
  std::atomic<std::uint64_t> m_uMs{1000000};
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
    m_World.setFrameClock(&m_Clock);
    m_World.startSimulation(nullptr, 1.0f);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(0.0, kMap), speed(-80.0, 80.0);
    CFGREADER block;
    block.LoadFromText("Radius = 1000\nEventsFilter = 16383\nCheckPlanes = true\nCheckVehicles = true\n");
    std::string error;
    MissionManagerSpace::CMissionBlock reader(block, error);
    MissionManagerSpace::MCU_TR_ComplexTrigger settings;
    settings.read(reader);
    const int saved = m_World.beginPause();
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      for (int i = 0; i < kBodies; ++i)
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
      m_Triggers.push_back(std::make_unique<CComplexTrigger>(0x400 * (kBodies + i + 2) + 1, 0, &m_World));
      m_Triggers.back()->loadSettings(&settings);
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
    (void)saved;
    m_World.endPause(SCMD_IDLE);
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
    m_Clock.m_uMs += 20;
    // A frame the world let pass (its pause or overload rules) is asked for again.
    for (int wait = 1; m_Probe.m_iFrames.load() == before; ++wait)
    {
      Sleep(1);
      if (wait % 500 == 0)
        m_Clock.m_uMs += 20;
    }
    const int saved = m_World.beginPause();
    const double seconds = m_Probe.m_dSeconds;
    m_World.endPause(saved);
    return seconds;
  }
  std::size_t inside() const { return m_Probe.m_uInside; }

private:
  CStepClock m_Clock;
  CSimulationThread m_World{nullptr, false, true};
  std::vector<std::unique_ptr<CFlyingBody>> m_Bodies;
  std::vector<std::unique_ptr<CComplexTrigger>> m_Triggers;
  CProbe m_Probe{0x400 + 1, &m_World};
};

CSky& sky()
{
  static CSky instance;
  return instance;
}

void run(benchmark::State& state, bool triggers)
{
  CSky& s = sky();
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

// Fifty frames each: a world without a mission stops stepping after some 125 frames of this clock.
BENCHMARK(BM_TenTriggersStep)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDistancePass)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
