/*
 * Hands out records for one fixed path, looking the path up through the world until a handler is
 * kept, then allocating straight from that handler while the factory's serial is unchanged.
 */
#include "effects/batch/BatchAllocator.h"

#include "effects/batch/BatchFactory.h"
#include "objects/BatchObject.h"
#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
SBatchObject* CKnownBatchHandler::spawn(IObjectWorld* world, const char* path, std::int32_t expectedSize,
                                        std::int32_t* recordSize)
{
  // A handler kept from another world must not be used in this one.
  if (world != m_pWorld)
  {
    m_pWorld = world;
    m_pAllocator = dynamic_cast<IBatchAllocator*>(world);
    m_pHandler = nullptr;
  }
  if (!world)
    return nullptr;
  // A world that is no IBatchAllocator gives no factory, so every spawn looks up the path.
  CBatchFactory* factory = m_pAllocator ? m_pAllocator->getBatchFactory() : nullptr;
  if (m_pHandler && factory && m_uHandlersSerial == factory->getHandlersSerial())
  {
    if (recordSize)
      *recordSize = m_iRecordSize;
    return m_pAllocator->allocateBatchObject(m_pHandler);
  }
  std::int32_t size = expectedSize;
  SBatchObject* record = expectedSize != 0 ? world->spawnBatchObject(path, expectedSize)
                                           : spawnAnyBatchObject(world, path, &size);
  if (!record)
    return nullptr;
  if (recordSize)
    *recordSize = size;
  if (factory)
  {
    m_pHandler = record->m_pHandler;
    // Taken after the spawn, to match the handler just found.
    m_uHandlersSerial = factory->getHandlersSerial();
    m_iRecordSize = size;
  }
  return record;
}
} // namespace SimulationSystem
