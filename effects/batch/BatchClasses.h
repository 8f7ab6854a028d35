#pragma once
// The debris and fireworks handler classes: their kinds, record sizes and pools, and the
// class template of the batch classes.
// PLACEHOLDER: debris and fireworks wait for their flight and life; until then their objects
// take the common step once and end.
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

class CBatchTrash : public TBatchClass<CBatchTrash, 14, SBatchTrashRecord::SIZE, 8192>
{
public:
  using TBatchClass::TBatchClass;
  const char* getClassName() const override { return "CBatchTrash"; }
};

class CBatchTrashAnimated : public TBatchClass<CBatchTrashAnimated, 14, SBatchTrashAnimatedRecord::SIZE, 1024>
{
public:
  using TBatchClass::TBatchClass;
  const char* getClassName() const override { return "CBatchTrashAnimated"; }
};

class CBatchRocketFireworks : public TBatchClass<CBatchRocketFireworks, 39, BATCH_FIREWORKS_SIZE, 8192>
{
public:
  using TBatchClass::TBatchClass;
  const char* getClassName() const override { return "CBatchRocketFireworks"; }
};
} // namespace SimulationSystem
