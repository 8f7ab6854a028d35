#pragma once
// What a spawner needs of the world to give out records of a batch handler it keeps, so a gun's
// shot skips the factory's lookup by path. The simulation thread implements it.
#include <cstdint>

namespace SimulationSystem
{
class CBatchFactory;
class CBatchHandler;
class IObjectWorld;
struct SBatchObject;

class IBatchAllocator
{
public:
  virtual CBatchFactory* getBatchFactory() const = 0;
  // A new record of the handler under the world's batch lock; null when its pool is full.
  virtual SBatchObject* allocateBatchObject(CBatchHandler* handler) = 0;

protected:
  ~IBatchAllocator() = default;
};

// The handler of one fixed path, kept after the first spawn for as long as the world's factory
// keeps its set of handlers (its serial).
class CKnownBatchHandler
{
public:
  // A new record of the path's handler; expectedSize 0 takes any class and reports the record
  // size of its class through recordSize. Always the same path for one keeper.
  SBatchObject* spawn(IObjectWorld* world, const char* path, std::int32_t expectedSize,
                      std::int32_t* recordSize = nullptr);

private:
  IObjectWorld* m_pWorld = nullptr;
  IBatchAllocator* m_pAllocator = nullptr;
  CBatchHandler* m_pHandler = nullptr;
  std::uint64_t m_uHandlersSerial = 0;
  std::int32_t m_iRecordSize = 0;
};
} // namespace SimulationSystem
