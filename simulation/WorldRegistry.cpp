// The world object registry of the simulation thread: typed lists, GID map, singletons,
// removal and pending attachments.
#include "simulation/SimulationThread.h"

#include "cameras/CameraSystem.h"
#include "interfaces/core/Error.h"
#include "objects/GameObject.h"
#include "objects/GameObjectFactory.h"
#include "objects/PhysicsBody.h"
#include "objects/Simulated.h"
#include "recording/MissionLogs.h"
#include "recording/RecorderFactory.h"

#include <OpenThreads/ScopedLock>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace SimulationSystem
{
namespace
{
// Out-queue message: a mission object joined the world.
constexpr std::int32_t MISSION_OBJECT_ADDED = 71;

// A physics body, or an object that stands in for one.
CPhysicsBody* bodyOf(CGameObject* object)
{
  if (auto* body = dynamic_cast<CPhysicsBody*>(object))
    return body;
  return object->asPhysicsBody();
}
} // namespace

void CSimulationThread::fillMissionTime(SMissionTime&) const {}

bool CSimulationThread::addObject(CGameObject* object, bool addToRoots)
{
  if (!object)
    return false;
  auto [slot, inserted] = m_GlobalIds.emplace(object->getId(), object);
  if (!inserted)
  {
    // The first object keeps its GID; the second would make it unreachable when it leaves.
    if (slot->second != object)
    {
      char text[1024];
      std::snprintf(text, sizeof(text), "Duplicate GID #%x refused: '%s' stays, '%s' is not added",
                    unsigned(object->getId()), slot->second->getName(), object->getName());
      if (m_Factory)
        m_Factory->pushError(text);
      else
        CGlobalError::ms_pErr->message("SimulationSystem::CSimulationThread::addObject", "%s", text);
    }
    return false;
  }
  CPhysicsBody* body = bodyOf(object);
  switch (object->getObjectType())
  {
  case GOT_AMMO:
  case GOT_ROCKET:
    m_Ballistics.push_back(object);
    break;
  case GOT_EXPLOSION:
    m_Explosions.push_back(object);
    break;
  case GOT_MISSION:
  {
    m_MissionObject = object;
    SStructMessage message;
    message.m_iType = MISSION_OBJECT_ADDED;
    sendOutMessage(message);
    return true;
  }
  case GOT_GAMECHAT:
    m_ChatObject = object;
    break;
  case GOT_STATICARRAY:
    if (body)
      m_StaticArrays.push_back(body);
    if (!m_TerrainArrayObject)
      m_TerrainArrayObject = object;
    break;
  case GOT_BATCHFACTORY:
    m_BatchFactoryObject = object;
    break;
  case GOT_WIRE:
    m_Wires.push_back(object);
    break;
  default:
    break;
  }
  if (body)
  {
    m_Bodies.push_back(body);
    m_BodyObjects.push_back(object);
    if (addToRoots && !object->hasParentBody())
      m_RootBodies.push_back(body);
  }
  else if (dynamic_cast<CSimulated*>(object))
    m_Simulated.push_back(object);
  return true;
}

CGameObject* CSimulationThread::getObject(std::int32_t gid)
{
  if (gid == -1)
    return nullptr;
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
  auto it = m_GlobalIds.find(gid);
  return it == m_GlobalIds.end() ? nullptr : it->second;
}

CGameObject* CSimulationThread::createObject(const char* path, std::int32_t, const SObjectAttr* attr)
{
  if (!m_Factory)
    return nullptr;
  CFGREADER* config = nullptr;
  CGameObject* object = m_Factory->create(path, nullptr, &config);
  if (!object)
    return nullptr;
  bool added;
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
    added = addObject(object, true);
  }
  if (!added)
  {
    const auto& owned = m_Factory->getObjectList();
    if (std::find(owned.begin(), owned.end(), object) != owned.end())
      m_Factory->eraseObj(object);
    else
      delete object;
    return nullptr;
  }
  object->init(config, attr);
  return object;
}

bool CSimulationThread::removeObject(CGameObject* object)
{
  if (!object)
    return false;
  const std::int32_t gid = object->getId();
  for (CRecorderFactory* recorder : {static_cast<CRecorderFactory*>(m_TrackRecorder),
                                     static_cast<CRecorderFactory*>(m_CameraRecorder),
                                     static_cast<CRecorderFactory*>(m_CameraPlayer)})
    if (recorder)
      recorder->onObjectRemoved(gid);
  CPhysicsBody* body = bodyOf(object);
  if (body)
    m_PendingAttach.erase(body);
  if (m_Cameras)
    m_Cameras->forgetObject(object);
  if (m_MissionLogs)
    m_MissionLogs->forgetObject(gid);
  if (object == m_MissionObject)
  {
    removeAllObjects();
    return true;
  }
  // The object is freed below: no parent or child may keep a link to it.
  if (auto* linked = dynamic_cast<CPhysicsBody*>(object))
  {
    if (CPhysicsBody* parent = linked->getParentBody())
      parent->detachChild(linked);
    std::vector<CPhysicsBody*> children;
    for (const auto& entry : linked->getChildren())
      children.push_back(entry.first);
    for (CPhysicsBody* child : children)
      linked->detachChild(child);
  }
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
    if (body)
      m_pRemovedIds->push_back(gid);
    unregisterObject(object);
  }
  object->deinit();
  return m_Factory ? m_Factory->eraseObj(object) : false;
}

void CSimulationThread::unregisterObject(CGameObject* object)
{
  auto it = m_GlobalIds.find(object->getId());
  if (it != m_GlobalIds.end() && it->second == object)
    m_GlobalIds.erase(it);
  if (m_BatchFactoryObject == object)
    m_BatchFactoryObject = nullptr;
  else if (m_MissionObject == object)
    m_MissionObject = nullptr;
  else if (m_TerrainArrayObject == object)
    m_TerrainArrayObject = nullptr;
  else if (m_ChatObject == object)
    m_ChatObject = nullptr;
  CPhysicsBody* body = bodyOf(object);
  switch (object->getObjectType())
  {
  case GOT_AMMO:
  case GOT_ROCKET:
    m_Ballistics.remove(object);
    break;
  case GOT_EXPLOSION:
    m_Explosions.remove(object);
    break;
  case GOT_STATICARRAY:
    if (body)
      m_StaticArrays.remove(body);
    break;
  case GOT_WIRE:
    m_Wires.remove(object);
    break;
  default:
    break;
  }
  if (body)
  {
    for (int i = 0; i < m_BodyObjects.size(); ++i)
      if (m_BodyObjects[i] == object)
      {
        m_BodyObjects.removeAt(i);
        m_Bodies.removeAt(i);
        break;
      }
    m_RootBodies.remove(body);
  }
  else if (dynamic_cast<CSimulated*>(object))
    m_Simulated.remove(object);
}

void CSimulationThread::removeDeletedObjects()
{
  for (int i = 0; i < m_BodyObjects.size();)
  {
    CGameObject* object = m_BodyObjects[i];
    if (object->getStateFlag() == 0)
    {
      ++i;
      continue;
    }
    const int before = m_BodyObjects.size();
    removeObject(object);
    // The object left the list: the walk goes on at the same index.
    if (m_BodyObjects.size() == before)
      ++i;
  }
  for (int i = 0; i < m_Simulated.size();)
  {
    CGameObject* object = m_Simulated[i];
    if (object->getStateFlag() == 0)
    {
      ++i;
      continue;
    }
    const int before = m_Simulated.size();
    removeObject(object);
    if (m_Simulated.size() == before)
      ++i;
  }
}

void CSimulationThread::removeAllObjects()
{
  resyncWorldLists();
  while (!m_Simulated.empty())
    removeObject(m_Simulated[0]);
  while (!m_BodyObjects.empty())
    removeObject(m_BodyObjects[0]);
  CGameObject* mission = m_MissionObject;
  m_MissionObject = nullptr;
  if (mission)
    removeObject(mission);
}

void CSimulationThread::resyncWorldLists()
{
  if (!isSimulationThread() || !m_Factory)
    return;
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
  m_MissionObject = m_ChatObject = m_BatchFactoryObject = m_TerrainArrayObject = nullptr;
  m_StaticArrays.clear();
  m_Ballistics.clear();
  m_Explosions.clear();
  m_Wires.clear();
  m_Bodies.clear();
  m_BodyObjects.clear();
  m_Simulated.clear();
  m_GlobalIds.clear();
  for (CGameObject* object : m_Factory->getObjectList())
    addObject(object, false);
  rebuildRootBodies();
}

void CSimulationThread::rebuildRootBodies()
{
  m_RootBodies.clear();
  for (int i = 0; i < m_BodyObjects.size(); ++i)
    if (!m_BodyObjects[i]->hasParentBody())
      m_RootBodies.push_back(m_Bodies[i]);
}

void CSimulationThread::queueAttach(CPhysicsBody* body, std::int32_t parentGid, std::int32_t site)
{
  if (body)
    m_PendingAttach[body] = {parentGid, site};
}

void CSimulationThread::resolveAttachments()
{
  bool applied = false;
  for (auto it = m_PendingAttach.begin(); it != m_PendingAttach.end();)
  {
    CPhysicsBody* body = it->first;
    const auto [parentGid, site] = it->second;
    if (parentGid == -1)
    {
      if (CPhysicsBody* parent = body->getParentBody())
        parent->detachChild(body);
    }
    else if (CGameObject* found = getObject(parentGid))
    {
      if (auto* parent = dynamic_cast<CPhysicsBody*>(found))
      {
        if (CPhysicsBody* current = body->getParentBody())
          current->detachChild(body);
        parent->attachChild(body, site);
      }
    }
    else
    {
      // The parent has not arrived yet: a later frame tries again.
      ++it;
      continue;
    }
    it = m_PendingAttach.erase(it);
    applied = true;
  }
  if (applied)
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
    rebuildRootBodies();
  }
}

CGameObject* CSimulationThread::getChatObject()
{
  if (!m_ChatObject)
    for (CGameObject* object : m_Simulated)
      if (object->getObjectType() == GOT_GAMECHAT)
      {
        m_ChatObject = object;
        break;
      }
  return m_ChatObject;
}

const CSimulationThread::CBodyList& CSimulationThread::getTerrainBodies() const
{
  return isSimulationThread() ? m_StaticArrays : m_NoBodies;
}
} // namespace SimulationSystem
