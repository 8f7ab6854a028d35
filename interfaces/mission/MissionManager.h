#pragma once
// The mission library's front: opens a mission file and holds the mission, its landscape and its
// scenario processor until the mission is cleared.
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/DBSky.h"
#include "interfaces/mission/DBStatics.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionScenarioProcessor.h"
#include "interfaces/mission/ObjectsCache.h"

#include <memory>
#include <mutex>
#include <string>

namespace MissionManagerSpace
{
class CPathManager;

class MissionManager
{
public:
  explicit MissionManager(bool server = true);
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

  // The databases of the open mission; null while none is open.
  CDBSurface* getDBSurface() const { return m_pLandscape ? m_pLandscape->getDBSurface() : nullptr; }
  CDBForest* getDBForest() const { return m_pForest.get(); }
  CRoadDatabase* getDBRoad() const { return m_pRoads.get(); }
  CDBSky* getDBSky() const { return m_pSky.get(); }
  // The road and rail networks and their agents; null while no mission is open.
  CPathManager* getPathManager() const { return m_pPaths.get(); }
  // The statics of kind 1, 5, 7 or 9; null for other kinds.
  CDBStatics* getDBStatics(int type) const;
  CDBStatics* getDBBlocks() const { return getDBStatics(MOT_STATIC); }
  CDBStatics* getDBBridges() const { return getDBStatics(MOT_BLOCK); }
  CDBStatics* getDBGround() const { return getDBStatics(MOT_CRATER); }
  CDBStatics* getDBAirfields() const { return getDBStatics(MOT_AIRFIELD); }
  int getModelCount() const;
  // The model of a resource id, or null.
  const SModelDesc* getModelByIndex(int resource) const;

  // A run-time object of a kind (craters are kind 7) with a new id, owned by the mission; null
  // for an unknown kind or without a mission. The caller places it and inserts it into a database.
  MissionObject* createObjectFast(int type, const char* script);
  // Deletes a run-time object; it must be out of every database first.
  bool destroyObjectFast(int id);

private:
  bool m_bServer;
  std::string m_sFile;
  std::unique_ptr<Mission> m_pMission;
  std::unique_ptr<DBLandscape> m_pLandscape;
  std::unique_ptr<MissionScenarioProcessor> m_pProcessor;
  std::unique_ptr<CDBForest> m_pForest;
  std::unique_ptr<CRoadDatabase> m_pRoads;
  std::unique_ptr<CDBSky> m_pSky;
  std::unique_ptr<CPathManager> m_pPaths;
  // Kinds 1, 5, 7 and 9 in that order.
  std::unique_ptr<CDBStatics> m_Statics[4];
  mutable std::recursive_mutex m_ObjectsMutex;
  CPhysicsRandom m_NoMissionRandom;
};
} // namespace MissionManagerSpace
