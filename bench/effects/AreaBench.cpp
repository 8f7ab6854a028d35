// An influence area's recount of 100 aircraft against a 253-point boundary, run on a started
// world's own thread (where the body list is read), beside a bare point-in-polygon loop over the
// same positions and boundary.
#include "effects/areas/InfluenceArea.h"
#include "mission/GameMission.h"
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

// An odd count, so points 252 and 0 are both on the outer radius and the closing edge joins two
// tips.
constexpr int POINTS = 253;
constexpr int AIRCRAFT = 100;
// Must match the number in the mission's [MCU 500] heading, by which the area is looked up.
constexpr int AREA = 500;
constexpr double PI2 = 6.283185307179586;

// The boundary: a star of 253 points about (2000, 2000), radii 600 and 1000 in turn.
double boundaryX(int i)
{
  return 2000.0 + (i % 2 ? 600.0 : 1000.0) * std::cos(PI2 * i / POINTS);
}
double boundaryZ(int i)
{
  return 2000.0 + (i % 2 ? 600.0 : 1000.0) * std::sin(PI2 * i / POINTS);
}
// Aircraft on a spiral through the area and beyond it.
double craftX(int i)
{
  // The radius grows by 12 per aircraft, from 0 to 1188. Those up to number 49 (588) are within
  // the inner radius, those from 84 (1008) are beyond the tips, and in between the angle decides.
  return 2000.0 + 12.0 * i * std::cos(0.7 * i);
}
double craftZ(int i)
{
  return 2000.0 + 12.0 * i * std::sin(0.7 * i);
}

// A plane body that reports whatever position it was given, so the recount sees fixed points
// without a flight model.
class CPlacedPlane : public CPhysicsBody
{
public:
  CPlacedPlane(std::int32_t gid, IObjectWorld* world) : CPhysicsBody(gid, 0, world, GOT_PLANE) {}
  Vec3d getWorldPosition() const override { return m_Position; }
  Vec3d m_Position{0, 0, 0};
};

void registerAreaClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new CNetCreator<CGameMission>);
  factory.registerCreator("CInfluenceArea", new CNetCreator<CInfluenceArea>);
}

// Runs a real world with a one-area mission and puts the aircraft into it. If the start or the
// load fails, m_pArea stays null and the benchmark has to check for that.
class CAreaBench
{
public:
  CAreaBench()
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_area_bench_" + std::to_string(::getpid()));
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    std::ofstream(m_Root / "LuaScripts/WorldObjects/GameMission.txt") << "class_name = CGameMission\n";
    std::ofstream(m_Root / "LuaScripts/WorldObjects/InfluenceArea.txt") << "class_name = CInfluenceArea\n";
    std::string mission = "[Options]\n  Name = \"Area\"\n  Type = 0\n  Date = 1942 8 15\n  Time = 12 0 0\n"
                          "  Season = su\n  Country = 101 1\n  Country = 201 2\n[end]\n"
                          "[Landscape]\n  Size = 4000 4000\n  PixelSize = 50\n  BaseHeight = 20\n[end]\n"
                          "[MCU 500]\n  Type = InfluenceArea\n";
    // std::to_string keeps six decimals, so the mission's boundary differs from the reference's
    // doubles by less than a millionth.
    for (int i = 0; i < POINTS; ++i)
      mission += "  Boundary = " + std::to_string(boundaryX(i)) + " " + std::to_string(boundaryZ(i)) + "\n";
    std::ofstream(m_Root / "area.mission") << mission + "[end]\n";
    fs::current_path(m_Root);
    // Set before the world starts, since loading the mission needs both classes; the destructor
    // takes it back because it is static.
    CGameObjectFactory::setClassTable(&registerAreaClasses);

    SMissionRecord record{};
    std::strcpy(record.m_sMissionPath, "area.mission");
    std::strcpy(record.m_sTrackPath, "track.trk");
    record.m_iMode = 1;
    record.m_iTrackSizeLimit = 500;
    if (!m_World.startSimulation(&m_Sounds, 1.0f) || !m_World.requestLoadMission(&record))
      return;
    m_World.requestStartMission();
    onThread([&] {
      // Paused before the aircraft go in, and not resumed by this class.
      m_World.setPause(true);
      m_pArea = dynamic_cast<CInfluenceArea*>(m_World.getMission()->findEntityObject(AREA));
      for (int i = 0; i < AIRCRAFT; ++i)
      {
        // Ids run from 1025 to 1124: i + 1 stays below 1024, so the two parts don't overlap.
        m_Planes.push_back(std::make_unique<CPlacedPlane>((1 << 10) | (i + 1), &m_World));
        CPlacedPlane* plane = m_Planes.back().get();
        plane->m_Position = Vec3d{craftX(i), 500.0, craftZ(i)};
        // Half the aircraft for each of the two countries listed in the mission's options.
        plane->getAttr().m_CountryID = std::int16_t(i % 2 ? 101 : 201);
        plane->setInfoFlags(BIF_ALIVE);
        OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
        m_World.addObject(plane, true);
      }
    });
  }
  ~CAreaBench()
  {
    // The planes belong to m_Planes, which is destroyed before m_World. They have to leave the
    // world's list here, under its mutex, or it would keep dangling pointers.
    onThread([&] {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      for (auto& plane : m_Planes)
        m_World.unregisterObject(plane.get());
    });
    m_World.requestStopMission();
    m_World.terminate();
    // Messages still queued are taken out after terminate and freed by hand.
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    CAsyncMessageQueue::freeMessages(all);
    CGameObjectFactory::setClassTable(nullptr);
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }
  void onThread(std::function<void()> work) { runOnWorldThread(m_World, m_Sounds.m_Runner, std::move(work)); }

  // Declared before the world, so it outlives it: the world is started with this object, and its
  // runner carries the work passed to onThread.
  CWorkRunnerSounds m_Sounds;
  CSimulationThread m_World{nullptr, false, true};
  CInfluenceArea* m_pArea = nullptr;
  std::vector<std::unique_ptr<CPlacedPlane>> m_Planes;
  fs::path m_Old, m_Root;
};

// Built on first use and kept until exit, so repeated calls of the benchmark share one started
// world.
CAreaBench& areaBench()
{
  static CAreaBench instance;
  return instance;
}

// One recount of the area per iteration, on the world's thread.
void BM_InfluenceAreaRecount(benchmark::State& state)
{
  CAreaBench& b = areaBench();
  if (!b.m_pArea)
  {
    state.SkipWithError("no area");
    return;
  }
  // The whole timing loop is one piece of work, so the handover between threads isn't paid per
  // iteration. The lambda captures by reference and relies on onThread returning only when it is
  // done.
  b.onThread([&] {
    for (auto _ : state)
      b.m_pArea->recountAircraft();
  });
  state.counters["inside"] = double(b.m_pArea->getCounts()[1] + b.m_pArea->getCounts()[2]);
}
// The work runs on another thread, so the calling thread's CPU time would miss it; wall time is
// used.
BENCHMARK(BM_InfluenceAreaRecount)->UseRealTime();

// The reference: the textbook even-odd test of the same 100 positions against the same boundary.
void BM_BarePointInPolygon(benchmark::State& state)
{
  // Positions are computed beforehand to keep the sines and cosines out of the timing.
  std::vector<double> x(POINTS), z(POINTS), px(AIRCRAFT), pz(AIRCRAFT);
  for (int i = 0; i < POINTS; ++i)
  {
    x[std::size_t(i)] = boundaryX(i);
    z[std::size_t(i)] = boundaryZ(i);
  }
  for (int i = 0; i < AIRCRAFT; ++i)
  {
    px[std::size_t(i)] = craftX(i);
    pz[std::size_t(i)] = craftZ(i);
  }
  int inside = 0;
  for (auto _ : state)
  {
    inside = 0;
    for (int p = 0; p < AIRCRAFT; ++p)
    {
      bool in = false;
      // j trails i and starts at the last point, so the closing edge is tested too. An edge counts
      // if its ends lie on different sides of the point's z and it crosses to the right: for the
      // edge (0,0) to (4,4) and the point (1,2) the crossing is at x = 2, so the state flips.
      // Level edges fail the first test, which also keeps the divisor from being zero.
      for (int i = 0, j = POINTS - 1; i < POINTS; j = i++)
        if ((z[std::size_t(i)] > pz[std::size_t(p)]) != (z[std::size_t(j)] > pz[std::size_t(p)]) &&
            px[std::size_t(p)] < (x[std::size_t(j)] - x[std::size_t(i)]) * (pz[std::size_t(p)] - z[std::size_t(i)]) /
                                     (z[std::size_t(j)] - z[std::size_t(i)]) +
                                   x[std::size_t(i)])
          in = !in;
      inside += in ? 1 : 0;
    }
    benchmark::DoNotOptimize(inside);
  }
  // Same counter name as the recount's, so the two results can be compared.
  state.counters["inside"] = inside;
}
BENCHMARK(BM_BarePointInPolygon)->UseRealTime();
} // namespace
