/*
 * Keeps the last view change and finds node transforms in an open-addressed hash table. A slot
 * leads to a record index, and the record holds the matrix.
 */
#include "objects/ViewEffects.h"

CViewEffects::CViewEffects(SimulationSystem::CSimulationThread* owner)
  : m_pOwner(owner)
{
  // The probe masks with size - 1, so any other size must be a power of two too.
  m_pCurrentSlots->resize(16, true);
}

void CViewEffects::noteViewChange(std::int32_t counter, double clock, float step)
{
  m_iViewChangeCounter = counter;
  m_dViewChangeClock = clock;
  m_fViewChangeStep = step;
}

std::uint32_t CViewEffects::hashNodeId(std::int32_t nodeId)
{
  std::uint32_t value = std::uint32_t(nodeId);
  // Low halves of the 64-bit constants suffice, as higher bits never carry down.
  std::uint32_t hash = 0x84222325u;
  for (int i = 0; i < 4; ++i)
    hash = (hash ^ ((value >> (8 * i)) & 0xFFu)) * 0x1B3u;
  return hash;
}

const double* CViewEffects::findNodeMatrix(std::int32_t nodeId) const
{
  if (m_iRegistrySwitch == 0)
    return nullptr;
  const CQuickVector<SNodeSlot>& slots = *m_pCurrentSlots;
  int size = slots.size();
  if (size == 0)
    return nullptr;
  std::uint32_t hash = hashNodeId(nodeId);
  // The slot count is a power of two.
  int index = int(hash & std::uint32_t(size - 1));
  for (int step = 0; step < size; ++step, index = (index + 1) & (size - 1))
  {
    const SNodeSlot& slot = slots[index];
    if (slot.m_uStamp == 0)
      return nullptr;
    // Slots of another generation are stepped over, so entries behind them stay reachable.
    if (slot.m_uStamp == m_uGeneration && slot.m_uHash == hash && slot.m_iNodeId == nodeId &&
        slot.m_iRecord >= 0 && std::size_t(slot.m_iRecord) < m_NodeRecords.size())
      return m_NodeRecords[std::size_t(slot.m_iRecord)].m_Transform;
  }
  return nullptr;
}
