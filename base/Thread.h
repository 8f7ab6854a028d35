#pragma once
// Long-lived thread: calls update() in a loop until told to stop.
#include <OpenThreads/Thread>

#include <atomic>

class CThread : public OpenThreads::Thread
{
public:
  // name: what `top -H` and a debugger show for the thread (Linux keeps 15 characters).
  explicit CThread(const char* name = nullptr) : m_pName(name) {}
  // Derived classes must stop the loop in their own destructor: by the time this one runs,
  // their update() can no longer be called safely.
  ~CThread() override;

  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Restarts the loop if it runs; false when the OS thread could not start.
  bool startRun();
  // Stops the loop and joins the OS thread; never cancels a running thread.
  int stopRun();

  bool isLoopRunning() const { return m_bRunning.load(std::memory_order_acquire); }
  bool isStopRequested() const { return m_bStop.load(std::memory_order_acquire); }

  void run() override;
  void cancelCleanup() override {}

protected:
  virtual bool update() = 0;
  virtual bool onBeginRun() { return false; }
  virtual bool onEndRun() { return false; }
  // After the stop request and before the wait for the loop: a loop that blocks ends its wait.
  virtual void onStopRequested() {}

private:
  int finishLoop();

  const char* m_pName;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bStop{true};
  // An OS thread was started and not joined yet (OpenThreads forgets it once the body returns).
  bool m_bJoinable = false;
};

// Names the calling thread for debuggers and `top` (Linux keeps 15 characters).
void setThreadName(unsigned threadId, const char* name);
