#pragma once
// The class template of the batch classes, and the fireworks handler class: its kind, record
// size and pool.
// PLACEHOLDER: fireworks wait for their flight and life; until then their objects take the
// common step once and end.
#include "effects/batch/BatchHandler.h"

namespace SimulationSystem
{
template <class Self, std::int32_t KIND, std::int32_t SIZE, std::int32_t CAPACITY>
class TBatchClass : public CBatchHandler
{
public:
  TBatchClass(CBatchFactory* factory, SBatchPool* pool) : CBatchHandler(factory, pool, KIND) {}

  CBatchHandler* createForPool(CBatchFactory* factory, SBatchPool* pool) const override
  {
    return new Self(factory, pool);
  }
  std::int32_t getRecordSize() const override { return SIZE; }
  std::int32_t getPoolCapacity() const override { return CAPACITY; }
};

class CBatchRocketFireworks : public TBatchClass<CBatchRocketFireworks, 39, BATCH_FIREWORKS_SIZE, 8192>
{
public:
  using TBatchClass::TBatchClass;
  const char* getClassName() const override { return "CBatchRocketFireworks"; }
};
} // namespace SimulationSystem
