/*
 * Opens one mission at a time and answers lookups into it. openMission parses the file into local
 * objects first, then takes the objects lock and builds the landscape, scenario processor,
 * networks and static databases from the result. The mission owns the objects; the static
 * databases are handed raw pointers to them, so clearMission drops the users before the mission.
 * Lookups and changes by id share m_ObjectsMutex, which is recursive, so a thread that holds it
 * through lockObjects can still call them.
 */
#include "interfaces/mission/MissionManager.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/core/Error.h"
#include "interfaces/mission/MissionReader.h"
#include "interfaces/mission/PathManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace MissionManagerSpace
{
namespace
{
// Ignores case. The size test comes first because a text shorter than the suffix would put the
// compare pointer before the buffer. "a.MSNBIN" has 8 characters and ".msnbin" 7, so the compare
// starts at offset 1 and matches.
bool endsWith(const std::string& text, const char* suffix)
{
  std::size_t length = std::strlen(suffix);
  return text.size() >= length && ::strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

void logNetworks(const CPathManager& paths)
{
  const CPathGraph& rail = paths.getRailGraph();
  const CPathGraph& road = paths.getRoadGraph();
  std::printf("Path networks: rail %zu nodes %zu edges, road %zu nodes %zu edges\n", rail.getNodes().size(),
              rail.getEdges().size(), road.getNodes().size(), road.getEdges().size());
  // Output to a pipe or file is buffered in blocks, so the flush gets the line out at once.
  std::fflush(stdout);
}

// Entry i is the kind held in m_Statics[i]. openMission fills the slots and getDBStatics searches
// them by this table.
constexpr int kStaticKinds[4] = {MOT_STATIC, MOT_BLOCK, MOT_CRATER, MOT_AIRFIELD};

// Reads a mission file; place and error hold "<file>:<line>" or "<file>" and the reason.
std::unique_ptr<Mission> readFile(const std::string& path, SLandscapeDesc& desc, std::string& place,
                                  std::string& error)
{
  // Set before the first check, so the early returns report the plain path without a line.
  place = path;
  if (endsWith(path, ".msnbin"))
  {
    error = "binary missions are not supported";
    return nullptr;
  }
  // The slashes change in a copy; messages keep the path as the caller wrote it.
  std::string diskPath = path;
  std::replace(diskPath.begin(), diskPath.end(), '\\', '/');
  std::error_code noError;
  // Opening a directory as a stream can succeed on POSIX systems, so it is tested apart. The
  // error_code overload reports a failed lookup without throwing.
  const bool folder = std::filesystem::is_directory(diskPath, noError);
  std::ifstream in(diskPath, std::ios::binary);
  if (folder || !in)
  {
    error = "cannot read the mission file";
    return nullptr;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto mission = std::make_unique<Mission>();
  if (!CMissionReader::readText(text, path, *mission, desc, error))
  {
    // The fault begins with "<file>:<line>: ".
    std::size_t cut = error.find(": ", path.size());
    // The search starts behind the path, so a ": " inside the path is not taken for the separator.
    // "a.mission:12: bad id" splits into "a.mission:12" and "bad id". Without a separator the
    // whole text becomes the place and the reason stays empty.
    place = error.substr(0, cut);
    error = cut == std::string::npos ? std::string() : error.substr(cut + 2);
    return nullptr;
  }
  return mission;
}
} // namespace

MissionManager::MissionManager(bool server) : m_bServer(server) {}

MissionManager::~MissionManager()
{
  clearMission();
}

bool MissionManager::openMission(const char* path)
{
  // The old mission goes before the new file is read, so a failed open leaves no mission.
  clearMission();
  std::string place, error;
  SLandscapeDesc desc;
  // A null path is read as "", which cannot be opened, so the assignment to m_sFile below gets a
  // real string.
  std::unique_ptr<Mission> mission = readFile(path ? path : "", desc, place, error);
  if (!mission)
  {
    // The reason goes through "%s" because it can quote text of the file, where a percent sign
    // would be taken as a format.
    CGlobalError::ms_pErr->message(place.c_str(), "%s", error.c_str());
    return false;
  }
  // Taken after the parse, so other threads are not held up while the file is read.
  std::lock_guard lock(m_ObjectsMutex);
  m_sFile = path;
  m_pMission = std::move(mission);
  m_pLandscape = std::make_unique<DBLandscape>(desc);
  // Needs m_pMission in place, as the processor is built on the mission.
  m_pProcessor = std::make_unique<MissionScenarioProcessor>(*m_pMission);
  m_pForest = std::make_unique<CDBForest>(desc.m_Forest, desc.m_dSizeX, desc.m_dSizeZ);
  m_pRoads = std::make_unique<CRoadDatabase>(desc.m_Roads);
  m_pSky = std::make_unique<CDBSky>(m_pMission->getAtmosphereProperties());
  m_pPaths = std::make_unique<CPathManager>(desc);
  logNetworks(*m_pPaths);
  for (int i = 0; i < 4; ++i)
    m_Statics[i] = std::make_unique<CDBStatics>(kStaticKinds[i], desc.m_dSizeX, desc.m_dSizeZ, desc.m_dStaticsCellSize);
  // Objects with resource -1 and kinds without a database stay out of the statics; the mission
  // still holds them.
  for (const auto& [id, object] : m_pMission->getObjects())
    if (CDBStatics* statics = object->getResourceID() >= 0 ? getDBStatics(object->getType()) : nullptr)
      statics->insert(object.get());
  // Must follow the loop that makes m_Statics, or the landscape would get a null crater database.
  m_pLandscape->setCraters(getDBGround());
  return true;
}

void MissionManager::clearMission()
{
  std::lock_guard lock(m_ObjectsMutex);
  m_pProcessor.reset();
  // Agents still registered leave before the networks go.
  m_pPaths.reset();
  // The landscape was given the crater database, so it goes before the statics.
  m_pLandscape.reset();
  for (auto& statics : m_Statics)
    statics.reset();
  m_pForest.reset();
  m_pRoads.reset();
  m_pSky.reset();
  m_pMission.reset();
  m_sFile.clear();
}

bool MissionManager::getMissionDescription(const char* path, MissionDesc& out) const
{
  // The paths are compared as plain text, so another spelling of the open file is read from disk
  // again.
  if (m_pMission && path && m_sFile == path)
  {
    out = m_pMission->getDescription();
    return true;
  }
  std::string place, error;
  SLandscapeDesc desc;
  std::unique_ptr<Mission> mission = readFile(path ? path : "", desc, place, error);
  // On a fault out is left as it was and the reason is dropped, not reported.
  if (mission)
    out = mission->getDescription();
  return mission != nullptr;
}

MissionObject* MissionManager::getObjectByID(int id) const
{
  // Covers the lookup, not the later use of the returned pointer.
  std::lock_guard lock(m_ObjectsMutex);
  return m_pMission ? m_pMission->getPointerById(id) : nullptr;
}

int MissionManager::addObject(std::unique_ptr<MissionObject> object, Mission* group, bool assignId)
{
  std::lock_guard lock(m_ObjectsMutex);
  // On refusal the object is destroyed with the parameter.
  if (!m_pMission || group != m_pMission.get())
    return 0;
  return m_pMission->addObject(std::move(object), assignId);
}

CDBStatics* MissionManager::getDBStatics(int type) const
{
  for (int i = 0; i < 4; ++i)
    if (kStaticKinds[i] == type)
      return m_Statics[i].get();
  return nullptr;
}

int MissionManager::getModelCount() const
{
  return m_pMission ? int(m_pMission->getModels().size()) : 0;
}

const SModelDesc* MissionManager::getModelByIndex(int resource) const
{
  // Without a mission the count is 0, so the range test fails before m_pMission is used.
  return resource >= 0 && resource < getModelCount() ? &m_pMission->getModels()[std::size_t(resource)] : nullptr;
}

MissionObject* MissionManager::createObjectFast(int type, const char* script)
{
  std::unique_ptr<MissionObject> object = createMissionObject(type);
  if (!object || !m_pMission)
    return nullptr;
  object->setScript(script ? script : "");
  // Kept before the move empties the unique_ptr; it is returned when the mission accepts the
  // object with a nonzero id.
  MissionObject* made = object.get();
  std::lock_guard lock(m_ObjectsMutex);
  return m_pMission->addObject(std::move(object), true) ? made : nullptr;
}

bool MissionManager::destroyObjectFast(int id)
{
  std::lock_guard lock(m_ObjectsMutex);
  return m_pMission && m_pMission->removeObject(id);
}

CPhysicsRandom& MissionManager::getPhysicsRandom()
{
  // The manager's own generator stands in without a mission, so callers get a valid reference in
  // both cases.
  return m_pMission ? m_pMission->getPhysicsRandom() : m_NoMissionRandom;
}
} // namespace MissionManagerSpace
