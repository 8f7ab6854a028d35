#pragma once
// View effect state of the local player's view: the effect level that crew bots raise each frame,
// the last view change, and a registry of camera-model nodes looked up by node id.
#include "base/QuickVector.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class CSimulationThread;
}

class CViewEffects
{
public:
  explicit CViewEffects(SimulationSystem::CSimulationThread* owner);
  ~CViewEffects() = default;

  CViewEffects(const CViewEffects&) = delete;
  CViewEffects& operator=(const CViewEffects&) = delete;

  // Stored as given: the last writer of a frame wins.
  void setViewEffectLevel(float level) { m_fViewEffectLevel = level; }
  float getViewEffectLevel() const { return m_fViewEffectLevel; }

  void noteViewChange(std::int32_t counter, double clock, float step);
  std::int32_t getViewChangeCounter() const { return m_iViewChangeCounter; }
  double getViewChangeClock() const { return m_dViewChangeClock; }
  float getViewChangeStep() const { return m_fViewChangeStep; }

  // The node's 4 x 4 transform, or nullptr (always while the registry is switched off).
  const double* findNodeMatrix(std::int32_t nodeId) const;

  // Low 32 bits of the 64-bit FNV-1a hash of the id's four bytes, lowest first.
  static std::uint32_t hashNodeId(std::int32_t nodeId);

  SimulationSystem::CSimulationThread* getOwner() const { return m_pOwner; }

private:
  struct SNodeRecord
  {
    double m_Transform[16];
  };

  // Stamp 0: empty, ends a probe; the current generation: live; anything else: removed.
  struct SNodeSlot
  {
    std::uint32_t m_uStamp;
    std::uint32_t m_uHash;
    std::int32_t m_iNodeId;
    std::int32_t m_iRecord;
  };

  std::int32_t m_iRegistrySwitch = 0;
  std::vector<SNodeRecord> m_NodeRecords;
  CQuickVector<SNodeSlot> m_Slots[2];
  CQuickVector<SNodeSlot>* m_pCurrentSlots = &m_Slots[0];
  CQuickVector<SNodeSlot>* m_pOtherSlots = &m_Slots[1];
  std::uint32_t m_uGeneration = 1;
  CQuickVector<std::int32_t> m_List;
  std::int32_t m_iViewChangeCounter = 0;
  double m_dViewChangeClock = 0.0;
  float m_fViewEffectLevel = 0.0f;
  float m_fViewChangeStep = 0.02f;
  SimulationSystem::CSimulationThread* m_pOwner;
  void* m_pReserved = nullptr;
};
