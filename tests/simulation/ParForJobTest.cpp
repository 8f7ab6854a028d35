/*
 * Tests the pool that spreads a batch of items over worker threads: how many workers it makes,
 * which worker gets which item, and what a throwing item does to the rest. The jobs write their
 * results into the items themselves, and the tests read them after join, which waits for the
 * batch, so the items need no lock.
 */
#include "simulation/ParForJob.h"

#include "interfaces/core/Error.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct SItem
{
  int m_iIndex = 0;
  std::thread::id m_Thread;
  int m_iRuns = 0;
};

// The pool hands a job the address of the array element, so with SItem* as element type the job
// gets an SItem**.
void recordJob(SItem** item)
{
  (*item)->m_Thread = std::this_thread::get_id();
  ++(*item)->m_iRuns;
}

// The result points into the vector, which must outlive the batch and must not grow meanwhile.
std::vector<SItem*> pointersTo(std::vector<SItem>& items)
{
  std::vector<SItem*> pointers;
  for (SItem& item : items)
    pointers.push_back(&item);
  return pointers;
}

// Collects the reported texts and places for as long as it lives. The sink holds this object's
// address, so the destructor has to replace it with an empty one. The lock is needed because
// workers report from their own threads.
class CErrorCapture
{
public:
  CErrorCapture()
  {
    CGlobalError::ms_pErr->setSink([this](const std::string& place, const std::string& text) {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_Texts.push_back(text);
      m_Places.push_back(place);
    });
  }
  ~CErrorCapture() { CGlobalError::ms_pErr->setSink({}); }

  std::vector<std::string> texts()
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Texts;
  }
  std::vector<std::string> places()
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Places;
  }

private:
  std::mutex m_Lock;
  std::vector<std::string> m_Texts;
  std::vector<std::string> m_Places;
};

TEST(ParForJobTest, WorkerCountIsTheWantedCountBoundByProcessors)
{
  struct SCase
  {
    int m_iWanted;
    int m_iProcessors;
    int m_iWorkers;
  };
  // Wanted, processors, expected: the smaller of the first two but at least one, so 0 processors
  // still give one worker.
  for (const SCase& c : {SCase{16, 1, 1}, SCase{16, 0, 1}, SCase{16, 4, 4}, SCase{3, 8, 3}, SCase{16, 32, 16}})
  {
    CParForJob<SItem*> pool;
    EXPECT_EQ(pool.createWorkers(&recordJob, nullptr, nullptr, nullptr, c.m_iWanted, c.m_iProcessors), c.m_iWorkers);
    EXPECT_EQ(pool.getWorkerCount(), c.m_iWorkers);
  }
  // hardware_concurrency returns 0 when the count is unknown, which is taken as one core.
  unsigned cores = std::thread::hardware_concurrency();
  CParForJob<SItem*> pool;
  pool.createWorkers(&recordJob, nullptr, nullptr, nullptr, 16);
  EXPECT_EQ(pool.getWorkerCount(), int(std::min(16u, cores ? cores : 1u)));
}

TEST(ParForJobTest, ItemsGoToTheLeastQueuedWorkerTiesToTheLowest)
{
  CParForJob<SItem*> pool;
  ASSERT_EQ(pool.createWorkers(&recordJob, nullptr, nullptr, nullptr, 3, 3), 3);
  std::vector<std::thread::id> workers;
  // The thread ids are taken first, so that the id recorded in an item can be matched to a worker
  // index.
  for (int w = 0; w < 3; ++w)
    workers.push_back(pool.getWorker(w).m_pThread->get_id());

  std::vector<SItem> items(5);
  std::vector<SItem*> pointers = pointersTo(items);
  pool.dispatch(pointers.data(), 5);
  EXPECT_TRUE(pool.isBusy());
  EXPECT_TRUE(pool.join());
  EXPECT_FALSE(pool.isBusy());
  // Items 1 and 4 to the first worker, 2 and 5 to the second, 3 to the third.
  const int expected[5] = {0, 1, 2, 0, 1};
  for (int i = 0; i < 5; ++i)
  {
    EXPECT_EQ(items[i].m_iRuns, 1) << i;
    EXPECT_EQ(items[i].m_Thread, workers[expected[i]]) << i;
  }

  // A single item of the next batch goes to the first worker again.
  std::vector<SItem> one(1);
  std::vector<SItem*> onePointer = pointersTo(one);
  pool.dispatch(onePointer.data(), 1);
  pool.join();
  EXPECT_EQ(one[0].m_Thread, workers[0]);
}

TEST(ParForJobTest, JoinWithoutBatchAndEmptyDispatchDoNothing)
{
  CParForJob<SItem*> pool;
  pool.createWorkers(&recordJob, nullptr, nullptr, nullptr, 2, 2);
  // join answers whether there was a batch to wait for, so here it is false.
  EXPECT_FALSE(pool.join());
  pool.dispatch(nullptr, 0);
  EXPECT_FALSE(pool.isBusy());
  EXPECT_FALSE(pool.join());
}

TEST(ParForJobTest, UserJobGetsTheUserData)
{
  CParForJob<SItem*> pool;
  int marker = 0;
  auto job = [](SItem** item, void* user) { (*item)->m_iRuns = *static_cast<int*>(user); };
  pool.createWorkers(nullptr, job, &marker, nullptr, 2, 2);
  // Changed after the workers exist: a 9 in the items shows that the job reads through the pointer
  // when it runs.
  marker = 9;
  std::vector<SItem> items(4);
  std::vector<SItem*> pointers = pointersTo(items);
  pool.dispatch(pointers.data(), 4);
  pool.join();
  for (const SItem& item : items)
    EXPECT_EQ(item.m_iRuns, 9);
}

// Item 1 throws a standard exception and item 2 a plain int, so the two kinds of report can be
// told apart.
void throwingJob(SItem** item)
{
  if ((*item)->m_iIndex == 1)
    throw std::runtime_error("boom");
  if ((*item)->m_iIndex == 2)
    throw 42;
  ++(*item)->m_iRuns;
}

TEST(ParForJobTest, AThrowingItemIsReportedAndTheOthersRun)
{
  CErrorCapture capture;
  CParForJob<SItem*> pool;
  // One worker: the failing items share it with the others.
  pool.createWorkers(&throwingJob, nullptr, nullptr, nullptr, 1, 1);
  std::vector<SItem> items(4);
  for (int i = 0; i < 4; ++i)
    items[i].m_iIndex = i;
  std::vector<SItem*> pointers = pointersTo(items);
  pool.dispatch(pointers.data(), 4);
  pool.join();
  EXPECT_EQ(items[0].m_iRuns, 1);
  EXPECT_EQ(items[3].m_iRuns, 1);
  // With a single worker the reports come in item order, so the list can be compared as it is.
  EXPECT_EQ(capture.texts(),
            (std::vector<std::string>{"std::runtime_error exception: boom", "CParForJob Unknown exception"}));
  EXPECT_EQ(capture.places().at(0), "CParForJob::runSlice");
}

TEST(ParForJobTest, ManyBatchesRunEveryItemOnce)
{
  CParForJob<SItem*> pool;
  pool.createWorkers(&recordJob, nullptr, nullptr, nullptr, 4, 4);
  std::vector<SItem> items(37);
  std::vector<SItem*> pointers = pointersTo(items);
  // m_iRuns is a plain int, so batches that overlapped on an item could lose counts. An exact 200
  // needs each dispatch to wait for the batch before it.
  for (int batch = 0; batch < 200; ++batch)
  {
    pool.dispatch(pointers.data(), int(pointers.size()));
    if (batch % 3 == 0)
      pool.join(); // otherwise the next dispatch joins
  }
  pool.join();
  for (const SItem& item : items)
    ASSERT_EQ(item.m_iRuns, 200);
}
} // namespace
