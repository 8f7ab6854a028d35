// The tree builder under ThreadSanitizer: models handed over while the thread builds, trees read
// as soon as their ready flag shows, the builder stopped while jobs are pending. Exit status 0
// when every tree is whole; the sanitizer reports any race itself.
#include "collision/blocksarray/BlocksArray.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using SimulationSystem::CBlocksArray;

namespace
{
std::unique_ptr<CBlocksArray::SModelRecord> model(int parts, int seed)
{
  auto record = std::make_unique<CBlocksArray::SModelRecord>();
  for (int i = 0; i < parts; ++i)
    record->m_Nodes.push_back({{float((i * 7 + seed) % 23), float(i % 3), float(i)}, 0.5f, std::int16_t(i), -1, -1});
  return record;
}

// The root encloses every leaf.
bool whole(const CBlocksArray::SModelRecord& record, int parts)
{
  if (record.m_Nodes.size() != 2 * parts - 1)
    return false;
  const CBlocksArray::STreeNode& root = record.m_Nodes[record.m_Nodes.size() - 1];
  for (int i = 0; i < parts; ++i)
  {
    const CBlocksArray::STreeNode& leaf = record.m_Nodes[i];
    const float d = std::hypot(leaf.m_Centre[0] - root.m_Centre[0], leaf.m_Centre[1] - root.m_Centre[1],
                               leaf.m_Centre[2] - root.m_Centre[2]);
    if (d + leaf.m_fRadius > root.m_fRadius + 1e-3f)
      return false;
  }
  return true;
}
} // namespace

int main()
{
  int failures = 0;
  {
    CBlocksArray::CTreeBuilder builder;
    std::vector<std::unique_ptr<CBlocksArray::SModelRecord>> models;
    std::vector<int> parts;
    for (int m = 0; m < 12; ++m)
    {
      parts.push_back(5 + 9 * m);
      models.push_back(model(parts.back(), m));
      builder.addJob(models.back().get());
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    std::vector<bool> seen(models.size(), false);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (std::size_t done = 0; done < models.size() && std::chrono::steady_clock::now() < until;)
      for (std::size_t m = 0; m < models.size(); ++m)
        if (!seen[m] && models[m]->m_TreeReady.load(std::memory_order_acquire))
        {
          seen[m] = true;
          ++done;
          failures += whole(*models[m], parts[m]) ? 0 : 1;
        }
    for (bool s : seen)
      failures += s ? 0 : 1;
  }
  {
    // Stopped with work pending: the join comes before the records go.
    CBlocksArray::CTreeBuilder builder;
    auto big = model(400, 1);
    builder.addJob(big.get());
    builder.stop();
    builder.stop();
  }
  std::printf("%s\n", failures ? "FAILED" : "OK");
  return failures ? 1 : 0;
}
