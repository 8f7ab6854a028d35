// The world object registry of the simulation thread: typed lists, GID map, singletons,
// removal and pending attachments.
#include "simulation/SimulationThread.h"

#include "cameras/CameraSystem.h"
#include "collision/terrain/TerrainArray.h"
#include "crew/fieldbots/BFManager.h"
#include "effects/batch/BatchFactory.h"
#include "effects/ordnance/ClusterBallistics.h"
#include "effects/ordnance/Rocket.h"
#include "interfaces/core/Error.h"
#include "mission/GameMission.h"
#include "objects/GameObject.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectScriptTypes.h"
#include "objects/PhysicsBody.h"
#include "objects/PhysicsLink.h"
#include "objects/Simulated.h"
#include "recording/MissionLogs.h"
#include "recording/tracks/RecorderFactory.h"
#include "simulation/ContactCache.h"
#include "simulation/GridDB.h"

#include <OpenThreads/ScopedLock>

#include <algorithm>
#include <cstdio>
#include <typeinfo>
#include <vector>

namespace SimulationSystem
{
namespace
{
// Out-queue message: a mission object joined the world.
constexpr std::int32_t MISSION_OBJECT_ADDED = 71;

// Appends an object to an ordered world list and remembers its slot in the object.
template <class T>
void appendListed(CQuickVector<T*>& list, T* item, CGameObject* object)
{
  // The size before the append is the index the item is about to get, so the slot must be set
  // before push_back.
  object->setWorldSlot(list.size());
  list.push_back(item);
}

// Drops the holes that removals left, keeping the order, and renumbers the slots.
template <class T>
void closeHoles(CQuickVector<T*>& list)
{
  // For a list A, null, B the items get slots 0 and 1 and the size becomes 2. The write index
  // never passes the read index, so no unread item is overwritten.
  int kept = 0;
  for (int i = 0; i < list.size(); ++i)
    if (T* item = list[i])
    {
      item->setWorldSlot(kept);
      list[kept++] = item;
    }
  list.resize(kept);
}
} // namespace

void CSimulationThread::fillMissionTime(SMissionTime& time) const
{
  // The caller's record is reset first, so without a mission it holds default values and not those
  // of an earlier call.
  time = SMissionTime{};
  if (!m_Mission)
    return;
  const dmsdate::CdmsDate& date = m_Mission->getDate();
  time.uYear = std::uint16_t(date.GetYear());
  time.uMonth = std::uint16_t(date.GetMonth());
  time.uDay = std::uint16_t(date.GetDay());
  time.uHour = std::uint8_t(m_Mission->getHour());
  time.uMin = std::uint8_t(m_Mission->getMinute());
  time.uSec = std::uint8_t(m_Mission->getSecond());
}

const char* CSimulationThread::getSeason() const
{
  return m_Mission ? m_Mission->getSeasonPrefix() : "";
}

// Registers the object under its GID, then files it by kind and finally as a body or a simulated
// object. The callers here, createObject and resyncWorldLists, hold m_WorldMutex around it. False
// means the object was not added and remains the caller's concern.
bool CSimulationThread::addObject(CGameObject* object, bool addToRoots)
{
  if (!object)
    return false;
  // insert returns the object already holding the GID, or null when the new one went in. Adding
  // the same object twice is refused too, but without a report.
  if (CGameObject* taken = m_GlobalIds.insert(object->getId(), object))
  {
    // The first object keeps its GID; the second would make it unreachable when it leaves.
    if (taken != object)
    {
      char text[1024];
      std::snprintf(text, sizeof(text), "Duplicate GID #%x refused: '%s' stays, '%s' is not added",
                    unsigned(object->getId()), taken->getName(), object->getName());
      reportObjectError(text);
    }
    return false;
  }
  ++m_ObjectsPerIndex[std::uint32_t(object->getId()) & NET_INDEX_MASK];
  // An object may be marked for removal before it joins. The mark is noted again here, as
  // removeDeletedObjects skips its walk when no mark is known.
  if (object->getStateFlag() != 0)
    noteRemovalMark();
  // While this count is above zero removeDeletedObjects walks the lists even without a mark.
  // unregisterObject lowers it by the same test.
  if (object->getWorld() != static_cast<IObjectWorld*>(this))
    ++m_iForeignObjects;
  auto* body = dynamic_cast<CPhysicsBody*>(object);
  if (isSingletonType(object->getObjectType()))
    noteSingletonType(object->getTypeId());
  switch (object->getObjectType())
  {
  case GOT_AMMO:
  case GOT_ROCKET:
    m_Ballistics.push_back(object);
    if (auto* store = dynamic_cast<CBallistics*>(object))
    {
      // typeid compares the exact class, so an object of some other class derived from CRocket is
      // not counted as alone, which a dynamic_cast would allow.
      const std::type_info& type = typeid(*store);
      const bool alone = type == typeid(CBallistics) || type == typeid(CRocket) || type == typeid(CCumulativeRocket);
      m_Stores.push_back({store, dynamic_cast<const CClusterBallistics*>(store), alone});
    }
    break;
  case GOT_EXPLOSION:
    m_Explosions.push_back(object);
    break;
  case GOT_MISSION:
  {
    // The mission returns early and so enters neither m_Bodies nor m_Simulated. That is why
    // removeAllObjects has to remove it in a step of its own.
    m_Mission = dynamic_cast<CGameMission*>(object);
    SStructMessage message;
    message.m_iType = MISSION_OBJECT_ADDED;
    sendOutMessage(message);
    return true;
  }
  case GOT_GAMECHAT:
    m_GameChat = object;
    break;
  case GOT_STATICARRAY:
    // The bot-field manager shares the kind but has no shapes for the collision passes to test.
    if (body && !dynamic_cast<CBFManager*>(body))
      m_StaticArrays.push_back(body);
    // The first terrain array stays. If the cast fails the pointer remains null and a later static
    // array gets its chance.
    if (!m_TerrainArray)
      m_TerrainArray = dynamic_cast<CTerrainArray*>(object);
    // Terrain and batch factory can join in either order, so both cases hand the terrain over.
    if (m_BatchFactory)
      m_BatchFactory->setTerrainArray(m_TerrainArray);
    break;
  case GOT_BATCHFACTORY:
    // The first one of a world is the world's.
    if (!m_BatchFactory)
      m_BatchFactory = dynamic_cast<CBatchFactory*>(object);
    if (m_BatchFactory)
      m_BatchFactory->setTerrainArray(m_TerrainArray);
    break;
  case GOT_WIRE:
    m_Wires.push_back(object);
    break;
  default:
    break;
  }
  if (body)
  {
    appendListed(m_Bodies, body, object);
    listTyped(body);
    if (isFiledInGrid(body->getObjectType()))
      m_FiledBodies.push_back(body);
    // With stale roots nothing is appended, because the coming rebuild collects this body from
    // m_Bodies. resyncWorldLists passes false for addToRoots, since it rebuilds once at its end.
    if (addToRoots && !body->getParentBody() && !m_RootsStale)
    {
      m_RootBodies.push_back(body);
      if (isFiledInGrid(body->getObjectType()))
        m_FiledRoots.push_back(body);
    }
    if (dynamic_cast<CPhysicsLink*>(body))
      ++m_iLinks;
  }
  else if (dynamic_cast<CSimulated*>(object))
    appendListed(m_Simulated, object, object);
  return true;
}

CGameObject* CSimulationThread::getObject(std::int32_t gid)
{
  // −1 is the id for "no object" and is answered without taking the lock.
  if (gid == -1)
    return nullptr;
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
  return m_GlobalIds.find(gid);
}

// The object is created, registered under the lock and then initialised outside it, so it can
// already be found by its GID while init runs. The second parameter is not used. Null means
// nothing was left behind in the world.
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
    // A refused object must still be freed. If the factory lists it the factory erases it,
    // otherwise it is deleted here; doing both would free it twice.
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

void CSimulationThread::reportObjectError(const char* text)
{
  // Errors go to the factory when there is one, else to the global error object. The "%s" keeps
  // percent signs in the text from being read as format directives.
  if (m_Factory)
    m_Factory->pushError(text);
  else
    CGlobalError::ms_pErr->message("SimulationSystem::CSimulationThread::reportObjectError", "%s", text);
}

void CSimulationThread::reportPeerFault(std::int32_t sender, const char* kind, const char* text)
{
  // pass decides whether this fault is reported now; an empty line means it is not. Null texts are
  // replaced, as a std::string must not be built from null.
  const std::string line = m_PeerFaults.pass(sender, kind ? kind : "", text ? text : "", getSimTime());
  if (!line.empty())
    reportObjectError(line.c_str());
}

// Takes the object out of everything that may refer to it, then unregisters, deinitialises and
// frees it, in that order. The pointer must not be used after the call. For an object other than
// the mission, the result tells whether the factory erased it, and is false without a factory.
bool CSimulationThread::removeObject(CGameObject* object)
{
  if (!object)
    return false;
  const std::int32_t gid = object->getId();
  // Only bodies have contacts; the slot spares the cache its type check for other objects.
  CPhysicsBody* body = bodyOf(object);
  if (body && m_ContactCache)
    m_ContactCache->removeBody(object);
  for (CRecorderFactory* recorder : {static_cast<CRecorderFactory*>(m_TrackRecorder),
                                     static_cast<CRecorderFactory*>(m_CameraRecorder),
                                     static_cast<CRecorderFactory*>(m_CameraPlayer)})
    if (recorder)
      recorder->onObjectRemoved(gid);
  if (body)
  {
    // The pending map is keyed by the raw pointer, and resolveAttachments would otherwise use the
    // body after it is gone.
    m_PendingAttach.erase(body);
    if (m_GridDB)
      m_GridDB->removeBody(gid, body->getStateBlock());
  }
  if (m_Cameras)
    m_Cameras->forgetObject(object);
  if (m_MissionLogs)
    m_MissionLogs->forgetObject(gid);
  // Removing the mission empties the whole world. removeAllObjects clears m_Mission and calls back
  // for the mission object, which then gets past this branch and is freed.
  if (m_Mission && object == m_Mission)
  {
    removeAllObjects();
    return true;
  }
  // The object is freed below: no parent or child may keep a link to it.
  if (body)
  {
    if (CPhysicsBody* parent = body->getParentBody())
      parent->detachChild(body);
    // The children are copied first, since detaching changes the container being walked. They stay
    // in the world without this parent.
    std::vector<CPhysicsBody*> children;
    for (const auto& entry : body->getChildren())
      children.push_back(entry.first);
    for (CPhysicsBody* child : children)
      body->detachChild(child);
  }
  // The mission looks objects up while it lets this one go: outside the world's lock.
  if (m_Mission)
    m_Mission->onObjectRemoved(object);
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
    if (body)
      m_pRemovedIds->push_back(gid);
    unregisterObject(object);
  }
  object->deinit();
  return m_Factory ? m_Factory->eraseObj(object) : false;
}

// Undoes addObject and expects the world lock to be held, as removeObject does. It touches lists,
// counters and singletons but does not free the object.
void CSimulationThread::unregisterObject(CGameObject* object)
{
  // The GID may belong to another object, so the entry and its counters change only when the map
  // holds this very one.
  if (m_GlobalIds.find(object->getId()) == object)
  {
    m_GlobalIds.erase(object->getId(), object);
    --m_ObjectsPerIndex[std::uint32_t(object->getId()) & NET_INDEX_MASK];
    if (object->getWorld() != static_cast<IObjectWorld*>(this))
      --m_iForeignObjects;
  }
  if (m_BatchFactory && object == m_BatchFactory)
    m_BatchFactory = nullptr;
  else if (m_Mission && object == m_Mission)
    m_Mission = nullptr;
  else if (m_TerrainArray && static_cast<CGameObject*>(m_TerrainArray) == object)
  {
    m_TerrainArray = nullptr;
    // The batch factory was given the terrain pointer in addObject and has to let go of it before
    // the terrain is freed.
    if (m_BatchFactory)
      m_BatchFactory->setTerrainArray(nullptr);
  }
  else if (m_GameChat == object)
    m_GameChat = nullptr;
  // The cockpit view never points at an object that left.
  if (object == m_LocalBodyParent)
    m_LocalBodyParent = nullptr;
  if (object == m_LocalSeat)
    m_LocalSeat = nullptr;
  CPhysicsBody* body = bodyOf(object);
  switch (object->getObjectType())
  {
  case GOT_AMMO:
  case GOT_ROCKET:
    m_Ballistics.remove(object);
    removeStore(object);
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
    unlistTyped(body);
  // The slot leaves a hole that the next compaction closes, so a removal costs the same at any
  // world size and the remaining items keep their order.
  const int slot = object->getWorldSlot();
  if (body)
  {
    // The slot is trusted only if the list really holds this body there, because slots of m_Bodies
    // and m_Simulated use the same number range.
    if (slot >= 0 && slot < m_Bodies.size() && m_Bodies[slot] == body)
    {
      m_Bodies[slot] = nullptr;
      m_ListHoles = true;
      // The filed lists are rebuilt with the roots: taking one body out of the middle of a long
      // list would move all after it.
      m_RootsStale = true;
      if (dynamic_cast<CPhysicsLink*>(body))
        --m_iLinks;
    }
  }
  else if (slot >= 0 && slot < m_Simulated.size() && m_Simulated[slot] == object)
  {
    m_Simulated[slot] = nullptr;
    m_ListHoles = true;
  }
  // Resets the slot so that bodyOf cannot take the object for a listed one.
  object->setWorldSlot(-1);
}

void CSimulationThread::removeStore(const CGameObject* object)
{
  for (int i = 0; i < m_Stores.size(); ++i)
    if (static_cast<const CGameObject*>(m_Stores[i].m_pStore) == object)
    {
      m_Stores.removeAt(i);
      return;
    }
}

// listTyped and unlistTyped share this mapping, so a body leaves the list it joined as long as its
// type stays the same. Null means the type has no list of its own.
CSimulationThread::CBodyList* CSimulationThread::typedList(const CPhysicsBody* body)
{
  switch (body->getObjectType())
  {
  case GOT_ROBOTCAMERAOPERATOR:
  case GOT_MOUSECONTROLCAMERAOPERATOR: return &m_CameraOperators;
  case GOT_DEBRIS: return &m_Debris;
  default: return nullptr;
  }
}

void CSimulationThread::listTyped(CPhysicsBody* body)
{
  if (CBodyList* list = typedList(body))
    list->push_back(body);
}

void CSimulationThread::unlistTyped(CPhysicsBody* body)
{
  if (CBodyList* list = typedList(body))
    list->remove(body);
}

CPhysicsBody* CSimulationThread::bodyOf(CGameObject* object) const
{
  if (!object)
    return nullptr;
  // A listed object is found by its slot, which spares the type check on the removal path.
  const int slot = object->getWorldSlot();
  if (slot >= 0 && slot < m_Bodies.size() && m_Bodies[slot] && static_cast<CGameObject*>(m_Bodies[slot]) == object)
    return m_Bodies[slot];
  // addObject files an object here only if it is not a body, so a match answers null without a
  // cast. Unlisted objects fall through to the dynamic_cast.
  if (slot >= 0 && slot < m_Simulated.size() && m_Simulated[slot] == object)
    return nullptr;
  return dynamic_cast<CPhysicsBody*>(object);
}

void CSimulationThread::compactWorldLists()
{
  // Compaction moves items, which would make a running removal walk skip some. Other threads are
  // turned away once the loop has started. The flags stay set, so the work is done by a later
  // call.
  if (m_iRemovalWalks > 0 || (!isSimulationThread() && m_bLoopStarted.load(std::memory_order_acquire)))
    return;
  if (m_ListHoles)
  {
    closeHoles(m_Bodies);
    ++m_uSlotMoves;
    closeHoles(m_Simulated);
    m_ListHoles = false;
  }
  if (m_RootsStale)
    rebuildRootBodies();
}

void CSimulationThread::removeDeletedObjects()
{
  // A mark made during the walk is seen by the walk when its object comes later, else by the next.
  if (!m_bRemovalMarks.exchange(false, std::memory_order_relaxed) && m_iForeignObjects == 0)
  {
    compactWorldLists();
    return;
  }
  // A removal leaves a hole, so the walk simply goes on; a removal that empties the world (the
  // mission's) ends it.
  ++m_iRemovalWalks;
  // The walk goes by index and reads the size anew at each step, because a removal can empty slots
  // or clear the list underneath it.
  for (int i = 0; i < m_Bodies.size(); ++i)
    if (CPhysicsBody* body = m_Bodies[i]; body && body->getStateFlag() != 0)
      removeObject(body);
  for (int i = 0; i < m_Simulated.size(); ++i)
    if (CGameObject* object = m_Simulated[i]; object && object->getStateFlag() != 0)
      removeObject(object);
  // Must come before the compaction, which returns at once while a walk is counted. A counter lets
  // one walk run inside another.
  --m_iRemovalWalks;
  compactWorldLists();
}

// Rebuilds the lists from the factory, then removes simulated objects, bodies and last the
// mission. The mission stays until then, so it is told of each object that goes.
void CSimulationThread::removeAllObjects()
{
  resyncWorldLists();
  ++m_iRemovalWalks;
  for (int i = 0; i < m_Simulated.size(); ++i)
    if (CGameObject* object = m_Simulated[i])
      removeObject(object);
  for (int i = 0; i < m_Bodies.size(); ++i)
    if (CPhysicsBody* body = m_Bodies[i])
      removeObject(body);
  --m_iRemovalWalks;
  compactWorldLists();
  CGameMission* mission = m_Mission;
  // Cleared before the call, or removeObject would recognise the mission and start this function
  // over again.
  m_Mission = nullptr;
  if (mission)
    removeObject(mission);
}

// Discards the lists, counters and GID map and registers each object of the factory's list anew.
// Objects the factory does not list drop out of the world. On another thread or without a factory
// it does nothing.
void CSimulationThread::resyncWorldLists()
{
  if (!isSimulationThread() || !m_Factory)
    return;
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
  m_Mission = nullptr;
  m_BatchFactory = nullptr;
  m_GameChat = nullptr;
  m_TerrainArray = nullptr;
  m_StaticArrays.clear();
  m_Ballistics.clear();
  m_Stores.clear();
  m_CameraOperators.clear();
  m_Debris.clear();
  m_Explosions.clear();
  m_Wires.clear();
  m_Bodies.clear();
  ++m_uSlotMoves;
  m_FiledBodies.clear();
  m_iLinks = 0;
  m_Simulated.clear();
  m_ListHoles = false;
  m_GlobalIds.clear();
  m_iForeignObjects = 0;
  // addObject counts each object again, so old counts would be doubled.
  std::fill(m_ObjectsPerIndex.begin(), m_ObjectsPerIndex.end(), 0);
  for (CGameObject* object : m_Factory->getObjectList())
    addObject(object, false);
  rebuildRootBodies();
}

// Derives three lists from m_Bodies in its order. A root filed in the grid enters all three, a
// filed child enters m_FiledBodies alone, and an unfiled root m_RootBodies alone.
void CSimulationThread::rebuildRootBodies()
{
  m_RootBodies.clear();
  m_FiledRoots.clear();
  m_FiledBodies.clear();
  for (CPhysicsBody* body : m_Bodies)
  {
    if (!body)
      continue;
    const bool filed = isFiledInGrid(body->getObjectType());
    if (filed)
      m_FiledBodies.push_back(body);
    if (!body->getParentBody())
    {
      m_RootBodies.push_back(body);
      if (filed)
        m_FiledRoots.push_back(body);
    }
  }
  m_RootsStale = false;
}

// The parameters are ignored: whether a body is a root is read afresh from its parent link.
void CSimulationThread::onAttachChanged(CPhysicsBody*, CPhysicsBody*, bool)
{
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
  ++m_uAttachChanges;
  rebuildRootBodies();
}

// Keeps one request for each body, so a newer one replaces the older. resolveAttachments reads a
// parent of −1 as a request to detach.
void CSimulationThread::queueAttach(CPhysicsBody* body, std::int32_t parentGid, std::int32_t site)
{
  if (body)
    m_PendingAttach[body] = {parentGid, site};
}

bool CSimulationThread::postBodyNotice(const char* text, const CGameObject* body)
{
  if (!m_Mission)
    return false;
  m_Mission->postTechChat(text, body);
  return true;
}

bool CSimulationThread::sendMissionMessage(std::int32_t target, std::int32_t type, std::int32_t param1,
                                           std::int32_t param2)
{
  if (!m_Mission)
    return false;
  SStructMessage message;
  message.m_iType = type;
  message.m_iParam1 = param1;
  message.m_iParam2 = param2;
  // MISSION_OWNER_TARGET is replaced by the mission's owner index; other targets pass through
  // unchanged.
  m_Mission->sendMissionMessage(target == MISSION_OWNER_TARGET ? m_Mission->ownerIndex() : target, message);
  return true;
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
      // If the id belongs to an object that is not a body, the request is dropped without any
      // change to the body's parent.
      if (auto* parent = dynamic_cast<CPhysicsBody*>(found))
      {
        // The old link is undone even when the parent is the same, because the site may differ.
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
    // erase returns the next entry, which is why the loop header does not advance the iterator.
    it = m_PendingAttach.erase(it);
    applied = true;
  }
  // One rebuild after the loop covers all requests applied in this pass.
  if (applied)
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
    rebuildRootBodies();
  }
}

CGameObject* CSimulationThread::getGameChat()
{
  if (!m_GameChat)
    for (CGameObject* object : m_Simulated)
      if (object && object->getObjectType() == GOT_GAMECHAT)
      {
        m_GameChat = object;
        break;
      }
  return m_GameChat;
}

const CSimulationThread::CBodyList& CSimulationThread::getTerrainBodies() const
{
  // Other threads get m_NoBodies, so they do not walk a list the simulation thread may be
  // changing.
  return isSimulationThread() ? m_StaticArrays : m_NoBodies;
}
} // namespace SimulationSystem
