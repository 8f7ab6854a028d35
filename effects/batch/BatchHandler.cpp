/*
 * Live objects of one configuration are kept as a list of entries that name slots in a pool shared
 * with other handlers of the class. allocateFor takes a free slot and initObject clears it, steps
 * go through stepObject, and endEntry only marks and queues an ended object; the factory's flush
 * later calls removeAscending or removeObjectAt, which give the slot back. A record keeps its slot
 * for life while its position in the list moves with removals, so a position is good only until
 * the next flush.
 */
#include "effects/batch/BatchHandler.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/sound/SoundManager.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace SimulationSystem
{
namespace
{
SoundEngine::ISoundManager* soundManagerOf(const CBatchFactory* factory)
{
  IObjectWorld* world = factory ? factory->getWorld() : nullptr;
  return world ? world->getSoundManager() : nullptr;
}
} // namespace

bool isParticleImage(const std::string& name)
{
  const std::size_t dot = name.rfind('.');
  // Exactly three characters must follow the last dot, so "smoke.EPL" passes and "smoke.epl2" does
  // not.
  if (dot == std::string::npos || name.size() - dot != 4)
    return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension == "epl";
}

CBatchHandler::CBatchHandler(CBatchFactory* factory, SBatchPool* pool, std::int32_t kind)
  : m_pFactory(factory)
  , m_pPool(pool)
  , m_iKind(kind)
  , m_VisualNames(std::make_shared<TVisualNames>())
{
}

CBatchHandler::~CBatchHandler() = default;

std::int32_t CBatchHandler::getPoolNumber() const
{
  return m_pPool ? m_pPool->m_iNumber : -1;
}

bool CBatchHandler::initFromConfig(CFGREADER* config)
{
  if (!config)
    return true;
  m_sObjectName = config->GetVarString("object_name", "");
  std::string image;
  if (const CFGVARIABLE* visual = config->GetVar("visualimage"); visual && visual->valueCount() >= 2)
    image = visual->text(0);
  m_fVisualRadius = config->GetVarFloat("visualradius", 0.5f);
  m_sSoundScript = config->GetVarString("soundscript", "");
  m_fSoundStrength = config->GetVarFloat("SoundStrength", 0.0f);
  m_fSoundTime = config->GetVarFloat("SoundTime", m_fSoundTime);
  m_uImageAttributes = std::uint16_t(config->GetVarInt("ImageAttr", 0));
  if (const CFGVARIABLE* names = config->GetVar("imageattrs"))
    for (int i = 0; i < names->valueCount(); ++i)
      m_uImageAttributes = std::uint16_t(m_uImageAttributes | CPhysicsBody::imageAttrBits(names->text(i)));
  m_sConfigPath = config->GetFileName() ? config->GetFileName() : "";
  setVisualImage(std::move(image));
  return true;
}

void CBatchHandler::setVisualImage(std::string image)
{
  if (image.size() > VISUAL_NAME_MAX)
    image.resize(VISUAL_NAME_MAX);
  // Tested after the cut, so the flag fits the name as stored: a name that lost its extension is
  // not a particle image.
  m_uParticleVisual = isParticleImage(image) ? 1 : 0;
  // A new map: readers holding the old one keep it whole.
  auto names = std::make_shared<TVisualNames>();
  (*names)[0] = std::move(image);
  m_VisualNames = std::move(names);
}

std::string CBatchHandler::getVisualImage() const
{
  auto it = m_VisualNames->find(0);
  return it == m_VisualNames->end() ? std::string() : it->second;
}

bool CBatchHandler::initObject(SBatchObject* record)
{
  // Clears the full size of the derived class's record, because the slot may hold a former
  // object's data; derived classes therefore call this before setting their own fields.
  std::memset(static_cast<void*>(record), 0, std::size_t(getRecordSize()));
  record->m_pHandler = this;
  SoundEngine::ISoundManager* sounds = m_sSoundScript.empty() ? nullptr : soundManagerOf(m_pFactory);
  if (sounds)
  {
    record->m_pSound = sounds->getSoundObject(m_sSoundScript.c_str());
    if (record->m_pSound)
      record->m_Flags |= SBatchObject::BOF_SOUND;
  }
  if (m_uParticleVisual)
    record->m_Flags |= SBatchObject::BOF_PARTICLE;
  return true;
}

void CBatchHandler::releaseObject(SBatchObject* record)
{
  if (!record->m_pSound)
    return;
  if (SoundEngine::ISoundManager* sounds = soundManagerOf(m_pFactory))
    sounds->releaseSoundObject(record->m_pSound);
  record->m_pSound = nullptr;
  record->m_Flags &= std::uint8_t(~SBatchObject::BOF_SOUND);
}

bool CBatchHandler::stepObject(float dt, SBatchObject* record)
{
  stepCommon(dt, record);
  return false;
}

void CBatchHandler::stepSignals(float dt, SBatchObject* record)
{
  // Sent at the first step instead of at allocation, so that fields the spawner fills in between
  // go along. The bit is cleared before sending, so the copy does not carry it.
  if (record->m_iStepCount == 0 && (record->m_Flags & SBatchObject::BOF_BROADCAST))
  {
    record->m_Flags &= std::uint8_t(~SBatchObject::BOF_BROADCAST);
    if (m_pFactory)
      m_pFactory->broadcastObject(this, record);
  }
  ++record->m_iStepCount;
  const float t = float(record->m_iStepCount) * dt;
  if ((record->m_Flags & SBatchObject::BOF_SOUND) && record->m_pSound)
  {
    // With SoundTime 2 and SoundStrength 0.8, the level at 0.5 s is 0.75 × 0.8 = 0.6. A SoundTime
    // of 0 takes the first branch and is never divided by.
    const float level = t >= m_fSoundTime ? 0.0f : std::clamp(1.0f - t / m_fSoundTime, 0.0f, 1.0f) * m_fSoundStrength;
    record->m_pSound->setLVar(SOUND_LEVEL_VALUE, level);
    if (record->m_iSoundStarts < 1)
    {
      record->m_pSound->play(SOUND_START_TYPE, false);
      ++record->m_iSoundStarts;
    }
  }
}

SBatchObject* CBatchHandler::allocateFor(std::int32_t peer)
{
  if (!m_pPool || m_pPool->m_FreeList.empty())
    return nullptr;
  // The list works as a stack, the slot freed last being used first; the record's address is fixed
  // until release.
  const std::int32_t slot = m_pPool->m_FreeList.back();
  m_pPool->m_FreeList.resize(m_pPool->m_FreeList.size() - 1, false);
  m_Active.push_back(SActiveEntry{slot, 0, std::int16_t(peer)});
  SBatchObject* record = liveRecord(slot);
  initObject(record);
  return record;
}

void CBatchHandler::releaseEntry(const SActiveEntry& entry)
{
  releaseObject(liveRecord(entry.m_iSlot));
  if (entry.m_iSlot >= 0 && entry.m_iSlot < m_pPool->m_iCapacity)
    m_pPool->m_FreeList.push_back(entry.m_iSlot);
  if (entry.m_iPeer >= 0)
    m_pPool->releaseForPeer(entry.m_iPeer);
}

void CBatchHandler::removeObjectAt(std::int32_t position)
{
  if (position < 0 || position >= m_Active.size())
    return;
  releaseEntry(m_Active[position]);
  m_Active.removeAt(position);
}

// Positions must rise strictly. With entries a to e and positions 1, 3, c moves to place 1 and e
// to 2, leaving three. A repeated position would never match again and would block those after it;
// positions past the end are ignored.
void CBatchHandler::removeAscending(const std::int32_t* positions, std::int32_t count)
{
  if (count <= 0 || positions[0] < 0)
    return;
  // One pass: the slots go back in the order of the positions, the rest of the list closes up.
  std::int32_t kept = std::min(positions[0], m_Active.size());
  std::int32_t next = 0;
  for (std::int32_t i = kept; i < m_Active.size(); ++i)
  {
    if (next < count && positions[next] == i)
    {
      releaseEntry(m_Active[i]);
      ++next;
      continue;
    }
    m_Active[kept++] = m_Active[i];
  }
  m_Active.resize(kept, false);
}

void CBatchHandler::updateObjects(float dt)
{
  stepLiveRecords(dt, [this](float t, SBatchObject* record) { return stepObject(t, record); });
}

void CBatchHandler::endEntry(std::int32_t position)
{
  // The entry is not taken out here, so all positions queued in a step refer to the same list.
  if (m_pFactory)
    m_pFactory->queueRemoval(this, position);
  m_Active[position].m_uEnded = 1;
  m_Ended.push_back(m_Active[position].m_iSlot);
}

void CBatchHandler::copyLiveToSnapshot()
{
  const std::size_t size = std::size_t(m_pPool->m_iRecordSize);
  // Only slots in use are copied, so the snapshot's other slots keep older bytes and must not be
  // read as current.
  for (const SActiveEntry& entry : m_Active)
  {
    const std::size_t offset = std::size_t(entry.m_iSlot) * size;
    std::memcpy(m_pPool->m_pLatest + offset, m_pPool->m_pLive + offset, size);
  }
}

void CBatchHandler::clearObjects()
{
  // Front to back, then the list at once: taking the front entry one at a time moved all the rest
  // each time, a quadratic stall for a full pool.
  for (const SActiveEntry& entry : m_Active)
    releaseEntry(entry);
  m_Active.clear();
}

void CBatchHandler::updateSoundPositions()
{
  if (m_sSoundScript.empty())
    return;
  for (const SActiveEntry& entry : m_Active)
  {
    const SBatchObject* record = liveRecord(entry.m_iSlot);
    // A record not stepped yet has not started its sound, and an ended one is about to give it
    // back.
    if (entry.m_uEnded || !record->m_pSound || record->m_iStepCount == 0)
      continue;
    // Identity rotation, with the position in elements 12 to 14.
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, record->m_Position[0], record->m_Position[1],
                         record->m_Position[2], 1};
    record->m_pSound->setTransform(matrix);
  }
}

std::int32_t CBatchHandler::getPoolSlot(std::int32_t position) const
{
  return position >= 0 && position < m_Active.size() ? m_Active[position].m_iSlot : -1;
}

SBatchObject* CBatchHandler::getRecordAddress(std::int32_t position, std::uint8_t areaFlags) const
{
  if (position < 0 || position >= m_Active.size())
    return nullptr;
  // The live bit wins over any others; another non-zero value gives the previous snapshot and zero
  // the latest.
  std::uint8_t* area = (areaFlags & AREA_LIVE) ? m_pPool->m_pLive : areaFlags ? m_pPool->m_pPrevious : m_pPool->m_pLatest;
  return reinterpret_cast<SBatchObject*>(area + std::size_t(m_Active[position].m_iSlot) *
                                                  std::size_t(m_pPool->m_iRecordSize));
}

std::int32_t CBatchHandler::makeObjectGID(std::int32_t position) const
{
  if (position < 0 || position >= m_Active.size())
    return -1;
  // Slot 5 of pool 2 gives 5 + 2 × stride + base, and the shift comes after the limit test. With
  // this same sum getPool turns down a pool whose last id would pass the limit.
  const std::uint32_t value =
    std::uint32_t(m_Active[position].m_iSlot) + std::uint32_t(getPoolNumber()) * GID_POOL_STRIDE + GID_BASE;
  if (value > GID_LIMIT && m_pFactory && m_pFactory->getWorld())
    m_pFactory->getWorld()->reportObjectError("Too many batch objects");
  return std::int32_t(value << GID_SHIFT);
}
} // namespace SimulationSystem
