/*
 * Connects the track's recorders to the live world in both directions. For recording, they count
 * and step through the objects and create a tracker for an id. For replay, they create a
 * stand-alone object or handler and bind a new tracker to it; when creation fails the tracker gets
 * id -1 and drives nothing. The physics recorder also keeps a map of wanted attachments, filled by
 * queueAttach and worked through after a successful tick, because a parent may not be available
 * when its child asks for it.
 */
#include "recording/tracks/TrackRecorders.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "mission/GameMission.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "objects/ObjectAttr.h"
#include "objects/VehicleTypes.h"
#include "recording/tracks/HandlerTracker.h"
#include "recording/tracks/MissionTracker.h"
#include "recording/tracks/PhysicsTracker.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackBody.h"
#include "effects/batch/TrackHandler.h"
#include "recording/tracks/TrackMission.h"
#include "recording/tracks/TrackWorld.h"

#include <atomic>
#include <string>

namespace SimulationSystem
{
namespace
{
// A factory of another class counts as recording all bodies.
bool recordsEveryBody(CRecorderFactory* factory)
{
  auto* sim = dynamic_cast<CRecorderFactorySim*>(factory);
  return !sim || sim->recordsEveryBody();
}

CGameObject* createReplay(ITrackWorld* world, const char* script)
{
  SObjectAttr attr;
  return world ? world->createObject(script, 0, &attr) : nullptr;
}

void removeReplay(ITrackWorld* world, CObjectTracker* tracker)
{
  // An id of -1 means the tracker never got a world object, so there is nothing to remove.
  if (CGameObject* object = world && tracker->getId() != -1 ? world->getObject(tracker->getId()) : nullptr)
    world->removeObject(object);
}
} // namespace

std::int32_t CPhysicsRecorder::countObjects()
{
  ITrackWorld* world = m_pFactory->getWorld();
  if (!world)
    return 0;
  const auto& bodies = world->getBodies();
  // The setting is refreshed before counting because skipsBody reads the stored copy.
  m_bEveryBody = recordsEveryBody(m_pFactory);
  if (m_bEveryBody)
    return bodies.size();
  std::int32_t count = 0;
  for (const CPhysicsBody* body : bodies)
    count += skipsBody(body) ? 0 : 1;
  return count;
}

bool CPhysicsRecorder::skipsBody(const CPhysicsBody* body) const
{
  // Only vehicle types are ever skipped, and only when the factory does not ask for all bodies.
  return !m_bEveryBody && isVehicleObjectType(body->getGameObjectType());
}

void CPhysicsRecorder::first()
{
  m_bEveryBody = recordsEveryBody(m_pFactory);
  // Starting at -1 lets next() find the first body that is not skipped.
  m_iIndex = -1;
  next();
}

void CPhysicsRecorder::next()
{
  ITrackWorld* world = m_pFactory->getWorld();
  const std::int32_t count = world ? world->getBodies().size() : 0;
  std::int32_t index = m_iIndex + 1;
  // The bound keeps the prefetch from reading past the list: with 20 bodies, index 3 fetches body
  // 19 and index 4 fetches nothing.
  if (index + PREFETCH_AHEAD < count)
    __builtin_prefetch(world->getBodies()[index + PREFETCH_AHEAD]);
  while (index < count && skipsBody(world->getBodies()[index]))
    ++index;
  // Past the end the iteration stays on the last body.
  m_iIndex = index < count ? index : count - 1;
}

std::int32_t CPhysicsRecorder::currentId()
{
  ITrackWorld* world = m_pFactory->getWorld();
  if (!world || m_iIndex < 0 || m_iIndex >= world->getBodies().size())
    return -1;
  return world->getBodies()[m_iIndex]->getId();
}

CObjectTracker* CPhysicsRecorder::createTracker(std::int32_t id)
{
  return new CPhysicsTracker(this, id);
}

CObjectTracker* CPhysicsRecorder::createReplayObject()
{
  CGameObject* object = createReplay(m_pFactory->getWorld(), REPLAY_SCRIPT);
  auto* body = dynamic_cast<CPhysicsBody*>(object);
  auto* tracker = new CPhysicsTracker(this, body ? body->getId() : -1);
  // An object of another class is left alone: the tracker then drives nothing.
  if (auto* replay = dynamic_cast<CTrackBody*>(object))
    replay->setTracker(tracker);
  return tracker;
}

void CPhysicsRecorder::removeReplayObject(CObjectTracker* tracker)
{
  ITrackWorld* world = m_pFactory->getWorld();
  if (CGameObject* object = world && tracker->getId() != -1 ? world->getObject(tracker->getId()) : nullptr)
  {
    // The map is keyed by the body's pointer, so the entry goes before the object is removed;
    // otherwise resolveAttachments could use a dead body.
    m_Pending.erase(dynamic_cast<CPhysicsBody*>(object));
    world->removeObject(object);
  }
  // The tracker goes last, as its id was needed to find the object.
  destroyTracker(tracker);
}

bool CPhysicsRecorder::readTick()
{
  // After a failed read the pending attachments stay queued.
  if (!CRecorder::readTick())
    return false;
  resolveAttachments();
  return true;
}

void CPhysicsRecorder::queueAttach(CPhysicsBody* body, std::int32_t parentId, std::int32_t siteId)
{
  if (body)
    m_Pending[body] = {parentId, siteId};
}

void CPhysicsRecorder::resolveAttachments()
{
  ITrackWorld* world = m_pFactory->getWorld();
  for (auto entry = m_Pending.begin(); entry != m_Pending.end();)
  {
    CPhysicsBody* body = entry->first;
    const auto [parentId, siteId] = entry->second;
    bool done = false;
    // A detachment is finished at once, even if the body has no parent.
    if (parentId == -1)
    {
      if (CPhysicsBody* parent = body->getParentBody())
        parent->detachChild(body);
      done = true;
    }
    else if (auto replay = m_Replay.find(parentId); replay != m_Replay.end() && world)
    {
      auto* parent = dynamic_cast<CPhysicsBody*>(world->getObject(replay->second->getId()));
      done = parent && parent->attachChild(body, siteId);
    }
    // Erasing returns the following entry, so the loop goes on with a valid iterator.
    entry = done ? m_Pending.erase(entry) : std::next(entry);
  }
}

std::int32_t CMissionRecorder::countObjects()
{
  ITrackWorld* world = m_pFactory->getWorld();
  return world && world->getMission() ? 1 : 0;
}

std::int32_t CMissionRecorder::currentId()
{
  ITrackWorld* world = m_pFactory->getWorld();
  CGameMission* mission = world ? world->getMission() : nullptr;
  // The iteration index plays no part, since there is at most one mission.
  return mission ? mission->getId() : -1;
}

CObjectTracker* CMissionRecorder::createTracker(std::int32_t id)
{
  return new CMissionTracker(this, id);
}

CObjectTracker* CMissionRecorder::createReplayObject()
{
  CGameObject* object = createReplay(m_pFactory->getWorld(), REPLAY_SCRIPT);
  auto* tracker = new CMissionTracker(this, object ? object->getId() : -1);
  if (auto* replay = dynamic_cast<CTrackMission*>(object))
    replay->setTracker(tracker);
  return tracker;
}

void CMissionRecorder::removeReplayObject(CObjectTracker* tracker)
{
  removeReplay(m_pFactory->getWorld(), tracker);
  destroyTracker(tracker);
}

std::int32_t CHandlerRecorder::countObjects()
{
  auto* sim = dynamic_cast<CRecorderFactorySim*>(m_pFactory);
  ITrackWorld* world = m_pFactory->getWorld();
  CBatchFactory* batch = world ? world->getBatchFactory() : nullptr;
  // Handlers count only when the factory is a CRecorderFactorySim that records them.
  return sim && sim->recordsHandlers() && batch ? std::int32_t(batch->getHandlerCount()) : 0;
}

CObjectTracker* CHandlerRecorder::createTracker(std::int32_t id)
{
  // Undoes currentId: handler 2 is named 40002 << 10 = 40962048, and shifting back and subtracting
  // 40000 gives 2.
  return new CHandlerTracker(this, (id >> ID_SHIFT) - ID_BASE);
}

CObjectTracker* CHandlerRecorder::createReplayObject()
{
  // Every replay handler is a handler of its own: the script key carries a counter.
  static std::atomic<std::int32_t> counter{0};
  ITrackWorld* world = m_pFactory->getWorld();
  CBatchFactory* batch = world ? world->getBatchFactory() : nullptr;
  if (!batch)
    return new CHandlerTracker(this, -1);
  // The count before the lookup becomes the new handler's index: with 7 handlers before and 8
  // after, the tracker gets 7.
  const std::int32_t before = batch->getHandlerCount();
  std::string key = std::string(REPLAY_SCRIPT) + char(1) + std::to_string(counter++);
  auto* handler = dynamic_cast<CTrackHandler*>(batch->findHandlerByScript(key.c_str()));
  // If the count did not grow by exactly one, that index cannot be relied on, so the tracker is
  // left unbound.
  if (!handler || batch->getHandlerCount() != before + 1)
    return new CHandlerTracker(this, -1);
  auto* tracker = new CHandlerTracker(this, std::int32_t(before));
  handler->setSource(tracker);
  return tracker;
}

void CHandlerRecorder::removeReplayObject(CObjectTracker* tracker)
{
  // The replay handler stays in the batch factory.
  destroyTracker(tracker);
}
} // namespace SimulationSystem
