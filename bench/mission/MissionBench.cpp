// Queries of the bundled valley from one and four threads, each beside a plain reference in the
// same run: landscape heights (mask 6 with the plane) against a bilinear lookup in a float grid;
// forest density against a float grid lookup; a 3 × 3 cell gather of the map statics (under the
// database's lock) against the same gather in a plain vector grid.
#include "interfaces/mission/MissionManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace MissionManagerSpace;

namespace
{
// A power of two, so the wrap-around of the index in the timed loops costs next to nothing.
constexpr int kPoints = 4096;

// The data that the benchmarks share. The constructor loads the mission and copies heights, forest
// density and object ids into plain arrays, so each reference answers from the same valley as the
// database it is compared with. The benchmarks only read it afterwards, from several threads at
// once.
struct SValley
{
  SValley()
  {
    // Without the mission there is nothing to measure, so the program stops.
    if (!manager.openMission(KALVEX_DATA_DIR "/Multiplayer/Dogfight/example.mission"))
      std::abort();
    land = manager.getDBLandscape();
    width = land->getGridWidth();
    height = land->getGridHeight();
    pixel = land->getPixelSize();
    // Stored row by row in z, with x running fastest; bilinear relies on this layout.
    grid.resize(std::size_t(width) * std::size_t(height));
    for (int z = 0; z < height; ++z)
      for (int x = 0; x < width; ++x)
        grid[std::size_t(z) * std::size_t(width) + std::size_t(x)] = float(land->getHeight(x * pixel, z * pixel, nullptr, 0));
    // The fixed seed gives every benchmark the same points on each run.
    std::mt19937 random(7);
    // The map's X size bounds both coordinates of a point.
    std::uniform_real_distribution<double> coordinate(0.0, land->getMapSizeXMetric());
    for (int i = 0; i < kPoints; ++i)
      points.push_back({coordinate(random), coordinate(random)});
    // The references: the forest density and the statics' ids in plain grids.
    forestPixel = manager.getDBForest()->getForestPixelSize();
    // The extra cell takes a coordinate exactly on the far edge: a 1000 m map with 50 m pixels
    // needs index 20, hence 21 cells.
    forestWidth = int(land->getMapSizeXMetric() / forestPixel) + 1;
    for (int z = 0; z < forestWidth; ++z)
      for (int x = 0; x < forestWidth; ++x)
        forest.push_back(manager.getDBForest()->getGlobalForest(x * forestPixel, z * forestPixel));
    statics = manager.getDBBlocks();
    // Filled through the database's own cellIndex, while BM_PlainGridGather computes the index
    // itself as z + x * nz. The two must agree, or the reference sums other cells.
    cells.resize(std::size_t(statics->getCellsX()) * std::size_t(statics->getCellsZ()));
    for (int cx = 0; cx < statics->getCellsX(); ++cx)
      for (int cz = 0; cz < statics->getCellsZ(); ++cz)
        for (MissionObject* object : *statics->getCell(cx, cz))
          cells[std::size_t(statics->cellIndex(cx, cz))].push_back(object->getId());
  }

  // Takes the cell that contains the point, without interpolation: at 50 m per pixel, x = 120
  // falls in column 2. Positions off the map use the border cell.
  float forestAt(double x, double z) const
  {
    int xi = std::clamp(int(x / forestPixel), 0, forestWidth - 1), zi = std::clamp(int(z / forestPixel), 0, forestWidth - 1);
    return forest[std::size_t(zi) * std::size_t(forestWidth) + std::size_t(xi)];
  }

  // The reference: bilinear interpolation in a plain grid.
  float bilinear(double x, double z) const
  {
    double gx = std::clamp(x / pixel, 0.0, double(width - 1)), gz = std::clamp(z / pixel, 0.0, double(height - 1));
    // Stops one short of the last sample so that the neighbours at +1 and +width exist. On a grid
    // 5 wide, a point at 4.0 gets cell 3 with a fraction of 1, which yields the last sample
    // exactly.
    int xi = std::min(int(gx), width - 2), zi = std::min(int(gz), height - 2);
    float fx = float(gx - xi), fz = float(gz - zi);
    const float* row = &grid[std::size_t(zi) * std::size_t(width) + std::size_t(xi)];
    float top = row[0] + fx * (row[1] - row[0]);
    // Adding width to the index moves one row on in z.
    float bottom = row[width] + fx * (row[width + 1] - row[width]);
    return top + fz * (bottom - top);
  }

  // Owns the databases that the land and statics pointers refer to, so those are valid as long as
  // this object.
  MissionManager manager;
  DBLandscape* land = nullptr;
  int width = 0, height = 0;
  double pixel = 1;
  std::vector<float> grid;
  std::vector<std::pair<double, double>> points;
  double forestPixel = 50;
  int forestWidth = 0;
  std::vector<float> forest;
  CDBStatics* statics = nullptr;
  std::vector<std::vector<int>> cells;
};

// Built on the first call. The language makes other threads wait until the construction is
// finished, and each benchmark calls this before its timed loop, so loading is not measured.
SValley& valley()
{
  static SValley instance;
  return instance;
}

void BM_LandscapeHeight(benchmark::State& state)
{
  SValley& v = valley();
  // Spreads the threads over the points: four threads start at 0, 997, 1994 and 2991 and so do not
  // ask for the same point in step.
  std::size_t i = std::size_t(state.thread_index()) * 997;
  float plane[4];
  for (auto _ : state)
  {
    const auto& p = v.points[i++ % kPoints];
    benchmark::DoNotOptimize(v.land->getHeight(p.first, p.second, plane, 6));
    // The plane is an output as well, so its contents are kept alive along with the returned
    // height.
    benchmark::DoNotOptimize(plane);
  }
  state.SetItemsProcessed(state.iterations());
}

// Walks the same points in the same order as BM_LandscapeHeight, so the two differ only in the
// lookup.
void BM_PlainGridBilinear(benchmark::State& state)
{
  SValley& v = valley();
  std::size_t i = std::size_t(state.thread_index()) * 997;
  for (auto _ : state)
  {
    const auto& p = v.points[i++ % kPoints];
    benchmark::DoNotOptimize(v.bilinear(p.first, p.second));
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_ForestDensity(benchmark::State& state)
{
  SValley& v = valley();
  // Fetched once before the loop, which leaves only the density query in the timing.
  CDBForest* forest = v.manager.getDBForest();
  std::size_t i = std::size_t(state.thread_index()) * 997;
  for (auto _ : state)
  {
    const auto& p = v.points[i++ % kPoints];
    benchmark::DoNotOptimize(forest->getGlobalForest(p.first, p.second));
  }
  state.SetItemsProcessed(state.iterations());
}

// The reference for BM_ForestDensity, with the same points and thread offsets.
void BM_PlainGridForest(benchmark::State& state)
{
  SValley& v = valley();
  std::size_t i = std::size_t(state.thread_index()) * 997;
  for (auto _ : state)
  {
    const auto& p = v.points[i++ % kPoints];
    benchmark::DoNotOptimize(v.forestAt(p.first, p.second));
  }
  state.SetItemsProcessed(state.iterations());
}

// Sums the ids of the objects in the nine cells around each point; the sum gives the compiler a
// result it must produce.
void BM_StaticsGather(benchmark::State& state)
{
  SValley& v = valley();
  const CDBStatics& statics = *v.statics;
  std::size_t i = std::size_t(state.thread_index()) * 997;
  for (auto _ : state)
  {
    const auto& p = v.points[i++ % kPoints];
    int sum = 0, cx = 0, cz = 0;
    // Taken anew for each gather, so the cost of locking is part of the figure. The lock is
    // shared, which lets several threads read together, and it is held until the sum is complete.
    std::shared_lock lock(statics.getMX());
    statics.getCellXZ(p.first, p.second, cx, cz);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz)
        if (const auto* cell = statics.getCell(cx + dx, cz + dz))
          for (MissionObject* object : *cell)
            sum += object->getId();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}

// Needs no lock, because the copied cells do not change after construction.
void BM_PlainGridGather(benchmark::State& state)
{
  SValley& v = valley();
  const CDBStatics& statics = *v.statics;
  int nx = statics.getCellsX(), nz = statics.getCellsZ();
  double size = statics.getCellSize();
  std::size_t i = std::size_t(state.thread_index()) * 997;
  for (auto _ : state)
  {
    const auto& p = v.points[i++ % kPoints];
    // Truncation is enough to find the cell since the points are never negative. Neighbours beyond
    // the border are skipped in the loop below.
    int sum = 0, cx = int(p.first / size), cz = int(p.second / size);
    for (int x = cx - 1; x <= cx + 1; ++x)
      for (int z = cz - 1; z <= cz + 1; ++z)
        if (x >= 0 && z >= 0 && x < nx && z < nz)
          for (int id : v.cells[std::size_t(z + x * nz)])
            sum += id;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
} // namespace

// Real time makes the rates count elapsed time instead of processor time, so the runs with one and
// four threads show how far each lookup scales. Each database query is followed by its reference.
BENCHMARK(BM_LandscapeHeight)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_PlainGridBilinear)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_ForestDensity)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_PlainGridForest)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_StaticsGather)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_PlainGridGather)->Threads(1)->Threads(4)->UseRealTime();
