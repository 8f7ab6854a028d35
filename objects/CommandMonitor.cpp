/*
 * Takes the monitored body out of its shared group and cuts the link between monitor and body. The
 * group id is looked up through the body's command, so the group has to be left before the body
 * pointer is dropped.
 */
#include "objects/CommandMonitor.h"

#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "objects/SharedGroup.h"

namespace SimulationSystem
{
bool CCommandMonitor::deinit()
{
  leaveGroup();
  // The body may already carry another monitor, whose link must stay.
  if (m_pBody && m_pBody->getCommandMonitor() == this)
    m_pBody->setCommandMonitor(nullptr);
  m_pBody = nullptr;
  return CSimulated::deinit();
}

CSharedGroup* CCommandMonitor::getSharedGroup()
{
  if (m_pBody)
    m_pBody->getCommandRaw(GROUP_COMMAND, m_iGroupId);
  if (m_iGroupId == -1 || !m_pWorld)
    return nullptr;
  return dynamic_cast<CSharedGroup*>(m_pWorld->getObject(m_iGroupId));
}

void CCommandMonitor::leaveGroup()
{
  // Set even when there was nothing to leave: a later group is not left again.
  const bool left = m_bLeftGroup;
  m_bLeftGroup = true;
  if (left || !m_pBody)
    return;
  if (CSharedGroup* group = getSharedGroup())
  {
    group->excludeMember(m_pBody->getId());
    m_pBody->setCommandI(GROUP_COMMAND, std::uint32_t(-1), 2);
  }
}
} // namespace SimulationSystem
