// Landscape height queries of the bundled valley (mask 6 with the plane) against a bilinear
// lookup in a plain float grid of the same size, from one and four threads.
#include "interfaces/mission/MissionManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace MissionManagerSpace;

namespace
{
constexpr int kPoints = 4096;

struct SValley
{
  SValley()
  {
    if (!manager.openMission(KALVEX_DATA_DIR "/Multiplayer/Dogfight/example.mission"))
      std::abort();
    land = manager.getDBLandscape();
    width = land->getGridWidth();
    height = land->getGridHeight();
    pixel = land->getPixelSize();
    grid.resize(std::size_t(width) * std::size_t(height));
    for (int z = 0; z < height; ++z)
      for (int x = 0; x < width; ++x)
        grid[std::size_t(z) * std::size_t(width) + std::size_t(x)] = float(land->getHeight(x * pixel, z * pixel, nullptr, 0));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, land->getMapSizeXMetric());
    for (int i = 0; i < kPoints; ++i)
      points.push_back({coordinate(random), coordinate(random)});
  }

  // The reference: bilinear interpolation in a plain grid.
  float bilinear(double x, double z) const
  {
    double gx = std::clamp(x / pixel, 0.0, double(width - 1)), gz = std::clamp(z / pixel, 0.0, double(height - 1));
    int xi = std::min(int(gx), width - 2), zi = std::min(int(gz), height - 2);
    float fx = float(gx - xi), fz = float(gz - zi);
    const float* row = &grid[std::size_t(zi) * std::size_t(width) + std::size_t(xi)];
    float top = row[0] + fx * (row[1] - row[0]);
    float bottom = row[width] + fx * (row[width + 1] - row[width]);
    return top + fz * (bottom - top);
  }

  MissionManager manager;
  DBLandscape* land = nullptr;
  int width = 0, height = 0;
  double pixel = 1;
  std::vector<float> grid;
  std::vector<std::pair<double, double>> points;
};

SValley& valley()
{
  static SValley instance;
  return instance;
}

void BM_LandscapeHeight(benchmark::State& state)
{
  SValley& v = valley();
  std::size_t i = std::size_t(state.thread_index()) * 997;
  float plane[4];
  for (auto _ : state)
  {
    const auto& p = v.points[i++ % kPoints];
    benchmark::DoNotOptimize(v.land->getHeight(p.first, p.second, plane, 6));
    benchmark::DoNotOptimize(plane);
  }
  state.SetItemsProcessed(state.iterations());
}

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
} // namespace

BENCHMARK(BM_LandscapeHeight)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_PlainGridBilinear)->Threads(1)->Threads(4)->UseRealTime();
