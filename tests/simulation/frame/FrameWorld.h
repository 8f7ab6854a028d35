#pragma once
// A world driven pass by pass on the test's own thread under a hand-set clock, shared by the
// frame tests.
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <OpenThreads/ScopedLock>

#include <cstdint>
#include <vector>

// A frame clock that moves only when the test moves it.
class CManualClock : public SimulationSystem::IFrameClock
{
public:
  explicit CManualClock(std::uint64_t startMs) : m_uMs(startMs) {}

  std::uint64_t nowMs() const override { return m_uMs; }
  void advance(std::uint64_t ms) { m_uMs += ms; }

  std::uint64_t m_uMs;
};

class CFrameWorld : public TestSupport::TLoadedWorld<SimulationSystem::CSimulationThread>
{
public:
  CFrameWorld() : TLoadedWorld(nullptr, false, true) {}

  using CSimulationThread::editMissionRecord;

  // Starts running at the real-time step under clock.
  void begin(CManualClock& clock)
  {
    setFrameClock(&clock);
    setTimeStep(SimulationSystem::FRAME_STEP, true);
    // As the controller does: a load (which starts the frame statistics), then the start; a
    // mission the test loaded stays.
    if (!isLoaded())
      command(SimulationSystem::SCMD_LOAD_MISSION);
    writeCommand(SimulationSystem::SCMD_START, nullptr, 0);
    processState();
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
  }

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
};

inline void freeAll(std::vector<SStructMessage>& messages)
{
  for (SStructMessage& message : messages)
    message.freeData();
}
