/*
 * Gives a client's ping scaled by 0.001, or zero without a client; index −1 selects the local
 * peer.
 */
#include "interfaces/net/Client.h"
#include "interfaces/net/NetIndex.h"
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
float CSimulationThread::getClientPing(int index) const
{
  if (!m_Client)
    return 0.0f;
  if (index == -1)
    index = CGNetIndex::sm_p->get() & 0x3FF;
  return float(m_Client->getPing(index) * 0.001);
}
} // namespace SimulationSystem
