#include "base/Thread.h"

#include "platform/WinTime.h"

CThread::~CThread()
{
  finishLoop();
}

int CThread::finishLoop()
{
  m_bStop.store(true, std::memory_order_release);
  onStopRequested();
  while (m_bRunning.load(std::memory_order_acquire))
    Sleep(10);
  if (!m_bJoinable)
    return 0;
  m_bJoinable = false;
  return join();
}

bool CThread::startRun()
{
  finishLoop();
  m_bStop.store(false, std::memory_order_release);
  // Set before the OS thread exists so that a stop issued right away waits for the loop.
  m_bRunning.store(true, std::memory_order_release);
  // The thread library answers its error code, not -1, when the thread cannot be made.
  if (start() != 0)
  {
    m_bRunning.store(false, std::memory_order_release);
    return false;
  }
  m_bJoinable = true;
  return true;
}

int CThread::stopRun()
{
  return finishLoop();
}

void CThread::run()
{
  m_bRunning.store(true, std::memory_order_release);
  if (m_pName)
    SetCurrentThreadName(m_pName);
  onBeginRun();
  while (!m_bStop.load(std::memory_order_acquire))
  {
    if (m_bRunning.load(std::memory_order_relaxed))
      update();
    SwitchToThread();
  }
  onEndRun();
  m_bRunning.store(false, std::memory_order_release);
}

void setThreadName(unsigned, const char* name)
{
  SetCurrentThreadName(name);
}
