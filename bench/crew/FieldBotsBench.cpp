// Field bots: the manager's scan of a 20 × 20-cell statics database with four damageable statics a
// cell, beside a plain loop over the same cells and objects; an A* search across a 200-node
// navigation graph of a serpentine of walls, beside a plain Dijkstra over the same adjacency lists;
// and the field-bot controller's step with its task chain for 1,000 bots walking a route, beside
// the plain bot controller's step of the same bots.
#include "collision/AnimationLibrary.h"
#include "collision/Convex.h"
#include "crew/bot/Bot.h"
#include "crew/fieldbots/BFGlobalTask.h"
#include "crew/fieldbots/BFGraph.h"
#include "crew/fieldbots/BFManager.h"
#include "crew/fieldbots/BotFieldController.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBStatics.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/BotController.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

// The statics square, the cell lookup and the plain loop's reach all derive from these values.
// PER_CELL can't grow freely: SStatics spaces the objects 100 apart in x, so a fifth would land
// 500 on, in the next cell.
constexpr int CELLS = 20;
constexpr double CELL_SIZE = 500.0;
constexpr int PER_CELL = 4;
constexpr int BOTS = 1000;

// An empty mission in a scratch folder whose name holds the process id, so that parallel runs
// don't share files. The scripts written here tie each object file to the class names registered
// at the end of the constructor.
struct SFieldWorld
{
  fs::path root = fs::temp_directory_path() / ("kalvex_field_bench_" + std::to_string(::getpid()));
  TestSupport::TLoadedWorld<CSimulationThread> world{nullptr, false, true};

  SFieldWorld()
  {
    fs::create_directories(root / "LuaScripts/WorldObjects");
    // The script paths below, and those later passed to createObject, are relative, so the working
    // directory has to change first.
    fs::current_path(root);
    std::ofstream("LuaScripts/WorldObjects/Field.txt")
      << "class_name = CBot\ncontroller = LuaScripts/WorldObjects/FieldController.txt\n";
    std::ofstream("LuaScripts/WorldObjects/Plain.txt")
      << "class_name = CBot\ncontroller = LuaScripts/WorldObjects/PlainController.txt\n";
    std::ofstream("LuaScripts/WorldObjects/FieldController.txt")
      << "class_name = CBotFieldController\nartificial = true\ncontrolledtype = GOT_NONE\n";
    std::ofstream("LuaScripts/WorldObjects/PlainController.txt")
      << "class_name = CBotController\nartificial = true\ncontrolledtype = GOT_NONE\n";
    std::ofstream("LuaScripts/WorldObjects/Manager.txt") << "class_name = CBFManager\n";
    // The pool is shared by the whole process and several benchmarks build a field world in turn,
    // so it is emptied before each load and again on teardown.
    CCFGPool::inst()->free();
    world.loadEmptyMission();
    CGameObjectFactory* factory = world.getFactory();
    // Each name must equal a class_name written above, and be registered before the first
    // createObject that needs it.
    factory->registerCreator("CBot", new CNetCreator<CBot>);
    factory->registerCreator("CBotFieldController", new CSimCreator<CBotFieldController>);
    factory->registerCreator("CBotController", new CSimCreator<CBotController>);
    factory->registerCreator("CBFManager", new CNetCreator<CBFManager>);
  }
  ~SFieldWorld()
  {
    // The mission goes first, while the pool, the animation library and the script folder are
    // still there.
    world.unloadMission();
    CCFGPool::inst()->free();
    Collision::CAnimationLibrary::instance().clear();
    fs::remove_all(root);
  }
};

// 1,600 damageable statics over 10 km square.
struct SStatics
{
  // The extent is 20 * 500 - 1 = 9999, which still divides into cell 19 and not into a
  // twenty-first.
  MissionManagerSpace::CDBStatics db{MissionManagerSpace::MOT_STATIC, CELLS * CELL_SIZE - 1.0, CELLS * CELL_SIZE - 1.0,
                                     CELL_SIZE};
  std::vector<std::unique_ptr<MissionManagerSpace::MDamageableStatic>> objects;
  SStatics()
  {
    for (int cx = 0; cx < CELLS; ++cx)
      for (int cz = 0; cz < CELLS; ++cz)
        for (int k = 0; k < PER_CELL; ++k)
        {
          auto object = std::make_unique<MissionManagerSpace::MDamageableStatic>();
          object->setId(int(objects.size()) + 1);
          object->setResourceID(k % 2);
          // For cx = 2, cz = 2 and k = 3 this gives x = 1400 and z = 1320. The largest offsets,
          // 400 and 320, stay below the cell size, so each cell gets exactly its four objects.
          object->setPosition(cx * CELL_SIZE + 100.0 * (k + 1), 0.0, cz * CELL_SIZE + 80.0 * (k + 1));
          // The database is handed a raw pointer while the vector owns the object. Moving the
          // unique_ptr, or growing the vector, leaves the object at the same address.
          db.insert(object.get());
          objects.push_back(std::move(object));
        }
  }
};

void BM_FieldManagerScan(benchmark::State& state)
{
  SFieldWorld field;
  SStatics statics;
  auto* manager = dynamic_cast<CBFManager*>(field.world.createObject("LuaScripts/WorldObjects/Manager.txt", 0, nullptr));
  const double view[3] = {5000.0, 0.0, 5000.0};
  // One scan before the timed loop, so that the cost of a first scan isn't in the figure.
  manager->scanStatics(view, statics.db, 1.0f);
  for (auto _ : state)
  {
    manager->scanStatics(view, statics.db, 1.0f);
    benchmark::ClobberMemory();
  }
  state.counters["sites"] = double(manager->getSites().size());
}

// The reference: the same cells and objects visited by a plain loop testing the same distance.
void BM_PlainCellLoop(benchmark::State& state)
{
  SStatics statics;
  const double view[3] = {5000.0, 0.0, 5000.0};
  // 1 + 2000 / 500 = 5 cells each way, a block of 11 × 11 cells. The extra one makes up for the
  // truncated division when the radius isn't a whole number of cells.
  const int reach = 1 + int(2000.0 / CELL_SIZE);
  for (auto _ : state)
  {
    int cx = 0, cz = 0, found = 0;
    statics.db.getCellXZ(view[0], view[2], cx, cz);
    for (int row = cz - reach; row <= cz + reach; ++row)
      for (int column = cx - reach; column <= cx + reach; ++column)
        if (const auto* cell = statics.db.getCell(column, row))
          for (const auto* object : *cell)
          {
            const double* at = object->getPosition();
            const double dx = at[0] - view[0], dz = at[2] - view[2];
            // Squared distance against 2000 squared, which saves the root; an object at exactly
            // 2000 isn't counted.
            found += dx * dx + dz * dz < 4000000.0 ? 1 : 0;
          }
    benchmark::DoNotOptimize(found);
  }
}

// 20 × 10 points 10 m apart; walls between the rows leave a gap at alternate ends.
std::string serpentine()
{
  std::string text;
  int index = 0;
  char line[256];
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 20; ++column)
    {
      // Numbers run row by row, so row 3, column 7 is object 67 at (70, 1, 30). The two ends of
      // each row are named "!1", the rest "!0".
      std::snprintf(line, sizeof(line), "[object %d]\nname = \"!%d\"\npivot = %d 1 %d\n[end]\n", index++,
                    column == 0 || column == 19 ? 1 : 0, column * 10, row * 10);
      text += line;
    }
  for (int wall = 0; wall < 9; ++wall)
  {
    // Even walls span -5 to 175 and leave columns 18 and 19 open; odd walls span 15 to 195 and
    // leave columns 0 and 1. Each stands midway between two rows, 2 thick, and its height from -1
    // to 3 covers the points at height 1.
    const float x0 = wall % 2 ? 15.0f : -5.0f, x1 = wall % 2 ? 195.0f : 175.0f, z = float(wall * 10 + 5);
    // The bits of a vertex's index choose its corner: bit 0 the far x, bit 1 the top, bit 2 the
    // far z. The face table relies on this order.
    const float c[8][3] = {{x0, -1, z - 1}, {x1, -1, z - 1}, {x0, 3, z - 1}, {x1, 3, z - 1},
                           {x0, -1, z + 1}, {x1, -1, z + 1}, {x0, 3, z + 1}, {x1, 3, z + 1}};
    std::snprintf(line, sizeof(line), "[object %d]\nname = wall_%d\n", index++, wall);
    text += line;
    for (int v = 0; v < 8; ++v)
    {
      std::snprintf(line, sizeof(line), "vertex = %d %g %g %g\n", v, c[v][0], c[v][1], c[v][2]);
      text += line;
    }
    // Two triangles a side, wound so that (b - a) × (c - a) points out of the box.
    static const int faces[12][3] = {{0, 6, 2}, {0, 4, 6}, {1, 7, 5}, {1, 3, 7}, {0, 5, 4}, {0, 1, 5},
                                     {2, 7, 3}, {2, 6, 7}, {0, 3, 1}, {0, 2, 3}, {4, 7, 6}, {4, 5, 7}};
    for (int f = 0; f < 12; ++f)
    {
      std::snprintf(line, sizeof(line), "face = %d %d %d %d\n", f, faces[f][0], faces[f][1], faces[f][2]);
      text += line;
    }
    text += "[end]\n";
  }
  // The count leads the text but is known only now: 200 points and 9 walls make 209.
  return "allobjects = " + std::to_string(index) + "\n" + text;
}

struct SGraph
{
  fs::path file = fs::temp_directory_path() / ("kalvex_field_graph_" + std::to_string(::getpid()) + ".col");
  std::unique_ptr<CBFGraph> graph;
  SGraph()
  {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // library reads it.
    std::ofstream(file) << serpentine();
    static const Collision::CBlockConvex prototype;
    graph = std::make_unique<CBFGraph>(
      Collision::CAnimationLibrary::instance().getTemplate(nullptr, file.string(), prototype));
  }
  ~SGraph()
  {
    // The graph was built from a template the library supplied, so it is released before the
    // library is cleared. Left to the member's own destructor, it would go only after this body.
    graph.reset();
    Collision::CAnimationLibrary::instance().clear();
    fs::remove(file);
  }
};

// From the first row's first point to the last row's last: through every row.
void BM_FieldGraphAStar(benchmark::State& state)
{
  SGraph graph;
  std::vector<CBFNode*> path;
  // An untimed search first: if there is no path, the error makes the timed loop below run no
  // iterations.
  if (!graph.graph->findPath(0, 199, path))
    state.SkipWithError("no path");
  for (auto _ : state)
  {
    path.clear();
    benchmark::DoNotOptimize(graph.graph->findPath(0, 199, path));
  }
  state.counters["nodes"] = double(graph.graph->getNodeCount());
  state.counters["edges"] = double(graph.graph->getEdgeCount());
  state.counters["path"] = double(path.size());
}

// The reference: Dijkstra with a binary heap of (cost, node) over the same adjacency lists.
void BM_PlainDijkstra(benchmark::State& state)
{
  SGraph graph;
  const CBFGraph& g = *graph.graph;
  const int n = g.getNodeCount();
  std::size_t length = 0;
  for (auto _ : state)
  {
    // The arrays and the heap are built anew in each iteration, so their allocation is part of the
    // measured time. 1e30 marks a node not reached yet.
    std::vector<float> cost(std::size_t(n), 1e30f);
    std::vector<std::int32_t> from(std::size_t(n), -1);
    std::priority_queue<std::pair<float, std::int32_t>, std::vector<std::pair<float, std::int32_t>>, std::greater<>>
      open;
    cost[0] = 0.0f;
    open.push({0.0f, 0});
    while (!open.empty())
    {
      // Copied by value, because pop destroys the top element.
      const auto [c, node] = open.top();
      open.pop();
      // With no negative edge costs, a node's cost is final once it is popped, so the search can
      // stop at the goal.
      if (node == n - 1)
        break;
      // The heap can't lower an entry, so a cheaper route pushes the node again. If a node was
      // pushed at 30 and then at 20, the 20 is expanded first and the 30 is dropped here.
      if (c > cost[std::size_t(node)])
        continue;
      for (const auto* edge : g.getEdgeList(node))
        if (const float next = c + edge->m_Cost; next < cost[std::size_t(edge->m_iTo)])
        {
          cost[std::size_t(edge->m_iTo)] = next;
          from[std::size_t(edge->m_iTo)] = node;
          open.push({next, edge->m_iTo});
        }
    }
    std::vector<CBFNode*> path;
    // Follows the predecessors back from the goal until the start, whose entry is still -1.
    for (std::int32_t at = n - 1; at >= 0; at = from[std::size_t(at)])
      path.insert(path.begin(), g.getNode(at));
    length = path.size();
    benchmark::DoNotOptimize(path.data());
  }
  state.counters["path"] = double(length);
}

// 1,000 bots on a 100 m straight of five waypoints, each driven by its controller's step.
void controllerSteps(benchmark::State& state, const char* file, bool route)
{
  SFieldWorld field;
  std::vector<CController*> controllers;
  for (int i = 0; i < BOTS; ++i)
  {
    auto* bot = dynamic_cast<CBot*>(field.world.createObject(file, 0, nullptr));
    // Rows of 100 bots, 3 apart: bot 250 stands at x = 150, z = 6.
    bot->setPosition(double(i % 100) * 3.0, 0.8, double(i / 100) * 3.0);
    bot->activateController(CBot::CONTROLLER_AI);
    // One full step for each bot, outside the timing, before its controller is fetched.
    bot->update(WORLD_STEP_LENGTH);
    bot->rotateWorldStates();
    bot->propagateWorldMatrix(nullptr);
    auto* controller = bot->getCurrentController();
    if (auto* fieldController = dynamic_cast<CBotFieldController*>(controller); fieldController && route)
    {
      std::vector<SBFWaypoint> waypoints(5);
      for (int k = 0; k < 5; ++k)
      {
        // Bot 250 gets waypoints at x = 170, 190, 210, 230 and 250, all on its own z, so the
        // routes run parallel.
        waypoints[std::size_t(k)].m_X = double(i % 100) * 3.0 + 20.0 * (k + 1);
        waypoints[std::size_t(k)].m_Z = double(i / 100) * 3.0;
      }
      fieldController->getGlobalTask()->routeJob(waypoints);
    }
    controllers.push_back(controller);
  }
  for (auto _ : state)
  {
    // Only the controllers are stepped here; the loop doesn't call the bots' own update or state
    // rotation.
    for (CController* controller : controllers)
      controller->update(WORLD_STEP_LENGTH);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * BOTS);
}

void BM_FieldControllerStep(benchmark::State& state)
{
  controllerSteps(state, "LuaScripts/WorldObjects/Field.txt", true);
}
// The reference: the plain AI bot controller's step (the object script and an empty control step).
void BM_PlainBotControllerStep(benchmark::State& state)
{
  controllerSteps(state, "LuaScripts/WorldObjects/Plain.txt", false);
}
} // namespace

// Each benchmark is registered just before its reference, so the two are listed together in the
// results.
BENCHMARK(BM_FieldManagerScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCellLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FieldGraphAStar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDijkstra)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FieldControllerStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBotControllerStep)->Unit(benchmark::kMicrosecond);
