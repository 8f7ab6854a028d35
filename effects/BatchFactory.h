#pragma once
// The world's batched light objects (projectiles, explosions, debris): handlers of pooled
// records, as the world frame drives them. The handler kinds fill in their records later.
#include "objects/BatchObject.h"
#include "objects/Simulated.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SimulationSystem
{
class CBatchHandler
{
public:
  CBatchHandler(std::int32_t handlerId, std::string scriptPath, std::int32_t kind);
  virtual ~CBatchHandler() = default;

  // Batch records have GIDs of their own: the handler id above the record index.
  std::int32_t makeObjectGID(std::int32_t index) const;
  std::int32_t getHandlerId() const { return m_iHandlerId; }
  std::int32_t getKind() const { return m_iKind; }
  const std::string& getScriptPath() const { return m_sScriptPath; }
  std::int32_t getObjectCount() const { return m_iObjectCount; }
  // Adds one record; its index.
  std::int32_t addRecord();
  // The handler's class name, which hit effects act on.
  virtual const char* getClassName() const { return "CBatchHandler"; }
  // A cleared record of the pool (the oldest one when all are taken), carrying the class name.
  SBatchObject* spawnObject();

  virtual void update(float dt) {}
  virtual void swapBuffers() { ++m_iSwaps; }
  virtual void endFrame() { ++m_iEndFrames; }

  std::int32_t getSwapCount() const { return m_iSwaps; }
  std::int32_t getEndFrameCount() const { return m_iEndFrames; }

private:
  std::int32_t m_iHandlerId;
  std::string m_sScriptPath;
  std::int32_t m_iKind;
  std::int32_t m_iObjectCount = 0;
  std::int32_t m_iSwaps = 0;
  std::int32_t m_iEndFrames = 0;
  static constexpr std::size_t POOL_SIZE = 64;
  std::array<SBatchObject, POOL_SIZE> m_Pool{};
  std::size_t m_uNextPooled = 0;
};

// The debris handler classes that hit effects place; they fill in their flight and life later.
class CBatchTrash : public CBatchHandler
{
public:
  using CBatchHandler::CBatchHandler;
  const char* getClassName() const override { return "CBatchTrash"; }
};

class CBatchTrashAnimated : public CBatchHandler
{
public:
  using CBatchHandler::CBatchHandler;
  const char* getClassName() const override { return "CBatchTrashAnimated"; }
};

// The world's one batch factory (type GOT_BATCHFACTORY): the world finds it when it registers.
class CBatchFactory : public CSimulated
{
public:
  using CRemoval = std::pair<CBatchHandler*, std::int32_t>;

  CBatchFactory(std::int32_t gid, IObjectWorld* world);

  // The factory owns its handlers.
  CBatchHandler* addHandler(std::unique_ptr<CBatchHandler> handler);
  CBatchHandler* findHandlerByScript(const char* scriptPath, std::int32_t kind) const;
  CBatchHandler* findHandlerById(std::int32_t handlerId) const;
  std::size_t getHandlerCount() const { return m_Handlers.size(); }
  CBatchHandler* getHandler(std::size_t index) const { return m_Handlers[index].get(); }

  void update(double dt) override;

  // Records whose life ended, removed at the end of the frame.
  void queueRemoval(CBatchHandler* handler, std::int32_t index) { m_Removals.emplace_back(handler, index); }
  const std::vector<CRemoval>& getRemovals() const { return m_Removals; }
  void removeQueued() { m_Removals.clear(); }

private:
  std::vector<std::unique_ptr<CBatchHandler>> m_Handlers;
  std::vector<CRemoval> m_Removals;
};

// Places one explosion of the handler; the record index, or -1 without a handler.
std::int32_t setupExplosionObject(CBatchHandler* handler, const double direction[3], const double position[3],
                                  float scale, void* reserved);
} // namespace SimulationSystem
