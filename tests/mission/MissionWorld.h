#pragma once
// A world that loads the repository's data tree under a hand-set clock, with the mission class
// registered as the program registers it; the mission tests drive it command by command.
#include "tests/simulation/frame/FrameWorld.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "mission/GameMission.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "platform/MessageBox.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

inline void registerMissionClasses(SimulationSystem::CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new SimulationSystem::CNetCreator<SimulationSystem::CGameMission>);
}

class CMissionWorld : public CFrameWorld
{
public:
  // Command 1 with a block of size bytes; the result word.
  int load(const void* record, int size)
  {
    writeCommand(SimulationSystem::SCMD_LOAD_MISSION, record, size);
    processState();
    return getResult();
  }
  void close()
  {
    writeCommand(SimulationSystem::SCMD_CLOSE_MISSION, nullptr, 0);
    processState();
  }
};

inline SimulationSystem::SMissionRecord makeRecord(const char* path, std::int32_t netMode, bool dogfight = false)
{
  SimulationSystem::SMissionRecord record{};
  std::strncpy(record.m_sMissionPath, path, sizeof(record.m_sMissionPath) - 1);
  std::strcpy(record.m_sTrackPath, "track.trk");
  record.m_iMode = 1;
  record.m_iNetMode = netMode;
  record.m_uDogfight = dogfight ? 1 : 0;
  record.m_iTrackSizeLimit = 500;
  return record;
}

// Runs in the repository's data folder, as the controller does, as net index 0 (the host).
class CDataFolderScope
{
public:
  CDataFolderScope()
  {
    m_Old = std::filesystem::current_path();
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    std::filesystem::current_path(std::filesystem::path(source ? source : ".") / "data");
    CCFGPool::inst()->free();
    setMessageBoxQuiet(true);
    m_iOldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(0);
    SimulationSystem::CGameObjectFactory::setClassTable(&registerMissionClasses);
  }
  ~CDataFolderScope()
  {
    SimulationSystem::CGameObjectFactory::setClassTable(nullptr);
    CGNetIndex::sm_p->set(m_iOldIndex);
    CCFGPool::inst()->free();
    std::filesystem::current_path(m_Old);
  }

private:
  std::filesystem::path m_Old;
  short m_iOldIndex = -1;
};

constexpr const char* COOP_MISSION = "Multiplayer/Cooperative/example.mission";
