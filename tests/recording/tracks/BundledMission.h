/*
 * Starts a world for each test, loads the bundled mission into it and tears everything down again.
 * A test calls loadAndStart to record or play back, then press to toggle recording through the
 * signal, and waits on the world's state with waitFor, since the world advances on its own thread.
 * The mission must be closed before the client is uninitialised and the thread ended.
 */
#pragma once
// The bundled cooperative mission in a started world, recorded with the "Record" key (SIGUSR1).
#include "TrackWorld.h"

#include "interfaces/input/RecordKey.h"
#include "recording/tracks/RecorderFactory.h"
#include "tests/interfaces/common/TempDir.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

namespace TrackTest
{
template <class Condition>
bool waitFor(Condition condition)
{
  // Up to 5000 sleeps of at least 1 ms give the condition five seconds or more. It is evaluated
  // again after the loop, so it must bear repeated calls.
  for (int i = 0; i < 5000 && !condition(); ++i)
    Sleep(1);
  return condition();
}

class CBundledMission : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(inputinterface::installRecordSignal());
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    m_World.requestCommand(SimulationSystem::SCMD_CLIENT_INIT, nullptr, 0);
  }
  void TearDown() override
  {
    m_World.requestCommand(SimulationSystem::SCMD_CLOSE_MISSION, nullptr, 0);
    m_World.requestCommand(SimulationSystem::SCMD_CLIENT_UNINIT, nullptr, 0);
    m_World.terminate();
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    CAsyncMessageQueue::freeMessages(all);
  }
  // Loads the mission in a mode (1 records, 2 plays the track back) and starts it; whether it runs.
  bool loadAndStart(std::int32_t mode = 1, std::int32_t netMode = SimulationSystem::SNM_SERVER,
                    const char* track = "track.trk")
  {
    // The zeroed record keeps the path terminated, as strncpy copies at most size minus one.
    SimulationSystem::SMissionRecord record{};
    std::strcpy(record.m_sMissionPath, "Multiplayer/Cooperative/example.mission");
    std::strncpy(record.m_sTrackPath, m_Dir.file(track).c_str(), sizeof(record.m_sTrackPath) - 1);
    record.m_iMode = mode;
    record.m_iNetMode = netMode;
    record.m_iTrackSizeLimit = 500;
    if (m_World.requestCommand(SimulationSystem::SCMD_LOAD_MISSION, &record, sizeof(record)) != 1)
      return false;
    m_World.requestStartMission();
    return m_World.getCommand() == SimulationSystem::SCMD_RUNNING;
  }
  // SIGUSR1, then the world track in the state wanted.
  bool press(bool recording)
  {
    std::raise(SIGUSR1);
    return waitFor([&] { return m_World.getTrackRecorder()->isOpen() == recording; });
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(m_Dir.file(name)); }

  CDataFolderScope m_Folder;
  CTempDir m_Dir;
  CTrackTestWorld m_World;
};
} // namespace TrackTest
