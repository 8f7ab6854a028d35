/*
 * Maps GIDs to objects without owning them, and keeps the newest error text until getError() takes
 * it. Whichever side goes first tells the other: a dying object detaches itself, and a dying
 * controller clears the pointer in each object still registered.
 */
#include "interfaces/net/NetObjectController.h"

#include "interfaces/net/NetObject.h"

#include <chrono>
#include <cstdio>

CNetObjectController::~CNetObjectController()
{
  // Objects may outlive the client; they then simply stop sending.
  auto objects = std::move(m_Objects);
  for (auto& [gid, object] : objects)
    object->onDetached();
}

bool CNetObjectController::attach(CNetObject* object)
{
  auto [it, added] = m_Objects.emplace(object->getGid(), object);
  // Attaching the same object twice succeeds; only a different object under the same GID is an
  // error.
  if (!added && it->second != object)
  {
    char text[96];
    std::snprintf(text, sizeof(text), "Network object #%x is already registered", object->getGid());
    m_sError = text;
    return false;
  }
  return true;
}

void CNetObjectController::detach(CNetObject* object)
{
  auto it = m_Objects.find(object->getGid());
  // The pointer is compared as well, so an object that attach() refused cannot remove the one
  // holding its GID.
  if (it != m_Objects.end() && it->second == object)
    m_Objects.erase(it);
}

CNetObject* CNetObjectController::find(std::uint32_t gid) const
{
  auto it = m_Objects.find(gid);
  return it == m_Objects.end() ? nullptr : it->second;
}

bool CNetObjectController::onDeleted(std::uint32_t gid)
{
  // With a handler set, nothing is detached here; that is left to the handler.
  if (m_pDeleted)
    return (*m_pDeleted)(gid);
  if (CNetObject* object = find(gid))
  {
    detach(object);
    object->onDetached();
  }
  return true;
}

std::string CNetObjectController::getError()
{
  std::string text = std::move(m_sError);
  m_sError.clear();
  return text;
}

void CNetObjectController::setPeerError(int sender, const char* kind, const std::string& text)
{
  // Log volume is a matter of real time, whatever pace the world steps at.
  const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  std::string line = m_PeerErrors.pass(sender, kind, text, now);
  // An empty line means the throttle held this one back, and the error already waiting is kept.
  if (!line.empty())
    m_sError = std::move(line);
}
