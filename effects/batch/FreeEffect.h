#pragma once
// The record of a free effect (an effect its owner places and animates every frame, an aircraft's
// trails for one) and an owner's hold on one.
#include "objects/BatchObject.h"

#include <cstdint>

namespace SimulationSystem
{
class CBatchFactory;

struct SBatchFreeEffectRecord : SBatchObject
{
  static constexpr std::int32_t SIZE = BATCH_FREE_EFFECT_SIZE;

  std::uint8_t m_uReleased;
  std::uint8_t m_Unused81[3];
  float m_fRemainingDelay;
  float m_fReleaseDelay;
  std::uint8_t m_Unused92[4];
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SBatchFreeEffectRecord, m_uReleased) == 80 &&
              offsetof(SBatchFreeEffectRecord, m_fRemainingDelay) == 84 &&
              offsetof(SBatchFreeEffectRecord, m_fReleaseDelay) == 88);
#pragma GCC diagnostic pop
static_assert(sizeof(SBatchFreeEffectRecord) == SBatchFreeEffectRecord::SIZE);

// The owner lets the effect go: it shows nothing more and ends once its release delay has run.
void releaseFreeEffect(SBatchFreeEffectRecord* record);

// One free effect of the world's batch factory held by its owner. The record stays where it is
// until released, so the hold is good for as long as the factory keeps the handlers it had when
// the effect was made (the factory's handler serial).
class CFreeEffectHandle
{
public:
  // A new free effect of the script through the world; false (nothing held) without a factory,
  // for a script of another class, or when the pool is full.
  bool create(IObjectWorld* world, const CBatchFactory* factory, const char* path);
  // The record while its factory still holds it; null otherwise.
  SBatchFreeEffectRecord* get(const CBatchFactory* factory) const;
  bool isHeld() const { return m_pRecord != nullptr; }
  // Lets the effect go when its factory still holds it; forgotten either way.
  void release(const CBatchFactory* factory);
  void forget() { m_pRecord = nullptr; }

private:
  SBatchFreeEffectRecord* m_pRecord = nullptr;
  std::uint64_t m_uSerial = 0;
};
} // namespace SimulationSystem
