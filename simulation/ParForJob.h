#pragma once
// Worker pool for the bodies of a frame: each item goes to the worker with the fewest queued,
// the workers run their slices, and join() spins until all are idle (batches are short).
#include "platform/WinTime.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SimulationSystem
{
// Processor helpers of the pool; there is no hard affinity on Linux.
int getProcessorCount();
// Processor numbers handed out in turn, wrapping at the processor count.
int getNextProcessorNum();
// Reports an exception that escaped a job through the error reporter and goes on.
void reportJobException(const std::exception* error);
} // namespace SimulationSystem

template <class T>
class CParForJob
{
public:
  using Job = void (*)(T* item);
  using UserJob = void (*)(T* item, void* userData);

  enum
  {
    PFJ_FREE = 0,
    PFJ_IDLE = 1,
    PFJ_RUN = 2,
    PFJ_EXIT = 3,
  };

  struct SThreadDesc
  {
    int m_iNumber = 0; // 1 for the first worker: its thread's name
    int m_iProcessor = -1;
    std::vector<T> m_Items;
    // Read by the dispatcher without the lock.
    std::atomic<int> m_iCount{0};
    std::unique_ptr<std::thread> m_pThread;
    Job m_pJob = nullptr;
    UserJob m_pUserJob = nullptr;
    void* m_pUserData = nullptr;
    void* m_pBuffer = nullptr;
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    std::atomic<int> m_iState{PFJ_FREE};
  };

  CParForJob() = default;
  CParForJob(const CParForJob&) = delete;
  CParForJob& operator=(const CParForJob&) = delete;
  ~CParForJob() { destroyWorkers(); }

  // Starts min(wanted, max(1, processors)) workers; processorCount -1 asks the system.
  int createWorkers(Job job, UserJob userJob, void* userData, void* buffer, int wanted,
                    int processorCount = -1)
  {
    if (processorCount < 0)
      processorCount = SimulationSystem::getProcessorCount();
    int available = processorCount > 1 ? processorCount : 1;
    int count = wanted < available ? wanted : available;
    for (int i = 0; i < count; ++i)
      addWorker(job, userJob, userData, buffer);
    return int(m_Workers.size());
  }

  // Hands out one batch; an empty one leaves the batch in flight alone.
  void dispatch(const T* items, int count)
  {
    if (count <= 0 || m_Workers.empty())
      return;
    join();
    for (int i = 0; i < count; ++i)
    {
      SThreadDesc* target = m_Workers[0].get();
      int least = target->m_iCount.load(std::memory_order_relaxed);
      for (std::size_t w = 1; w < m_Workers.size(); ++w)
      {
        int queued = m_Workers[w]->m_iCount.load(std::memory_order_relaxed);
        if (queued < least)
        {
          least = queued;
          target = m_Workers[w].get();
        }
      }
      target->m_Items.push_back(items[i]);
      target->m_iCount.store(least + 1, std::memory_order_relaxed);
    }
    for (auto& worker : m_Workers)
      wake(*worker);
    m_bBusy = true;
  }

  // Waits for the batch in flight; false when there was none.
  bool join()
  {
    if (!m_bBusy)
      return false;
    for (auto& worker : m_Workers)
    {
      if (!worker->m_pThread)
      {
        if (worker->m_iState.load(std::memory_order_acquire) == PFJ_RUN)
          runSlice(*worker);
      }
      else
        waitIdle(*worker);
      worker->m_iState.exchange(PFJ_FREE, std::memory_order_acq_rel);
    }
    m_bBusy = false;
    return true;
  }

  void destroyWorkers()
  {
    join();
    for (auto& worker : m_Workers)
    {
      if (!worker->m_pThread)
        continue;
      {
        std::lock_guard<std::mutex> lock(worker->m_Lock);
        worker->m_iState.exchange(PFJ_EXIT, std::memory_order_acq_rel);
        worker->m_Wake.notify_one();
      }
      worker->m_pThread->join();
      worker->m_pThread.reset();
    }
    m_Workers.clear();
  }

  int getWorkerCount() const { return int(m_Workers.size()); }
  bool isBusy() const { return m_bBusy; }
  // Queued items of a worker; meaningful between dispatch and join only to the dispatcher.
  int getQueuedCount(int worker) const { return m_Workers[worker]->m_iCount.load(std::memory_order_relaxed); }
  const SThreadDesc& getWorker(int worker) const { return *m_Workers[worker]; }

private:
  void addWorker(Job job, UserJob userJob, void* userData, void* buffer)
  {
    auto desc = std::make_unique<SThreadDesc>();
    desc->m_iNumber = int(m_Workers.size()) + 1;
    desc->m_iProcessor = SimulationSystem::getNextProcessorNum();
    desc->m_pJob = job;
    desc->m_pUserJob = userJob;
    desc->m_pUserData = userData;
    desc->m_pBuffer = buffer;
    SThreadDesc* raw = desc.get();
    m_Workers.push_back(std::move(desc));
    try
    {
      raw->m_pThread = std::make_unique<std::thread>([raw] { workerLoop(*raw); });
    }
    catch (const std::exception&)
    {
      // Without a thread the joining thread runs this worker's slice itself.
      raw->m_pThread.reset();
    }
  }

  // A short spin catches short slices; then the joining thread sleeps, so that it does not take
  // a core from the workers while they finish.
  static void waitIdle(SThreadDesc& worker)
  {
    for (int spin = 0; spin < 64; ++spin)
    {
      if (worker.m_iState.load(std::memory_order_acquire) <= PFJ_IDLE)
        return;
      SwitchToThread();
    }
    std::unique_lock<std::mutex> lock(worker.m_Lock);
    worker.m_Done.wait(lock, [&] { return worker.m_iState.load(std::memory_order_acquire) <= PFJ_IDLE; });
  }

  static void wake(SThreadDesc& worker)
  {
    if (worker.m_Items.empty())
    {
      worker.m_iState.exchange(PFJ_IDLE, std::memory_order_acq_rel);
      return;
    }
    std::lock_guard<std::mutex> lock(worker.m_Lock);
    worker.m_iState.exchange(PFJ_RUN, std::memory_order_acq_rel);
    if (worker.m_pThread)
      worker.m_Wake.notify_one();
  }

  static void workerLoop(SThreadDesc& worker)
  {
    // Each worker by its own name, so that a thread list tells them apart.
    SetCurrentThreadName(("Physics " + std::to_string(worker.m_iNumber)).c_str());
    if (worker.m_iProcessor != -1)
      SetThreadIdealProcessor(nullptr, DWORD(worker.m_iProcessor));
    for (;;)
    {
      // A frame hands out several lists back to back: look for the next one a little before
      // sleeping, so that each list does not pay a full wake-up.
      for (int spin = 0; spin < 128 && worker.m_iState.load(std::memory_order_acquire) < PFJ_RUN; ++spin)
        SwitchToThread();
      std::unique_lock<std::mutex> lock(worker.m_Lock);
      worker.m_Wake.wait(lock, [&] { return worker.m_iState.load(std::memory_order_acquire) >= PFJ_RUN; });
      if (worker.m_iState.load(std::memory_order_acquire) == PFJ_EXIT)
        return;
      runSlice(worker);
      worker.m_Done.notify_all();
    }
  }

  static void runSlice(SThreadDesc& worker)
  {
    for (T& item : worker.m_Items)
    {
      try
      {
        if (worker.m_pJob)
          worker.m_pJob(&item);
        else if (worker.m_pUserJob)
          worker.m_pUserJob(&item, worker.m_pUserData);
      }
      catch (const std::exception& error)
      {
        SimulationSystem::reportJobException(&error);
      }
      catch (...)
      {
        SimulationSystem::reportJobException(nullptr);
      }
    }
    worker.m_Items.clear();
    worker.m_iCount.store(0, std::memory_order_relaxed);
    worker.m_iState.exchange(PFJ_IDLE, std::memory_order_acq_rel);
  }

  std::vector<std::unique_ptr<SThreadDesc>> m_Workers;
  bool m_bBusy = false;
};
