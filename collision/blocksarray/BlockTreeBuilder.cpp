// The blocks array's tree builder: a thread of its own builds each new model's sphere tree
// bottom-up by merging the two closest centres, a few merges per model and pass.
#include "collision/blocksarray/BlocksArray.h"

#include "platform/WinTime.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace SimulationSystem
{
namespace
{
float centreDistance(const float a[3], const float b[3])
{
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

CBlocksArray::SSphere sphereOf(const CBlocksArray::STreeNode& node)
{
  return {node.m_Centre[0], node.m_Centre[1], node.m_Centre[2], node.m_fRadius};
}
} // namespace

CBlocksArray::SSphere CBlocksArray::mergeSpheres(const SSphere& left, const SSphere& right)
{
  const bool leftBigger = left.r >= right.r;
  const SSphere& big = leftBigger ? left : right;
  const SSphere& small = leftBigger ? right : left;
  const float dx = left.x - right.x, dy = left.y - right.y, dz = left.z - right.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // If one sphere already holds the other, the bigger one is the answer. This also catches equal
  // centres, where d is 0, so the divisions below never divide by zero.
  if (d + small.r <= big.r)
    return big;
  const float ux = dx / d, uy = dy / d, uz = dz / d;
  // Takes the far point of each sphere on the line through both centres; the result spans the two.
  // Radius 1 at x = 0 and radius 3 at x = 10 give the ends -1 and 13, so centre 6 and radius 7.
  const float lx = left.x + ux * left.r, ly = left.y + uy * left.r, lz = left.z + uz * left.r;
  const float rx = right.x - ux * right.r, ry = right.y - uy * right.r, rz = right.z - uz * right.r;
  const float ex = lx - rx, ey = ly - ry, ez = lz - rz;
  return {(lx + rx) * 0.5f, (ly + ry) * 0.5f, (lz + rz) * 0.5f, std::sqrt(ex * ex + ey * ey + ez * ez) * 0.5f};
}

// The thread may enter run() before the constructor ends, so the members it uses must be declared
// ahead of m_Thread.
CBlocksArray::CTreeBuilder::CTreeBuilder() : m_Thread([this] { run(); }) {}

CBlocksArray::CTreeBuilder::~CTreeBuilder()
{
  stop();
}

void CBlocksArray::CTreeBuilder::addJob(SModelRecord* model)
{
  {
    std::lock_guard lock(m_Mutex);
    // The first m_iActive entries are live jobs and any behind them are finished ones kept for
    // reuse. A new entry is needed only when no spare is left.
    if (m_iActive == int(m_Jobs.size()))
      m_Jobs.push_back(std::make_unique<SJob>());
    SJob& job = *m_Jobs[std::size_t(m_iActive++)];
    job.m_List.clear();
    for (int i = 0; i < model->m_Nodes.size(); ++i)
      job.m_List.push_back(std::int16_t(i));
    // Only the pointer is kept, so the model must outlive its job.
    job.m_pModel = model;
  }
  m_Wake.notify_one();
}

void CBlocksArray::CTreeBuilder::stop()
{
  {
    std::lock_guard lock(m_Mutex);
    // Setting the flag under the mutex keeps the builder from missing the wake-up between testing
    // its condition and going to sleep.
    m_bStop.store(1, std::memory_order_release);
  }
  m_Wake.notify_all();
  if (m_Thread.joinable())
    m_Thread.join();
}

int CBlocksArray::CTreeBuilder::getActiveCount()
{
  std::lock_guard lock(m_Mutex);
  return m_iActive;
}

void CBlocksArray::CTreeBuilder::run()
{
  // Each builder by its own number: a world holds several arrays.
  static std::atomic<unsigned> s_uBuilders{0};
  SetCurrentThreadName(("BlockTrees " + std::to_string(++s_uBuilders)).c_str());
  for (;;)
  {
    int active = 0;
    {
      // Without jobs the thread sleeps: an idle server costs no processor time.
      std::unique_lock lock(m_Mutex);
      m_Wake.wait(lock, [this] { return m_bStop.load(std::memory_order_acquire) || m_iActive > 0; });
      if (m_bStop.load(std::memory_order_acquire))
        return;
      // Jobs added during a pass land behind this count and wait for the next pass.
      active = m_iActive;
    }
    for (int i = 0; i < active;)
    {
      SJob* job = nullptr;
      {
        std::lock_guard lock(m_Mutex);
        // The job stays valid after the lock is released: a growing vector moves only the owning
        // pointers, and only this thread retires jobs. Merging can thus run without blocking
        // addJob.
        job = m_Jobs[std::size_t(i)].get();
      }
      if (mergeStep(*job))
      {
        ++i;
        continue;
      }
      std::lock_guard lock(m_Mutex);
      // The finished job moves behind the live ones: A, B, C with B done becomes A, C, B with two
      // active. The index stays put because C now stands in B's place.
      std::unique_ptr<SJob> done = std::move(m_Jobs[std::size_t(i)]);
      m_Jobs.erase(m_Jobs.begin() + i);
      m_Jobs.push_back(std::move(done));
      --m_iActive;
      --active;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool CBlocksArray::CTreeBuilder::mergeStep(SJob& job)
{
  SModelRecord& model = *job.m_pModel;
  CQuickVector<std::int16_t, 16>& list = job.m_List;
  for (int merges = 0;; ++merges)
  {
    // One entry left means that the tree is complete: 4 leaves end as 7 nodes with the root last.
    // A model with fewer than two nodes is ready at once.
    if (list.size() < 2)
    {
      // Every node is written before the simulation thread may read one.
      model.m_TreeReady.store(1, std::memory_order_release);
      return false;
    }
    if (merges == MERGES_PER_PASS)
      return true;
    int bestA = 0, bestB = 1;
    // Every pair is compared for each merge, 4950 distances for 100 entries, which is why a pass
    // limits its merges. On a tie the first pair found wins.
    float best = 1.0e10f;
    for (int a = 0; a < list.size(); ++a)
      for (int b = a + 1; b < list.size(); ++b)
      {
        const float d = centreDistance(model.m_Nodes[list[a]].m_Centre, model.m_Nodes[list[b]].m_Centre);
        if (d < best)
          best = d, bestA = a, bestB = b;
      }
    const std::int16_t left = list[bestA], right = list[bestB];
    const SSphere merged = mergeSpheres(sphereOf(model.m_Nodes[left]), sphereOf(model.m_Nodes[right]));
    model.m_Nodes.push_back({{merged.x, merged.y, merged.z}, merged.r, -1, left, right});
    // bestA is always below bestB, so the removal does not disturb it. Merging entries 0 and 2 of
    // {0, 1, 2} adds node 3 and leaves {3, 1}.
    list.removeAt(bestB);
    list[bestA] = std::int16_t(model.m_Nodes.size() - 1);
  }
}

} // namespace SimulationSystem
