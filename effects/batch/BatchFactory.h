#pragma once
// The world's one owner of batch handlers and pools: loads a handler the first time a script path
// is asked for, gives out pooled objects by path, steps the handlers, removes ended objects after
// the step, keeps the snapshots the track recorder reads, and sends new objects to the peers.
#include "base/QuickVector.h"
#include "objects/NetSimulated.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace SimulationSystem
{
class CBatchHandler;
class CTerrainArray;
struct SBatchObject;
struct SBatchPool;

class CBatchFactory : public CNetSimulated
{
public:
  static constexpr int CH_ANNOUNCE = 4;
  static constexpr int CH_CREATE = 5;
  static constexpr std::size_t PATH_MAX_LENGTH = 255;
  static constexpr std::size_t LOOKUP_MAX_LENGTH = 511;
  static constexpr std::size_t CLASS_MAX_LENGTH = 31;
  static constexpr std::int32_t MSG_CREATED = 0;
  static constexpr int CREATE_HEADER_SIZE = 20;
  static constexpr std::uint16_t ALL_PEERS = 0xFFFF;

  struct SHandlerEntry
  {
    char m_szPath[256];
    CBatchHandler* m_pHandler;
  };
  struct SRemoval
  {
    CBatchHandler* m_pHandler;
    std::int32_t m_iPosition;
  };
  struct SPoolEntry
  {
    char m_szClass[32];
    SBatchPool* m_pPool;
  };

  CBatchFactory(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CBatchFactory() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void update(double dt) override;
  void initNetChannels() override;

  // The handler of a script path, loaded at the first request; null for an empty path or one
  // that has no handler.
  CBatchHandler* findHandlerByScript(const char* path);
  // A new record of the path's handler; null without a handler, when a non-zero expected record
  // size differs from the handler's, or when the pool is full.
  SBatchObject* spawnObject(const char* path, std::int32_t expectedSize);
  bool loadHandler(const char* path);
  SBatchPool* getPool(const char* className);
  void queueRemoval(CBatchHandler* handler, std::int32_t position);
  void flushRemovals();
  void takeSnapshots();
  bool broadcastObject(CBatchHandler* handler, const SBatchObject* record);
  bool onCreatePacket(CNetPacket* packet);
  void updateSounds();

  const CQuickVector<SRemoval>& getRemovalQueue() const { return m_Removals; }
  const CQuickVector<SHandlerEntry>& getHandlerTable() const { return m_Handlers; }
  std::int32_t getHandlerCount() const { return m_Handlers.size(); }
  CBatchHandler* getHandler(std::int32_t index) const;
  const CQuickVector<SPoolEntry>& getPoolTable() const { return m_Pools; }
  // Creation packets of peers dropped so far.
  std::int32_t getDroppedCopies() const { return m_iDroppedCopies; }
  // The world's terrain, where explosions leave their ground images; the world keeps it set.
  void setTerrainArray(CTerrainArray* terrain) { m_pTerrain = terrain; }
  CTerrainArray* getTerrainArray() const { return m_pTerrain; }
  // Names the set of handlers the factory holds: new for every factory and again whenever it drops
  // its handlers, so a handler kept by a spawner stays valid while the serial is the same.
  std::uint64_t getHandlersSerial() const { return m_uHandlersSerial; }

private:
  bool acceptAnnounce(CNetPacket*) { return true; }
  // One error line for a dropped creation packet, at most one per interval.
  void reportDroppedCopy(const char* why, std::int32_t peer);
  void clearHandlersAndPools();
  // The removals from the position on, each moving the later ones of its handler down.
  void removeOneByOne(std::int32_t from);
  CBatchHandler* findLoaded(const std::string& path) const;
  // The handler of a type id: a loaded one, else the one of the catalogued configuration path.
  CBatchHandler* findHandlerById(std::int32_t handlerId);

  std::map<std::string, std::unique_ptr<CBatchHandler>> m_Prototypes;
  CQuickVector<SHandlerEntry> m_Handlers;
  CQuickVector<SRemoval> m_Removals;
  CQuickVector<std::int32_t> m_RemovalScratch;
  CQuickVector<SPoolEntry> m_Pools;
  // Paths whose configuration is empty: answered at once without reading again.
  std::set<std::string> m_EmptyPaths;
  std::map<std::uint32_t, std::string> m_Catalogue;
  std::int32_t m_iDroppedCopies = 0;
  std::uint64_t m_uHandlersSerial;
  std::chrono::steady_clock::time_point m_LastDropReport{};
  bool m_bDropReported = false;
  CTerrainArray* m_pTerrain = nullptr;
};
} // namespace SimulationSystem
