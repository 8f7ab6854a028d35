#pragma once
// The object factory of a mission: the catalogue of object configuration files (type id = FNV-1
// of the normalised path), creation of local objects by path and of replicas by (type id, GID),
// GIDs with delayed reuse of released sequence numbers, and ownership of every created object.
#include "base/SmartPtr.h"
#include "objects/GidIndex.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CFGREADER;
class CNetObject;

namespace SimulationSystem
{
class CCreator;
class CGameObject;
class IObjectWorld;
struct SObjectAttr;

struct SFactoryEntry
{
  CGameObject* m_pObject;
  CCreator* m_pCreator;
  // The object's network side, found once when it registers; null for other objects.
  CNetObject* m_pNet;
  // The GID it was registered under.
  std::int32_t m_iGid;
};


struct SReleasedId
{
  std::int32_t m_iSequence;
  std::uint32_t m_uTime;
};

class CGameObjectFactory
{
public:
  static constexpr std::int32_t FIRST_SEQUENCE = 5;
  static constexpr std::uint32_t ID_QUARANTINE_MS = 30000;
  static constexpr std::size_t MAX_ERRORS = 8;

  // Fills a new factory with the registered classes.
  using ClassTable = void (*)(CGameObjectFactory& factory);

  // The program's table of registered classes, which lives at the top of the link so that the
  // subsystems do not depend on one another; every factory made afterwards registers it first.
  static void setClassTable(ClassTable table) { ms_ClassTable = table; }

  // folder: the object configuration folder to catalogue ("LuaScripts/WorldObjects/"), or null.
  CGameObjectFactory(IObjectWorld* context, const char* folder);
  ~CGameObjectFactory();

  CGameObjectFactory(const CGameObjectFactory&) = delete;
  CGameObjectFactory& operator=(const CGameObjectFactory&) = delete;

  // A local object with a new GID; with attr it is initialised at once.
  CGameObject* create(const char* path, const SObjectAttr* attr, CFGREADER** configOut);
  // The replica of another peer's object; the caller initialises it.
  CGameObject* create(std::uint32_t typeId, std::int32_t gid, CFGREADER** configOut);
  // Unregisters and deletes an object.
  bool eraseObj(CGameObject* object);

  // The configuration of a path, kept alive until the factory goes.
  CFGREADER* getConfig(const char* path);
  static std::uint32_t getTypeId(const char* path);
  // The catalogued path of a type id, or an empty text.
  const std::string& getScriptPath(std::uint32_t typeId) const;
  // The live objects in registration order.
  const std::vector<CGameObject*>& getObjectList() const;
  const std::map<std::uint32_t, std::string>& getTypePaths() const { return m_TypePaths; }

  void pushError(const char* text);
  // Takes the newest queued text.
  bool popError(std::string& out);

  void registerObject(CGameObject* object, CCreator* creator, const char* path, std::uint8_t replica);
  // A row of the class table; false (creator deleted) when the name is taken.
  bool registerCreator(const char* className, CCreator* creator);
  bool hasCreator(const char* className) const;

  std::int32_t getNextSequence() const { return m_NextSequence; }
  std::size_t getFreeIdCount() const { return m_FreeIds.size() - m_FreeHead; }
  std::size_t getErrorCount() const { return m_Errors.size(); }

private:
  static inline ClassTable ms_ClassTable = nullptr;

  std::int32_t allocateGid();
  CCreator* findCreator(const std::string& className) const;
  // The object of className made by its creator and registered, with its network type set; null
  // (and a report) when no creator has the class.
  CGameObject* createRegistered(const std::string& className, std::int32_t gid, std::uint32_t typeId,
                                const char* path, std::uint8_t replica);
  static std::string classNameOf(CFGREADER* config);
  // A message box, logged, for the first miss of a class.
  void reportMissingClass(const std::string& className, const char* path);
  // The slot of a registered object, or -1.
  std::int32_t slotOf(CGameObject* object) const;

  std::map<CFGREADER*, SSmartPtr<CFGREADER>> m_Configs;
  std::string m_EmptyPath;
  std::vector<std::string> m_Errors;
  std::set<std::string> m_MissingClasses;
  IObjectWorld* m_Context;
  std::map<std::string, CCreator*> m_Creators;
  std::map<std::uint32_t, std::string> m_TypePaths;
  CGidIndex m_Gids;
  // A removal leaves a hole (null) that the next reader's compaction closes, so removing stays
  // constant in time at any object count; each object keeps its place in the list. The entries
  // share the list's slots.
  mutable std::vector<CGameObject*> m_ObjectList;
  mutable std::vector<SFactoryEntry> m_Entries;
  mutable bool m_bListHoles = false;
  std::size_t m_LiveCount = 0;
  // Oldest first from m_FreeHead: a removal appends, and the taken front is dropped in bulk.
  std::vector<SReleasedId> m_FreeIds;
  std::size_t m_FreeHead = 0;
  std::int32_t m_NextSequence = FIRST_SEQUENCE;
  // Local creates may come from any thread, replicas from the simulation thread.
  mutable std::recursive_mutex m_Lock;
};

// Lower case with '/' separators, at most 2047 characters; null gives "".
std::string normalizeObjectPath(const char* path);
// 32-bit FNV-1 from seed; lower-cased first (at most 511 characters) unless keepCase; null gives 0.
std::uint32_t hashStringFnv1(const char* text, bool keepCase, std::uint32_t seed);
} // namespace SimulationSystem
