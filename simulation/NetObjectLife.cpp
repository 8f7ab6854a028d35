// Objects of other peers in this world: made on their first packet, removed when their owner
// deletes them or leaves, and the whole world emptied when the local client's link is gone.
#include "simulation/SimulationThread.h"

#include "interfaces/net/Client.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetObject.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/ServerThread.h"
#include "mission/GameMission.h"
#include "objects/GameObject.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectAttr.h"

#include <OpenThreads/ScopedLock>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Out-queue ids.
constexpr std::int32_t SOUT_CONNECTION_LOST = 14;
constexpr std::int32_t SOUT_DISCONNECTED = 15;

// Undoes a replica that did not make it into the world.
void discardReplica(CGameObjectFactory& factory, CGameObject* object)
{
  const auto& owned = factory.getObjectList();
  if (std::find(owned.begin(), owned.end(), object) != owned.end())
    factory.eraseObj(object);
  else
    delete object;
}
} // namespace

bool CSimulationThread::onNetObjectMissing(CNetPacket* packet)
{
  if (!m_Factory || !packet)
    return false;
  const SNetPacketHeader& header = packet->header();
  // Any peer may address a message to any GID: only the owner's own traffic makes a replica, a
  // message only when the sender the hub stamped is the peer the GID names.
  if (header.getMode() == NETMODE_MESSAGE && packet->sender() != std::int32_t(header.getIndex()))
    return false;
  // A host made every object under its own index itself: one it does not hold is not a replica.
  if (m_NetMode == SNM_SERVER && std::int32_t(header.getIndex()) == CGNetIndex::sm_p->get())
    return false;
  if (overReplicaCap(header.getIndex()))
    return false;
  // A singleton is taken only from the host, index 0; a type known to be one is refused before
  // anything is built (building a chat alone reads files from disk).
  const bool fromHost = m_NetMode != SNM_SERVER && header.getIndex() == 0;
  if (!fromHost && m_SingletonTypes.count(header.getTypeId()))
    return false;
  CFGREADER* config = nullptr;
  CGameObject* object = m_Factory->create(header.getTypeId(), std::int32_t(header.getGid()), &config);
  if (object && isSingletonType(object->getObjectType()))
  {
    noteSingletonType(header.getTypeId());
    if (!fromHost)
    {
      discardReplica(*m_Factory, object);
      object = nullptr;
    }
  }
  if (object)
  {
    bool added;
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
      added = addObject(object, true);
    }
    if (added)
    {
      // The real attributes arrive with the object's own packets.
      SObjectAttr attr;
      object->init(config, &attr);
    }
    else
    {
      discardReplica(*m_Factory, object);
      object = nullptr;
    }
  }
  auto* net = dynamic_cast<CNetObject*>(object);
  const bool parsed = net && net->parse(packet);
  // After its first packet the object stands where its owner put it.
  if (m_NetMode == SNM_SERVER && m_Mission)
    m_Mission->onRemoteObjectCreated(object);
  return parsed;
}

bool CSimulationThread::isSingletonType(std::int32_t objectType)
{
  return objectType == GOT_MISSION || objectType == GOT_GAMECHAT || objectType == GOT_BATCHFACTORY ||
         objectType == GOT_STATICARRAY;
}

void CSimulationThread::noteSingletonType(std::uint32_t typeId)
{
  // The hub then drops a client's packets of the type before they reach this world.
  if (m_SingletonTypes.insert(typeId).second && m_Server)
    m_Server->addHostOnlyType(typeId);
}

bool CSimulationThread::overReplicaCap(std::uint32_t index)
{
  // The host's objects are the world: only clients are held to the cap.
  if (index == 0 || m_ObjectsPerIndex[index & NET_INDEX_MASK] < m_iMaxClientObjects)
    return false;
  if (m_uRefusedReplicas++ == 0 || m_iCappedIndex != std::int32_t(index))
  {
    char text[256];
    std::snprintf(text, sizeof(text), "Client %u holds %d objects: the objects it names beyond them are refused",
                  unsigned(index), int(m_iMaxClientObjects));
    m_Factory->pushError(text);
    m_iCappedIndex = std::int32_t(index);
  }
  return true;
}

bool CSimulationThread::onNetObjectDeleted(unsigned gid)
{
  if (CGameObject* object = getObject(std::int32_t(gid)))
    removeObject(object);
  return true;
}

bool CSimulationThread::onQuitClient()
{
  if (!m_Factory)
    return false;
  int index = m_Client ? m_Client->getCurrRemouteIndex() : -1;
  if (m_Mission && m_NetMode != SNM_CLIENT)
  {
    if (const SPlayerRecord* player = m_Mission->findPlayer(index))
    {
      char text[1024];
      std::snprintf(text, sizeof(text), "sysPilotExit;%.*s", int(strnlen(player->m_sName, sizeof(player->m_sName))),
                    player->m_sName);
      postSystemChat(text, "system");
    }
    m_Mission->onPlayerQuit(index);
  }
  // One pass: the leaving client's objects by GID, then each removed if a removal before it has
  // not taken it along already.
  std::vector<std::int32_t> leaving;
  for (CGameObject* object : m_Factory->getObjectList())
    if (auto* net = dynamic_cast<CNetObject*>(object); net && net->getMyIndex() == index)
      leaving.push_back(object->getId());
  for (std::int32_t gid : leaving)
    if (CGameObject* object = getObject(gid))
      removeObject(object);
  return true;
}

bool CSimulationThread::onConnectionLost()
{
  removeAllObjects();
  PostOutMessage(SOUT_CONNECTION_LOST, nullptr, 0);
  return true;
}

bool CSimulationThread::onDisconnection()
{
  removeAllObjects();
  PostOutMessage(SOUT_DISCONNECTED, nullptr, 0);
  return true;
}
} // namespace SimulationSystem
