#include "objects/CommandMonitor.h"

#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
bool CCommandMonitor::deinit()
{
  if (m_pBody && m_pBody->getCommandMonitor() == this)
    m_pBody->setCommandMonitor(nullptr);
  m_pBody = nullptr;
  return CSimulated::deinit();
}
} // namespace SimulationSystem
