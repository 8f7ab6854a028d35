#pragma once
// A world driven pass by pass on the test's own thread on the world's own monotonic clock, shared
// by the frame tests.
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <OpenThreads/ScopedLock>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

class CFrameWorld : public TestSupport::TLoadedWorld<SimulationSystem::CSimulationThread>
{
public:
  CFrameWorld() : TLoadedWorld(nullptr, false, true) {}

  using CSimulationThread::editMissionRecord;

  // Starts running at the real-time step.
  void begin()
  {
    setTimeStep(SimulationSystem::FRAME_STEP, true);
    // As the controller does: a load (which starts the frame statistics), then the start; a
    // mission the test loaded stays.
    if (!isLoaded())
      command(SimulationSystem::SCMD_LOAD_MISSION);
    command(SimulationSystem::SCMD_START);
  }
  // The standing world as one of that net mode: an empty mission loaded in it (one the test
  // loaded closed first) and started again, as the controller starts a server.
  void restartAs(std::int32_t netMode)
  {
    if (isLoaded())
      unloadMission();
    loadEmptyMission(netMode);
    command(SimulationSystem::SCMD_START);
  }
  void pass() { processState(); }
  // Command 3 again after a halt, or a new load, while the world stands.
  void command(std::int32_t word)
  {
    writeCommand(word, nullptr, 0);
    processState();
    if (word == SimulationSystem::SCMD_START)
      m_StartedAt = std::chrono::steady_clock::now();
  }

  // One pass once the next frame is due: at the real-time step exactly one frame (a frame slot
  // while paused), as the world's own thread runs it. A clock the world restarted later than the
  // fixture saw (a mission load) or a longer step costs more passes a millisecond apart.
  void passFrame()
  {
    const std::int32_t before = getFramesSinceStart();
    waitForFrame(before + 1);
    pass();
    const auto waiting = [&]
    { return getFramesSinceStart() == before && getCommand() == SimulationSystem::SCMD_RUNNING; };
    for (int i = 0; i < 5000 && waiting(); ++i)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      pass();
    }
  }
  void passFrames(int count)
  {
    for (int i = 0; i < count; ++i)
      passFrame();
  }
  // Sleeps until frame number frame since the start is due at the real-time step. The world's
  // start reads the clock before the fixture does and in whole milliseconds: a margin of two.
  void waitForFrame(std::int64_t frame)
  {
    std::this_thread::sleep_until(m_StartedAt + std::chrono::milliseconds(20 * frame + 2));
  }
  std::chrono::steady_clock::time_point startedAt() const { return m_StartedAt; }

  // An object the test owns enters and leaves the world through the registry, as a factory-made
  // one does (a mission thereby becomes the world's mission).
  void join(SimulationSystem::CGameObject* object)
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(getWorldMutex());
    addObject(object, true);
  }
  void leave(SimulationSystem::CGameObject* object)
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(getWorldMutex());
    unregisterObject(object);
  }

  // Takes the out-queue's records of one type; the others are freed.
  std::vector<SStructMessage> take(std::int32_t type)
  {
    SStructMessageList all;
    PeekOutMessages(all);
    std::vector<SStructMessage> wanted;
    for (SStructMessage& message : all)
    {
      if (message.m_iType == type)
        wanted.push_back(message);
      else
        message.freeData();
    }
    return wanted;
  }

private:
  std::chrono::steady_clock::time_point m_StartedAt = std::chrono::steady_clock::now();
};

inline void freeAll(std::vector<SStructMessage>& messages)
{
  for (SStructMessage& message : messages)
    message.freeData();
}
