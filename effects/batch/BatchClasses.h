#pragma once
// The class template of the batch classes: the kind, record size and pool of each.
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
} // namespace SimulationSystem
