/*
 * Script paths become handlers, and handlers hand out pooled records. A path is folded to a key,
 * loadHandler picks a prototype by the configuration's class name, and handlers of one class share
 * one pool. update steps the records and ended ones are queued by position; flushRemovals must
 * follow to take them out. On the network a new record leaves through broadcastObject and arrives
 * through onCreatePacket, which takes a slot on the sender's account. Handlers and pools are
 * dropped together, and the serial then changes so that kept pointers can be told stale.
 */
#include "effects/batch/BatchFactory.h"

#include "effects/batch/BatchClasses.h"
#include "effects/batch/BatchFireworks.h"
#include "effects/batch/BatchTrash.h"
#include "effects/batch/BatchFreeEffect.h"
#include "effects/batch/TrackHandler.h"
#include "effects/batch/BatchHandler.h"
#include "effects/batch/BatchPool.h"
#include "effects/batch/BatchExplosion.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/core/Pather.h"
#include "interfaces/net/NetPacket.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr auto DROP_REPORT_INTERVAL = std::chrono::seconds(10);
constexpr std::uint8_t ANNOUNCE_BYTE = 1;
constexpr const char* CATALOGUE_FOLDER = "LuaScripts/WorldObjects";

// Lower case, '\' separators; empty when longer than the limit.
std::string tablePath(const char* path, std::size_t limit)
{
  std::string out(path);
  if (out.size() > limit)
    return std::string();
  for (char& c : out)
    c = c == '/' ? '\\' : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return out;
}

std::int32_t readWord(const std::uint8_t* bytes)
{
  std::int32_t value;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

// Position and velocity of a received record are finite numbers.
bool hasFiniteMotion(const std::uint8_t* record, std::int32_t recordSize)
{
  double position[3];
  std::memcpy(position, record, sizeof(position));
  for (double value : position)
    if (!std::isfinite(value))
      return false;
  const std::int32_t offset = batchVelocityOffset(recordSize);
  if (offset < 0)
    return true;
  float velocity[3];
  std::memcpy(velocity, record + offset, sizeof(velocity));
  for (float value : velocity)
    if (!std::isfinite(value))
      return false;
  return true;
}

// Unique over the process: a factory made where a deleted one stood never repeats its serial.
std::uint64_t nextHandlersSerial()
{
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}
} // namespace

CBatchFactory::CBatchFactory(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CNetSimulated(gid, typeId, world, GOT_BATCHFACTORY), m_uHandlersSerial(nextHandlersSerial())
{
  // These have neither factory nor pool and hold no objects: they answer for class name, record
  // size and pool capacity, and createForPool makes the working handlers from them. A class
  // missing here cannot be loaded by a configuration.
  std::unique_ptr<CBatchHandler> prototypes[] = {
    std::make_unique<CBatchTrash>(nullptr, nullptr),         std::make_unique<CBatchRocketFireworks>(nullptr, nullptr),
    std::make_unique<CBatchBallistics>(nullptr, nullptr),    std::make_unique<CBatchTrashAnimated>(nullptr, nullptr),
    std::make_unique<CBatchExplosion>(nullptr, nullptr),     std::make_unique<CTrackHandler>(nullptr, nullptr),
    std::make_unique<CBatchFreeEffect>(nullptr, nullptr)};
  for (auto& prototype : prototypes)
  {
    std::string name = prototype->getClassName();
    m_Prototypes.emplace(std::move(name), std::move(prototype));
  }
}

CBatchFactory::~CBatchFactory()
{
  clearHandlersAndPools();
}

bool CBatchFactory::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CNetSimulated::init(config, attr))
    return false;
  if (!isNetworkReplica())
  {
    const SChannel& channel = getChannel(CH_ANNOUNCE);
    if (channel.m_pPacket)
    {
      channel.m_pPacket->open();
      channel.m_pPacket->add(1, &ANNOUNCE_BYTE);
      channel.m_pPacket->close();
      send(channel, ALL_PEERS, DELIVERY_MS);
    }
  }
  return true;
}

bool CBatchFactory::deinit()
{
  clearHandlersAndPools();
  return CNetSimulated::deinit();
}

void CBatchFactory::clearHandlersAndPools()
{
  for (SHandlerEntry& entry : m_Handlers)
  {
    // Clearing hands slots back to the pools, so the pools must outlive this loop and are deleted
    // last.
    entry.m_pHandler->clearObjects();
    delete entry.m_pHandler;
  }
  m_Handlers.freeStorage();
  // Queued removals hold pointers to the handlers just deleted, so they go too.
  m_Removals.freeStorage();
  for (SPoolEntry& entry : m_Pools)
    delete entry.m_pPool;
  m_Pools.freeStorage();
  // Records kept by a CFreeEffectHandle carry the old serial and are refused from here on.
  m_uHandlersSerial = nextHandlersSerial();
}

void CBatchFactory::update(double dt)
{
  CNetSimulated::update(dt);
  for (SHandlerEntry& entry : m_Handlers)
    entry.m_pHandler->updateObjects(float(dt));
}

void CBatchFactory::initNetChannels()
{
  initNetChannel(CH_ANNOUNCE, this, &CBatchFactory::acceptAnnounce, NETMODE_STATE, true);
  initNetChannel(CH_CREATE, this, &CBatchFactory::onCreatePacket, NETMODE_MESSAGE, false);
}

CBatchHandler* CBatchFactory::getHandler(std::int32_t index) const
{
  return index >= 0 && index < m_Handlers.size() ? m_Handlers[index].m_pHandler : nullptr;
}

CBatchHandler* CBatchFactory::findLoaded(const std::string& path) const
{
  for (const SHandlerEntry& entry : m_Handlers)
    if (path == entry.m_szPath)
      return entry.m_pHandler;
  return nullptr;
}

CBatchHandler* CBatchFactory::findHandlerByScript(const char* path)
{
  if (!path || !*path || std::strlen(path) > LOOKUP_MAX_LENGTH)
    return nullptr;
  // A longer path could not be filed as it is, and would load a new handler at every request.
  const std::string key = tablePath(path, PATH_MAX_LENGTH);
  if (key.empty())
    return nullptr;
  if (CBatchHandler* handler = findLoaded(key))
    return handler;
  return loadHandler(key.c_str()) ? m_Handlers.back().m_pHandler : nullptr;
}

SBatchObject* CBatchFactory::spawnObject(const char* path, std::int32_t expectedSize)
{
  CBatchHandler* handler = findHandlerByScript(path);
  // The size stands in for a type check: CFreeEffectHandle::create casts the result to its own
  // record type, so a path whose records have another length must give null. Zero accepts any
  // class.
  if (!handler || (expectedSize != 0 && expectedSize != handler->getRecordSize()))
    return nullptr;
  return handler->allocateObject();
}

bool CBatchFactory::loadHandler(const char* path)
{
  IObjectWorld* world = getWorld();
  const std::string key = tablePath(path, PATH_MAX_LENGTH);
  if (!world || key.empty() || m_EmptyPaths.count(key))
    return false;
  // Anything from a \x01 byte on stays in the key but not in the file name, so several handlers
  // can share one configuration. Without that byte find returns npos and substr keeps the whole
  // key.
  const std::string configPath = key.substr(0, key.find('\x01'));
  CFGREADER* config = world->getObjectConfig(configPath.c_str());
  if (!config || (config->GetAllVars() == 0 && config->GetAllBlocks() == 0))
  {
    // Only an empty or absent configuration is remembered; an unknown class or a failed init is
    // tried again at the next request.
    m_EmptyPaths.insert(key);
    return false;
  }
  std::string className = config->GetVarString("class_name", "");
  if (className.size() > PATH_MAX_LENGTH)
    className.resize(PATH_MAX_LENGTH);
  auto prototype = m_Prototypes.find(className);
  if (prototype == m_Prototypes.end())
    return false;
  SBatchPool* pool = getPool(className.c_str());
  if (!pool)
    return false;
  CBatchHandler* handler = prototype->second->createForPool(this, pool);
  if (!handler)
    return false;
  handler->setHandlerId(std::int32_t(CGameObjectFactory::getTypeId(key.c_str())));
  if (!handler->initFromConfig(config))
  {
    delete handler;
    return false;
  }
  // Zeroed first, and the key has at most 255 bytes, so the path copied below ends in a zero
  // within the 256-byte field.
  SHandlerEntry entry{};
  std::memcpy(entry.m_szPath, key.c_str(), key.size());
  entry.m_pHandler = handler;
  m_Handlers.push_back(entry);
  return true;
}

SBatchPool* CBatchFactory::getPool(const char* className)
{
  if (!className || std::strlen(className) > CLASS_MAX_LENGTH)
    return nullptr;
  for (SPoolEntry& entry : m_Pools)
    if (std::strcmp(entry.m_szClass, className) == 0)
      return entry.m_pPool;
  auto prototype = m_Prototypes.find(className);
  if (prototype == m_Prototypes.end())
    return nullptr;
  // Pools are only appended or dropped all at once, so the table size is the new pool's index and
  // a number no other pool has.
  const std::int32_t number = m_Pools.size();
  const std::int32_t capacity = prototype->second->getPoolCapacity();
  // Ids past the limit would run into the ids of other objects: such a pool is never made.
  const std::uint64_t lastId = std::uint64_t(capacity - 1) + std::uint64_t(number) * CBatchHandler::GID_POOL_STRIDE +
                               CBatchHandler::GID_BASE;
  // lastId follows the same sum as makeObjectGID, and the two must change together; 64 bits keep
  // it from wrapping before this test.
  if (lastId > CBatchHandler::GID_LIMIT)
  {
    char text[96];
    std::snprintf(text, sizeof(text), "Too many batch objects: no pool for %s", className);
    getWorld()->reportObjectError(text);
    return nullptr;
  }
  SPoolEntry entry{};
  std::memcpy(entry.m_szClass, className, std::strlen(className));
  entry.m_pPool = new SBatchPool(number, capacity, prototype->second->getRecordSize());
  m_Pools.push_back(entry);
  return entry.m_pPool;
}

void CBatchFactory::queueRemoval(CBatchHandler* handler, std::int32_t position)
{
  m_Removals.push_back(SRemoval{handler, position});
}

// Works through the queue in runs of one handler. Say a list holds a, b, c, d, e and the run is 1,
// 3: one pass leaves a, c, e. A position 4 queued later for that handler has two removed positions
// below it, so it becomes 2, which is still e.
void CBatchFactory::flushRemovals()
{
  std::int32_t i = 0;
  while (i < m_Removals.size())
  {
    CBatchHandler* handler = m_Removals[i].m_pHandler;
    // A run of one handler's removals; a step queues its ends in ascending order.
    std::int32_t end = i + 1;
    bool ascending = m_Removals[i].m_iPosition >= 0;
    for (; end < m_Removals.size() && m_Removals[end].m_pHandler == handler; ++end)
      ascending = ascending && m_Removals[end].m_iPosition > m_Removals[end - 1].m_iPosition;
    if (!ascending)
    {
      removeOneByOne(i);
      break;
    }
    m_RemovalScratch.clear();
    for (std::int32_t k = i; k < end; ++k)
      m_RemovalScratch.push_back(m_Removals[k].m_iPosition);
    handler->removeAscending(m_RemovalScratch.data(), m_RemovalScratch.size());
    // Later positions of the handler move down by the removals before them.
    for (std::int32_t k = end; k < m_Removals.size(); ++k)
      if (m_Removals[k].m_pHandler == handler)
        m_Removals[k].m_iPosition -= std::int32_t(
          std::lower_bound(m_RemovalScratch.begin(), m_RemovalScratch.end(), m_Removals[k].m_iPosition) -
          m_RemovalScratch.begin());
    i = end;
  }
  m_Removals.clear();
}

// With positions 3, 1, 4 on a list of five, removing 3 turns the 4 into 3 and removing 1 turns it
// into 2, so the last removal still hits the object that stood at 4. Every removal walks the rest
// of the queue, which is why ascending runs do not come here.
void CBatchFactory::removeOneByOne(std::int32_t from)
{
  for (std::int32_t i = from; i < m_Removals.size(); ++i)
  {
    const SRemoval removal = m_Removals[i];
    removal.m_pHandler->removeObjectAt(removal.m_iPosition);
    for (std::int32_t k = i + 1; k < m_Removals.size(); ++k)
      if (m_Removals[k].m_pHandler == removal.m_pHandler && m_Removals[k].m_iPosition > removal.m_iPosition)
        --m_Removals[k].m_iPosition;
  }
}

void CBatchFactory::takeSnapshots()
{
  // All pools swap before any handler copies: handlers of one class share a pool, and a swap
  // between their copies would split one snapshot over two areas.
  for (SPoolEntry& entry : m_Pools)
    entry.m_pPool->swapSnapshots();
  for (SHandlerEntry& entry : m_Handlers)
    entry.m_pHandler->copyLiveToSnapshot();
}

bool CBatchFactory::broadcastObject(CBatchHandler* handler, const SBatchObject* record)
{
  bool filed = false;
  for (const SHandlerEntry& entry : m_Handlers)
    filed = filed || entry.m_pHandler == handler;
  const SChannel& channel = getChannel(CH_CREATE);
  if (!filed || !channel.m_pPacket || !record)
    return false;
  const std::int32_t size = handler->getRecordSize();
  // The length counts the handler id and the record, not the 16 bytes before them. A 120-byte
  // fireworks record gives 124, in a packet of 140 bytes.
  const std::int32_t words[5] = {MSG_CREATED, 0, 0, 4 + size, handler->getHandlerId()};
  channel.m_pPacket->open();
  channel.m_pPacket->add(int(sizeof(words)), words);
  channel.m_pPacket->add(size, record);
  channel.m_pPacket->close();
  return send(channel, ALL_PEERS, DELIVERY_MS);
}

bool CBatchFactory::onCreatePacket(CNetPacket* packet)
{
  // Every outcome returns true, a dropped packet too. A packet shorter than the header is passed
  // over without being counted, and this check makes the reads at offsets 0, 12 and 16 valid.
  if (!packet || packet->size() < CREATE_HEADER_SIZE)
    return true;
  const std::uint8_t* bytes = packet->data();
  const std::int32_t peer = packet->sender();
  const std::int32_t length = readWord(bytes + 12);
  // The stated length must be the bytes that came.
  if (readWord(bytes) != MSG_CREATED || length < 4 || length != packet->size() - 16)
  {
    reportDroppedCopy("length", peer);
    return true;
  }
  CBatchHandler* handler = findHandlerById(readWord(bytes + 16));
  // The record must have exactly the length of this handler's class, since it is copied over a
  // live slot as a whole.
  if (!handler || length != handler->getRecordSize() + 4)
  {
    reportDroppedCopy(handler ? "length" : "handler", peer);
    return true;
  }
  const std::uint8_t* received = bytes + CREATE_HEADER_SIZE;
  if (!hasFiniteMotion(received, handler->getRecordSize()))
  {
    reportDroppedCopy("motion", peer);
    return true;
  }
  // A peer holds at most half of a pool, so that it cannot take the slots of this machine's own.
  if (!handler->getPool()->holdForPeer(peer))
  {
    reportDroppedCopy("pool share", peer);
    return true;
  }
  SBatchObject* record = handler->allocateFor(peer);
  if (!record)
  {
    // The share was taken before the slot, so it is given back when the pool has none left;
    // releaseEntry does this for records that got one.
    handler->getPool()->releaseForPeer(peer);
    return true;
  }
  // The copy below overwrites the whole record with the sender's bytes, whose pointers mean
  // nothing here. The sound made by initObject is kept aside and put back, or releaseObject could
  // not return it.
  SoundEngine::ISoundObject* sound = record->m_pSound;
  const bool hasSound = (record->m_Flags & SBatchObject::BOF_SOUND) != 0;
  std::memcpy(static_cast<void*>(record), received, std::size_t(handler->getRecordSize()));
  record->m_pHandler = handler;
  record->m_pSound = sound;
  // Dropping the broadcast bit keeps stepSignals from sending the copy out again; the sound bit
  // follows this machine's sound object, not the sender's.
  record->m_Flags = std::uint8_t((record->m_Flags & ~(SBatchObject::BOF_BROADCAST | SBatchObject::BOF_SOUND)) |
                                 SBatchObject::BOF_PEER_COPY | (hasSound ? SBatchObject::BOF_SOUND : 0));
  return true;
}

CBatchHandler* CBatchFactory::findHandlerById(std::int32_t handlerId)
{
  for (const SHandlerEntry& entry : m_Handlers)
    if (entry.m_pHandler->getHandlerId() == handlerId)
      return entry.m_pHandler;
  // The configurations of the world's objects are known by the type ids of their paths.
  if (m_Catalogue.empty())
    for (const std::string& path : CPather(CATALOGUE_FOLDER, "*.txt"))
      m_Catalogue.emplace(CGameObjectFactory::getTypeId(path.c_str()), path);
  // The catalogue is filled at the first id that no loaded handler has and kept from then on. An
  // id found in neither gives null, and the caller drops the packet.
  auto it = m_Catalogue.find(std::uint32_t(handlerId));
  return it == m_Catalogue.end() ? nullptr : findHandlerByScript(it->second.c_str());
}

void CBatchFactory::reportDroppedCopy(const char* why, std::int32_t peer)
{
  ++m_iDroppedCopies;
  const auto now = std::chrono::steady_clock::now();
  // The flag lets the first drop through at once. Drops at 0, 3 and 12 seconds give lines at 0 and
  // 12, the second saying 3 so far.
  if (m_bDropReported && now - m_LastDropReport < DROP_REPORT_INTERVAL)
    return;
  m_bDropReported = true;
  m_LastDropReport = now;
  char text[128];
  std::snprintf(text, sizeof(text), "Batch object of peer %d dropped (%s), %d so far", peer, why, m_iDroppedCopies);
  if (IObjectWorld* world = getWorld())
    world->reportObjectError(text);
}

void CBatchFactory::updateSounds()
{
  for (SHandlerEntry& entry : m_Handlers)
    entry.m_pHandler->updateSoundPositions();
}
} // namespace SimulationSystem
