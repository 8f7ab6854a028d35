#pragma once
// The test clients' road into a server: the server's mission (the example cooperative one unless
// named; under the dogfight rules or not) loaded in network mode 2, the client's network role, the
// connection to address ("host:port") and the start.
#include "simulation/SimulationThread.h"

#include <cstdio>
#include <cstring>
#include <string>

inline bool connectClientWorld(SimulationSystem::CSimulationThread& world, const std::string& address,
                               const std::string& mission = "Multiplayer/Cooperative/example.mission",
                               bool dogfight = false)
{
  using namespace SimulationSystem;
  SMissionRecord record{};
  std::snprintf(record.m_sMissionPath, sizeof(record.m_sMissionPath), "%s", mission.c_str());
  record.m_uDogfight = dogfight ? 1 : 0;
  std::strcpy(record.m_sTrackPath, "track.trk");
  record.m_iMode = 1;
  record.m_iNetMode = SNM_CLIENT;
  record.m_iTrackSizeLimit = 500;
  if (!world.requestLoadMission(&record) || !world.requestClientInit())
    return false;
  SConnectRecord connect{};
  std::snprintf(connect.m_sServerAddress, sizeof(connect.m_sServerAddress), "%s", address.c_str());
  if (!world.requestConnect(&connect))
    return false;
  world.requestStartMission();
  return true;
}
