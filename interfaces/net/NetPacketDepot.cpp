/*
 * Brings each received packet to the object that holds its GID, or else to the missing-object
 * handler, and counts those that find neither. It serves one controller at a time, which must be
 * withdrawn with forget() before it is destroyed, or later packets would be looked up through a
 * dangling pointer.
 */
#include "interfaces/net/NetPacketDepot.h"

#include "interfaces/net/NetObject.h"
#include "interfaces/net/NetObjectController.h"
#include "interfaces/net/NetPacket.h"

namespace
{
CNetPacketDepot g_Depot;
}

CNetPacketDepot* CGNetPacketDepot::sm_p = &g_Depot;

void CNetPacketDepot::init(TIFunctor1<bool, unsigned>* deleted, CNetObjectController* controller)
{
  m_pDeleted = deleted;
  // The controller being replaced must stop calling a handler that now belongs to its successor.
  if (m_pController && m_pController != controller)
    m_pController->init(nullptr);
  m_pController = controller;
  if (controller)
    controller->init(deleted);
}

bool CNetPacketDepot::dispatch(CNetPacket* packet)
{
  std::uint32_t gid = packet->header().getGid();
  if (m_pController)
  {
    if (CNetObject* object = m_pController->find(gid))
      return object->receive(packet);
  }
  if (!m_pMissing)
  {
    ++m_uUnhandled;
    return false;
  }
  ++m_uMissingCalls;
  return (*m_pMissing)(packet);
}

bool CNetPacketDepot::dispatchDeleted(std::uint32_t gid)
{
  return m_pController ? m_pController->onDeleted(gid) : false;
}

void CNetPacketDepot::forget(CNetObjectController* controller)
{
  // A controller that was already replaced must not clear the current one.
  if (m_pController == controller)
  {
    m_pController = nullptr;
    m_pDeleted = nullptr;
  }
}
