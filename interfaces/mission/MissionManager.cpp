#include "interfaces/mission/MissionManager.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/core/Error.h"
#include "interfaces/mission/MissionReader.h"

#include <cstring>
#include <strings.h>

namespace MissionManagerSpace
{
namespace
{
bool endsWith(const std::string& text, const char* suffix)
{
  std::size_t length = std::strlen(suffix);
  return text.size() >= length && ::strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// Reads a mission file; error holds "<file>:<line>: <reason>" or "<file>: <reason>".
std::unique_ptr<Mission> readFile(const std::string& path, std::unique_ptr<DBLandscape>& landscape,
                                  std::string& place, std::string& error)
{
  place = path;
  if (endsWith(path, ".msnbin"))
  {
    error = "binary missions are not supported";
    return nullptr;
  }
  CFGREADER file;
  if (!file.Load(path.c_str()))
  {
    error = "cannot read the mission file";
    return nullptr;
  }
  auto mission = std::make_unique<Mission>();
  SLandscapeDesc desc;
  if (!CMissionReader::read(file, *mission, desc, error))
  {
    // The fault begins with "<file>:<line>: ".
    std::size_t cut = error.find(": ", path.size());
    place = error.substr(0, cut);
    error = cut == std::string::npos ? std::string() : error.substr(cut + 2);
    return nullptr;
  }
  landscape = std::make_unique<DBLandscape>(desc);
  return mission;
}
} // namespace

MissionManager::~MissionManager()
{
  clearMission();
}

bool MissionManager::openMission(const char* path)
{
  clearMission();
  std::string place, error;
  std::unique_ptr<DBLandscape> landscape;
  std::unique_ptr<Mission> mission = readFile(path ? path : "", landscape, place, error);
  if (!mission)
  {
    CGlobalError::ms_pErr->message(place.c_str(), "%s", error.c_str());
    return false;
  }
  std::lock_guard lock(m_ObjectsMutex);
  m_sFile = path;
  m_pMission = std::move(mission);
  m_pLandscape = std::move(landscape);
  m_pProcessor = std::make_unique<MissionScenarioProcessor>(*m_pMission);
  return true;
}

void MissionManager::clearMission()
{
  std::lock_guard lock(m_ObjectsMutex);
  m_pProcessor.reset();
  m_pLandscape.reset();
  m_pMission.reset();
  m_sFile.clear();
}

bool MissionManager::getMissionDescription(const char* path, MissionDesc& out) const
{
  if (m_pMission && path && m_sFile == path)
  {
    out = m_pMission->getDescription();
    return true;
  }
  std::string place, error;
  std::unique_ptr<DBLandscape> landscape;
  std::unique_ptr<Mission> mission = readFile(path ? path : "", landscape, place, error);
  if (mission)
    out = mission->getDescription();
  return mission != nullptr;
}

MissionObject* MissionManager::getObjectByID(int id) const
{
  std::lock_guard lock(m_ObjectsMutex);
  return m_pMission ? m_pMission->getPointerById(id) : nullptr;
}

int MissionManager::addObject(std::unique_ptr<MissionObject> object, Mission* group, bool assignId)
{
  std::lock_guard lock(m_ObjectsMutex);
  if (!m_pMission || group != m_pMission.get())
    return 0;
  return m_pMission->addObject(std::move(object), assignId);
}

CPhysicsRandom& MissionManager::getPhysicsRandom()
{
  return m_pMission ? m_pMission->getPhysicsRandom() : m_NoMissionRandom;
}
} // namespace MissionManagerSpace
