// One repaint of the timing graph at the window's size with its PNG write, beside zlib's
// compression of the same raw bitmap at the same level.
#include "app/window/GraphWnd.h"
#include "app/window/KalvexDlg.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <vector>

namespace
{
// A graph full of varied samples, as a loaded server shows it.
struct SGraph
{
  CGraphWnd m_Graph;
  std::filesystem::path m_File;
  std::mt19937 m_Random{7};

  SGraph()
  {
    m_File = std::filesystem::temp_directory_path() / ("kalvex_graph_bench_" + std::to_string(getpid()) + ".png");
    m_Graph.setSurfaceFile(m_File.string());
    m_Graph.createEx(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE, CRect{0, 0, GRAPH_WIDTH, GRAPH_HEIGHT}, nullptr, 0);
    for (int i = 0; i < 500; ++i)
      addSample();
  }
  ~SGraph() { std::filesystem::remove(m_File); }
  void addSample()
  {
    int shortest = int(m_Random() % 15);
    int longest = shortest + int(m_Random() % 30);
    m_Graph.addSample(int(m_Random() % 25), shortest, longest);
  }
};

void BM_GraphRepaintWithPng(benchmark::State& state)
{
  SGraph graph;
  for (auto _ : state)
  {
    graph.addSample();
    graph.m_Graph.updateWindow();
  }
  if (!graph.m_Graph.getSurfaceError().empty())
    state.SkipWithError(graph.m_Graph.getSurfaceError().c_str());
}
BENCHMARK(BM_GraphRepaintWithPng)->Unit(benchmark::kMicrosecond);

void BM_GraphDrawOnly(benchmark::State& state)
{
  SGraph graph;
  CDC target;
  CBitmap bitmap;
  bitmap.create(GRAPH_WIDTH, GRAPH_HEIGHT);
  target.selectObject(&bitmap);
  for (auto _ : state)
  {
    graph.addSample();
    graph.m_Graph.draw(target);
    benchmark::DoNotOptimize(bitmap.bits());
  }
}
BENCHMARK(BM_GraphDrawOnly)->Unit(benchmark::kMicrosecond);

// The reference: zlib alone on the painted bitmap's bytes, at the PNG writer's level.
void BM_ZlibCompressSameBitmap(benchmark::State& state)
{
  SGraph graph;
  graph.m_Graph.updateWindow();
  const CBitmap& surface = graph.m_Graph.surface();
  uLong size = uLong(surface.width()) * uLong(surface.height()) * 3;
  std::vector<Bytef> packed(compressBound(size));
  for (auto _ : state)
  {
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, surface.bits(), size, Z_BEST_SPEED);
    benchmark::DoNotOptimize(packedSize);
  }
}
BENCHMARK(BM_ZlibCompressSameBitmap)->Unit(benchmark::kMicrosecond);
} // namespace

