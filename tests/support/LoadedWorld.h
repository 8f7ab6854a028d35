#pragma once
// A world of the test's type that loads and closes missions through commands 1 and 2, on the
// calling thread as its own thread does, or through the requests once it runs: the load builds
// the factory over the current folder's object tree and the test's class table, and takes the
// record's net mode.
#include "simulation/SimulationThread.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <filesystem>
#include <fstream>
#include <string>

namespace TestSupport
{
// A flat map at the base height with the two usual sides and nothing on it.
inline std::string flatMissionText(int baseHeight = 20)
{
  return "[Options]\n  Name = \"Flat\"\n  Type = 0\n  Date = 1942 8 15\n  Time = 12 0 0\n  Season = su\n"
         "  Country = 101 1\n  Country = 201 2\n[end]\n"
         "[Landscape]\n  Size = 4000 4000\n  PixelSize = 50\n  BaseHeight = " +
         std::to_string(baseHeight) + "\n  Slope = 0 0\n  StaticsCellSize = 500\n[end]\n";
}

// The flat mission written to path (the current folder's when empty); its path.
inline std::string writeFlatMission(int baseHeight = 20, const std::string& path = std::string())
{
  const std::string file = path.empty() ? "kalvex_flat.mission" : path;
  std::ofstream(file) << flatMissionText(baseHeight);
  return file;
}

template <class World>
class TLoadedWorld : public World
{
public:
  using World::World;

  // Command 1 with the record of a mission file in the net mode given; true once loaded.
  bool loadMission(const char* path, std::int32_t netMode = SimulationSystem::SNM_SINGLE, bool dogfight = false)
  {
    SimulationSystem::SMissionRecord record{};
    std::strncpy(record.m_sMissionPath, path, sizeof(record.m_sMissionPath) - 1);
    std::strcpy(record.m_sTrackPath, "track.trk");
    record.m_iMode = 1;
    record.m_iNetMode = netMode;
    record.m_uDogfight = dogfight ? 1 : 0;
    record.m_iTrackSizeLimit = 500;
    if (this->isRunning())
      m_bLoaded = this->requestLoadMission(&record);
    else
    {
      this->writeCommand(SimulationSystem::SCMD_LOAD_MISSION, &record, int(sizeof(record)));
      this->processState();
      m_bLoaded = this->getResult() == 1;
    }
    return m_bLoaded;
  }
  // The flat mission, written into the current folder (or to path) first.
  bool loadFlatMission(std::int32_t netMode = SimulationSystem::SNM_SINGLE, int baseHeight = 20,
                       const std::string& path = std::string())
  {
    return loadMission(writeFlatMission(baseHeight, path), netMode);
  }
  bool loadMission(const std::string& path, std::int32_t netMode = SimulationSystem::SNM_SINGLE)
  {
    return loadMission(path.c_str(), netMode);
  }
  // The flat mission, written to a temporary file, in the net mode; none of the objects the load
  // made of the current folder's catalogue stays.
  bool loadEmptyMission(std::int32_t netMode = SimulationSystem::SNM_SINGLE, int baseHeight = 0)
  {
    const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kalvex_flat_" + std::to_string(::getpid()) + ".mission");
    const bool loaded = loadFlatMission(netMode, baseHeight, file.string());
    std::filesystem::remove(file);
    this->removeAllObjects();
    return loaded;
  }
  // Command 2: the mission's objects, its factory and its state go.
  void unloadMission()
  {
    m_bLoaded = false;
    if (this->isRunning())
    {
      this->requestStopMission();
      return;
    }
    this->writeCommand(SimulationSystem::SCMD_CLOSE_MISSION, nullptr, 0);
    this->processState();
  }
  bool isLoaded() const { return m_bLoaded; }

private:
  bool m_bLoaded = false;
};

// The plain world as the dedicated server makes it.
class CLoadedWorld : public TLoadedWorld<SimulationSystem::CSimulationThread>
{
public:
  CLoadedWorld() : TLoadedWorld(nullptr, false, true) {}
};
} // namespace TestSupport
