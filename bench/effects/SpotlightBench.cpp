// Twenty searchlights at night with 100 enemy aircraft about them: one world step of every lamp
// (half sweeping at random, half searching and tracking), run on a started world's own thread,
// beside a plain loop that scores the same aircraft from the same lamps (speed, height, distance,
// elevation and visibility over distance, best per lamp).
#include "effects/scenery/Spotlight.h"
#include "interfaces/math/VectorCasts.h"
#include "mission/GameMission.h"
#include "objects/BodyNotification.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/InfoFlags.h"
#include "simulation/CommandBlocks.h"
#include "simulation/SimulationThread.h"
#include "tests/support/WorldThreadWork.h"

#include <OpenThreads/ScopedLock>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

// Steps searchlights inside a running world and compares that with bare scoring arithmetic. One
// shared bench object writes a small night mission to a temporary directory, starts the world on
// it, then creates lamps and aircraft on the world's thread, where the timed lamp steps also run.
// The reference needs no world: it takes its positions and velocities from the same index
// functions, so both sides see the same layout.
constexpr int LAMPS = 20;
constexpr int SPOTLIGHT_AIRCRAFT = 100;
constexpr float SPOTLIGHT_STEP = 0.02f;

// The lamps form a grid of five columns by four rows, 100 m apart: lamp 7 stands at x = 1200, z =
// 1100.
double lampX(int i)
{
  return 1000.0 + 100.0 * (i % 5);
}
double lampZ(int i)
{
  return 1000.0 + 100.0 * (i / 5);
}
// Aircraft on a spiral over the lamps, 300 to 1290 m up, flying 60 m/s across it.
Vec3d craftPosition(int i)
{
  // The spiral's axis, x = 1200 and z = 1150, is the middle of the lamp grid; the radius grows by
  // 8 m per aircraft, from 0 to 792 m.
  return Vec3d{1200.0 + 8.0 * i * std::cos(0.7 * i), 300.0 + 10.0 * i, 1150.0 + 8.0 * i * std::sin(0.7 * i)};
}
Vec3f craftVelocity(int i)
{
  // At right angles to the spiral's radius at the same index, with a length of 60.
  return Vec3f{float(60.0 * std::sin(0.7 * i)), 0.0f, float(-60.0 * std::cos(0.7 * i))};
}

class CFlyingPlane : public CPhysicsBody
{
public:
  CFlyingPlane(std::int32_t gid, IObjectWorld* world) : CPhysicsBody(gid, 0, world, GOT_PLANE) {}
  Vec3d getWorldPosition() const override { return m_Position; }
  Vec3f getModelVelocity() const override { return m_Velocity; }
  Vec3d m_Position{0, 0, 0};
  Vec3f m_Velocity{0, 0, 0};
};

void registerLampClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new CNetCreator<CGameMission>);
  factory.registerCreator("CSpotlight", new CNetCreator<CSpotlight>);
}

class CSpotlightBench
{
public:
  CSpotlightBench()
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_spotlight_bench_" + std::to_string(::getpid()));
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    std::ofstream(m_Root / "LuaScripts/WorldObjects/GameMission.txt") << "class_name = CGameMission\n";
    fs::copy_file(fs::path(KALVEX_DATA_DIR) / "LuaScripts/WorldObjects/Searchlights/searchlight.txt",
                  m_Root / "LuaScripts/WorldObjects/Searchlight.txt");
    fs::copy_file(fs::path(KALVEX_DATA_DIR) / "daytime.cfg", m_Root / "daytime.cfg");
    // Eleven at night.
    std::ofstream(m_Root / "lamps.mission")
      << "[Options]\n  Name = \"Lamps\"\n  Type = 0\n  Date = 1942 8 15\n  Time = 23 0 0\n"
         "  Season = su\n  Country = 101 1\n  Country = 201 2\n[end]\n"
         "[Landscape]\n  Size = 4000 4000\n  PixelSize = 50\n  BaseHeight = 20\n[end]\n";
    // The mission and object scripts are named by relative paths, so the directory must change
    // before the world starts loading.
    fs::current_path(m_Root);
    CGameObjectFactory::setClassTable(&registerLampClasses);

    SMissionRecord record{};
    std::strcpy(record.m_sMissionPath, "lamps.mission");
    std::strcpy(record.m_sTrackPath, "track.trk");
    record.m_iMode = 1;
    record.m_iTrackSizeLimit = 500;
    // On failure the lamp list stays empty, which the benchmark reports as an error instead of
    // timing nothing.
    if (!m_World.startSimulation(&m_Sounds, 1.0f) || !m_World.requestLoadMission(&record))
      return;
    m_World.requestStartMission();
    onThread([&] {
      m_World.setPause(true);
      for (int i = 0; i < LAMPS; ++i)
        if (auto* lamp = dynamic_cast<CSpotlight*>(
              m_World.createObject("LuaScripts/WorldObjects/Searchlight.txt", 0, nullptr)))
        {
          // 20 m is the mission's BaseHeight, and the reference places its lamps at the same
          // height.
          lamp->setPosition(lampX(i), 20.0, lampZ(i));
          SBodyNotification sweep;
          sweep.m_iCommand = 33;
          // Odd lamps get 1 and even lamps 0, which splits the twenty into two groups of ten.
          sweep.m_bFlag = i % 2 ? 1 : 0;
          lamp->notifyChildren(&sweep);
          m_Lamps.push_back(lamp);
        }
      for (int i = 0; i < SPOTLIGHT_AIRCRAFT; ++i)
      {
        // The low bits hold i + 1, at most 100, so they never reach bit 10 and the ids run from
        // 1025 to 1124 without a repeat.
        m_Planes.push_back(std::make_unique<CFlyingPlane>((1 << 10) | (i + 1), &m_World));
        CFlyingPlane* plane = m_Planes.back().get();
        plane->m_Position = craftPosition(i);
        plane->m_Velocity = craftVelocity(i);
        plane->getAttr().m_CountryID = 201;
        plane->setInfoFlags(BIF_ALIVE);
        // Taken once the aircraft is fully set up, and released at the end of each pass.
        OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
        m_World.addObject(plane, true);
      }
    });
  }
  ~CSpotlightBench()
  {
    // The world is given plain pointers to aircraft that this object owns. They must be
    // unregistered before m_Planes is destroyed, which happens ahead of m_World because members
    // are destroyed in reverse order.
    onThread([&] {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      for (auto& plane : m_Planes)
        m_World.unregisterObject(plane.get());
    });
    m_World.requestStopMission();
    m_World.terminate();
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    CAsyncMessageQueue::freeMessages(all);
    CGameObjectFactory::setClassTable(nullptr);
    // Leaves the temporary directory before deleting it.
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }
  // Callers capture locals by reference and read the results straight afterwards, so they depend
  // on the work being finished when this returns.
  void onThread(std::function<void()> work) { runOnWorldThread(m_World, m_Sounds.m_Runner, std::move(work)); }

  // Declared before m_World, which is handed its address, so that it is destroyed after the world.
  CWorkRunnerSounds m_Sounds;
  CSimulationThread m_World{nullptr, false, true};
  std::vector<CSpotlight*> m_Lamps;
  std::vector<std::unique_ptr<CFlyingPlane>> m_Planes;
  fs::path m_Old, m_Root;
};

CSpotlightBench& spotlightBench()
{
  static CSpotlightBench instance;
  return instance;
}

// One step of the 20 lamps per iteration, on the world's thread.
void BM_SpotlightStep(benchmark::State& state)
{
  CSpotlightBench& b = spotlightBench();
  if (b.m_Lamps.size() != std::size_t(LAMPS))
  {
    state.SkipWithError("no lamps");
    return;
  }
  b.onThread([&] {
    // The whole timed loop is one job, so handing work to the other thread is not paid per
    // iteration. The qualified call runs CPhysicsBody's own update without virtual dispatch.
    for (auto _ : state)
      for (CSpotlight* lamp : b.m_Lamps)
        lamp->CPhysicsBody::update(SPOTLIGHT_STEP);
  });
  int lit = 0, tracking = 0;
  for (CSpotlight* lamp : b.m_Lamps)
  {
    lit += lamp->isLit() ? 1 : 0;
    tracking += lamp->getStateId() == CSpotlight::SLS_TRACK ? 1 : 0;
  }
  state.counters["lit"] = lit;
  state.counters["tracking"] = tracking;
}
// Wall time is used here and in the reference, so the two are judged by the same clock.
BENCHMARK(BM_SpotlightStep)->UseRealTime();

// The reference: every lamp scores every aircraft from plain arrays of the same positions.
void BM_PlainTargetScores(benchmark::State& state)
{
  std::vector<Vec3d> lamps, crafts;
  std::vector<Vec3f> velocities;
  for (int i = 0; i < LAMPS; ++i)
    lamps.push_back(Vec3d{lampX(i), 20.0, lampZ(i)});
  for (int i = 0; i < SPOTLIGHT_AIRCRAFT; ++i)
  {
    crafts.push_back(craftPosition(i));
    velocities.push_back(craftVelocity(i));
  }
  const double range = 2000.0, lowest = 10.0 * 3.14159265358979 / 180.0;
  int chosen = 0;
  for (auto _ : state)
  {
    chosen = 0;
    for (const Vec3d& lamp : lamps)
    {
      int best = -1;
      // Below any score an aircraft in range can reach: at 2000 m the score is still 0.0005, so
      // the first one to pass the tests is always taken.
      double bestScore = 0.0001;
      for (int i = 0; i < SPOTLIGHT_AIRCRAFT; ++i)
      {
        const Vec3d to = crafts[std::size_t(i)] - lamp;
        const double distance = Math::length(to);
        // Skips aircraft slower than 2 m/s, out of range or no more than 10 degrees above the
        // lamp. Aircraft 0 seen from lamp 0 is 375 m away and about 48 degrees up, so it passes
        // and scores about 0.0027.
        if (Math::lengthSquared(velocities[std::size_t(i)]) < 4.0f || distance > range ||
            std::asin(to.y / distance) <= lowest)
          continue;
        const double score = 1.0 / std::max(distance, 1.0);
        if (score > bestScore)
        {
          best = i;
          bestScore = score;
        }
      }
      // Counts lamps that found a target, from 0 to 20; the count restarts each iteration, so the
      // reported value is that of one pass.
      chosen += best >= 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(chosen);
  }
  state.counters["chosen"] = chosen;
}
BENCHMARK(BM_PlainTargetScores)->UseRealTime();
} // namespace
