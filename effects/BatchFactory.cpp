/*
 * Keeps the batch handlers, looks them up by script and kind or by id, and passes each world
 * update to them in the order they were added. A handler counts its records and hands out pool
 * slots in a ring; its id and a record's index together form the record's GID.
 */
#include "effects/BatchFactory.h"

#include <cstring>

namespace SimulationSystem
{
CBatchHandler::CBatchHandler(std::int32_t handlerId, std::string scriptPath, std::int32_t kind)
  : m_iHandlerId(handlerId)
  , m_sScriptPath(std::move(scriptPath))
  , m_iKind(kind)
{
}

std::int32_t CBatchHandler::makeObjectGID(std::int32_t index) const
{
  // The low 20 bits hold the index and the handler id sits above them: handler 3, record 5 gives
  // 3145733. An index above 1048575 loses its high bits.
  return std::int32_t((std::uint32_t(m_iHandlerId) << 20) | (std::uint32_t(index) & 0xFFFFFu));
}

std::int32_t CBatchHandler::addRecord()
{
  return m_iObjectCount++;
}

SBatchObject* CBatchHandler::spawnObject()
{
  addRecord();
  // The ring has 64 slots, so the 64th spawn after this one clears and reuses the returned record.
  SBatchObject& object = m_Pool[m_uNextPooled];
  m_uNextPooled = (m_uNextPooled + 1) % POOL_SIZE;
  object = SBatchObject();
  object.m_pHandlerClass = getClassName();
  return &object;
}

CBatchFactory::CBatchFactory(std::int32_t gid, IObjectWorld* world)
  : CSimulated(gid, world, GOT_BATCHFACTORY)
{
}

CBatchHandler* CBatchFactory::addHandler(std::unique_ptr<CBatchHandler> handler)
{
  m_Handlers.push_back(std::move(handler));
  return m_Handlers.back().get();
}

CBatchHandler* CBatchFactory::findHandlerByScript(const char* scriptPath, std::int32_t kind) const
{
  for (const auto& handler : m_Handlers)
  {
    if (handler->getKind() == kind && scriptPath && handler->getScriptPath() == scriptPath)
      return handler.get();
  }
  return nullptr;
}

CBatchHandler* CBatchFactory::findHandlerById(std::int32_t handlerId) const
{
  for (const auto& handler : m_Handlers)
  {
    if (handler->getHandlerId() == handlerId)
      return handler.get();
  }
  return nullptr;
}

void CBatchFactory::update(double dt)
{
  for (const auto& handler : m_Handlers)
    handler->update(float(dt));
}

std::int32_t setupExplosionObject(CBatchHandler* handler, const double*, const double*, float, void*)
{
  return handler ? handler->addRecord() : -1;
}
} // namespace SimulationSystem
