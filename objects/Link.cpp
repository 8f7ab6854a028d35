/*
 * Holds two bodies by id and by pointer, and uses the bodies' listener lists to learn when a
 * pointer must go. setEnds releases, stores the ids and then resolves them, while resolveEnds may
 * run again later for an end whose body was not found.
 */
#include "objects/Link.h"

#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
void CLink::onBodyReleased(CGameObject* body)
{
  for (int end = 0; end < 2; ++end)
    if (body && m_pEndBodies[end] && static_cast<CGameObject*>(m_pEndBodies[end]) == body)
    {
      m_EndIds[end] = -1;
      m_pEndBodies[end] = nullptr;
    }
}

void CLink::releaseEnd(int end)
{
  if (CPhysicsBody* body = m_pEndBodies[end])
  {
    body->removeListener(this, nullptr);
    // Cleared also when a subclass answered the release otherwise.
    m_pEndBodies[end] = nullptr;
  }
}

void CLink::setEnds(std::int32_t first, std::int32_t second)
{
  const std::int32_t ids[2] = {first, second};
  // Release comes before the new ids are stored: onBodyReleased sets the id of a dropped end to -1
  // and would erase a new one.
  for (int end = 0; end < 2; ++end)
    if (m_pEndBodies[end] && m_pEndBodies[end]->getId() != ids[end])
      releaseEnd(end);
  m_EndIds[0] = first;
  m_EndIds[1] = second;
  resolveEnds();
}

void CLink::resolveEnds()
{
  for (int end = 0; end < 2; ++end)
  {
    if (m_EndIds[end] == -1 || m_pEndBodies[end] || !m_pLinkWorld)
      continue;
    auto* body = dynamic_cast<CPhysicsBody*>(m_pLinkWorld->getObject(m_EndIds[end]));
    if (!body)
      continue;
    body->removeListener(nullptr, this);
    m_pEndBodies[end] = body;
  }
}

void CLink::releaseEnds()
{
  for (int end = 0; end < 2; ++end)
    releaseEnd(end);
}
} // namespace SimulationSystem
