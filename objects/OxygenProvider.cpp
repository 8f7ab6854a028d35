/*
 * Answers an attached place's oxygen supply from its root body, or 0 when there is none to ask.
 */
#include "objects/OxygenProvider.h"

#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
void COxygenProvider::setLinkedObject(CPhysicsBody* owner, CFGREADER*)
{
  m_pOwner = owner;
}

float COxygenProvider::getOxygenSupply()
{
  if (!m_pOwner || !m_pOwner->getParentBody())
    return 0.0f;
  auto* root = dynamic_cast<COxygenProvider*>(m_pOwner->getRootBody());
  // A root that is this same provider could otherwise call itself without end.
  return root && root != this ? root->getOxygenSupply() : 0.0f;
}
} // namespace SimulationSystem
