#pragma once
// The mission library's front: opens a mission file and holds the mission, its landscape and its
// scenario processor until the mission is cleared.
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionScenarioProcessor.h"
#include "interfaces/mission/ObjectsCache.h"

#include <memory>
#include <mutex>
#include <string>

namespace MissionManagerSpace
{
class MissionManager
{
public:
  explicit MissionManager(bool server = true) : m_bServer(server) {}
  ~MissionManager();
  MissionManager(const MissionManager&) = delete;
  MissionManager& operator=(const MissionManager&) = delete;

  // Reads a ".mission" file. A fault is reported through the error reporter as
  // "<file>:<line>: <reason>" and nothing of the file is kept.
  bool openMission(const char* path);
  void clearMission();
  bool isServer() const { return m_bServer; }

  // Null while no mission is open.
  Mission* getMission() const { return m_pMission.get(); }
  DBLandscape* getDBLandscape() const { return m_pLandscape.get(); }
  MissionScenarioProcessor* getMSP() const { return m_pProcessor.get(); }
  const std::string& getMissionFile() const { return m_sFile; }
  // The open mission's description, or that of another file (read, not kept).
  bool getMissionDescription(const char* path, MissionDesc& out) const;

  // An object or node by id under the objects lock; null when absent.
  MissionObject* getObjectByID(int id) const;
  MObjectsCacheLock getObjectsCacheLocked() { return MObjectsCacheLock(m_ObjectsMutex, m_pMission.get()); }
  // Held around changes of the objects (static damage levels, objects added at run time).
  void lockObjects() { m_ObjectsMutex.lock(); }
  void unlockObjects() { m_ObjectsMutex.unlock(); }
  // Adds an object made at run time to group, which must be this manager's mission; with assignId
  // the object takes the next free id. Returns the id, or 0 when refused.
  int addObject(std::unique_ptr<MissionObject> object, Mission* group, bool assignId);

  // The shared physics random state (stepped by any thread).
  CPhysicsRandom& getPhysicsRandom();

private:
  bool m_bServer;
  std::string m_sFile;
  std::unique_ptr<Mission> m_pMission;
  std::unique_ptr<DBLandscape> m_pLandscape;
  std::unique_ptr<MissionScenarioProcessor> m_pProcessor;
  mutable std::recursive_mutex m_ObjectsMutex;
  CPhysicsRandom m_NoMissionRandom;
};
} // namespace MissionManagerSpace
