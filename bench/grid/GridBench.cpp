// The world grid's cost of filing a body again when it crosses a cell edge, and of the 3 × 3
// neighbourhood read, beside a plain grid of one vector per cell over the same 1201 × 1201 cells.
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "simulation/GridDB.h"
#include "simulation/SimulationThread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr int CELLS = 1201;

class CMovingBody : public CPhysicsBody
{
public:
  CMovingBody(std::int32_t gid, IObjectWorld* world) : CPhysicsBody(gid, 0, world, GOT_PLANE) {}
  void moveTo(double x, double z)
  {
    m_WorldMatrix.m[3][0] = x;
    m_WorldMatrix.m[3][2] = z;
  }
};

// The grid of the world with `filled` bodies spread over the map.
struct SFilledGrid
{
  explicit SFilledGrid(int filled)
  {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> where(0.0, CELLS * 500.0);
    for (int i = 0; i < filled; ++i)
      m_Grid.add(m_Grid.cellIndexAt(where(random), where(random)), 0x1000 + i);
  }
  CSimulationThread m_World{nullptr, false, true};
  CGridDB& m_Grid = *m_World.getGridDB();
};

// A body crossing between two cells in the middle of the map: one removal and one insertion.
void BM_GridRefile(benchmark::State& state)
{
  SFilledGrid filled(int(state.range(0)));
  CMovingBody body(7, &filled.m_World);
  SGridBlock block;
  bool east = false;
  for (auto _ : state)
  {
    body.moveTo(east ? 300250.0 : 299750.0, 300250.0);
    filled.m_Grid.removeBody(7, block);
    filled.m_Grid.insertBody(&body, block);
    east = !east;
  }
}
BENCHMARK(BM_GridRefile)->Arg(100)->Arg(1000);

void BM_PlainGridRefile(benchmark::State& state)
{
  std::vector<std::vector<std::int32_t>> cells(std::size_t(CELLS) * CELLS);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> where(0, CELLS * CELLS - 1);
  for (int i = 0; i < state.range(0); ++i)
    cells[std::size_t(where(random))].push_back(0x1000 + i);
  int from = 600 * CELLS + 600, to = 599 * CELLS + 600;
  cells[std::size_t(from)].push_back(7);
  for (auto _ : state)
  {
    auto& out = cells[std::size_t(from)];
    out.erase(std::find(out.begin(), out.end(), 7));
    cells[std::size_t(to)].push_back(7);
    std::swap(from, to);
  }
}
BENCHMARK(BM_PlainGridRefile)->Arg(100)->Arg(1000);

// The 3 × 3 cells around a point and their GIDs.
void BM_GridNeighbourhood(benchmark::State& state)
{
  SFilledGrid filled(1000);
  CGridDB& grid = filled.m_Grid;
  std::int64_t sum = 0;
  for (auto _ : state)
    for (int ix = 599; ix <= 601; ++ix)
      for (int iz = 599; iz <= 601; ++iz)
      {
        int cell = grid.cellIndex(ix, iz);
        std::int32_t gid = 0;
        for (int n = 0; grid.getElement(cell, n, gid); ++n)
          sum += gid;
      }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GridNeighbourhood);
} // namespace
