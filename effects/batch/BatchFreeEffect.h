#pragma once
// Free effects: records their owner moves and animates; one lives until its owner lets it go,
// then for its release delay.
#include "effects/batch/BatchClasses.h"
#include "effects/batch/FreeEffect.h"

namespace SimulationSystem
{
class CBatchFreeEffect : public TBatchClass<CBatchFreeEffect, 41, SBatchFreeEffectRecord::SIZE, 8192>
{
public:
  using TBatchClass::TBatchClass;
  const char* getClassName() const override { return "CBatchFreeEffect"; }
  bool initFromConfig(CFGREADER* config) override;
  bool initObject(SBatchObject* record) override;
  bool stepObject(float dt, SBatchObject* record) override;

private:
  float m_fDestroyDelay = 0.0f;
  float m_fInitDestroyDelay = 0.0f;
};
} // namespace SimulationSystem
