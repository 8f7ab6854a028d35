#pragma once
// One batch configuration script: reads it, initialises, steps and releases the records of its
// objects in the pool of its class, gives each its sound and names each with a global id.
#include "base/QuickVector.h"
#include "effects/batch/BatchPool.h"
#include "objects/BatchObject.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CFGREADER;

namespace SimulationSystem
{
class CBatchFactory;

class CBatchHandler
{
public:
  struct SActiveEntry
  {
    std::int32_t m_iSlot;
    std::uint8_t m_uEnded;
    // The peer whose copy the record is; -1 for a record of this machine.
    std::int16_t m_iPeer;
  };
  using TVisualNames = std::map<std::int32_t, std::string>;

  static constexpr std::int32_t DEFAULT_POOL_CAPACITY = 8192;
  static constexpr std::uint32_t GID_BASE = 40000;
  static constexpr std::uint32_t GID_POOL_STRIDE = 8192;
  static constexpr std::uint32_t GID_LIMIT = 3000000;
  static constexpr int GID_SHIFT = 10;
  // Area flags of getRecordAddress.
  static constexpr std::uint8_t AREA_LIVE = 0x80;
  static constexpr int SOUND_LEVEL_VALUE = 398;
  static constexpr int SOUND_START_TYPE = 249;
  static constexpr std::size_t VISUAL_NAME_MAX = 79;

  CBatchHandler(CBatchFactory* factory, SBatchPool* pool, std::int32_t kind);
  CBatchHandler(const CBatchHandler&) = delete;
  CBatchHandler& operator=(const CBatchHandler&) = delete;

  // A handler of this class for the pool (prototypes make the handlers of their class).
  virtual CBatchHandler* createForPool(CBatchFactory* factory, SBatchPool* pool) const = 0;
  // One step of a live record; false ends it. The common part, which every class runs first.
  virtual bool stepObject(float dt, SBatchObject* record);
  virtual ~CBatchHandler();
  virtual std::int32_t getRecordSize() const = 0;
  virtual std::int32_t getPoolCapacity() const { return DEFAULT_POOL_CAPACITY; }
  virtual bool initObject(SBatchObject* record);
  virtual void releaseObject(SBatchObject* record);
  virtual bool initFromConfig(CFGREADER* config);
  virtual void clearObjects();
  virtual void updateSoundPositions();
  virtual float getVisualRadius() const { return m_fVisualRadius; }
  virtual const char* getClassName() const = 0;

  // A new live record from the end of the free list, or null when the pool is full.
  SBatchObject* allocateObject() { return allocateFor(-1); }
  void removeObjectAt(std::int32_t position);
  // Removes the objects at strictly ascending list positions in one pass over the list.
  void removeAscending(const std::int32_t* positions, std::int32_t count);
  // Every live record one step on; an ended one is queued for removal.
  virtual void updateObjects(float dt);
  void copyLiveToSnapshot();
  std::int32_t getObjectCount() const { return m_Active.size(); }
  std::int32_t getPoolSlot(std::int32_t position) const;
  const CQuickVector<std::int32_t>& getEndedList() const { return m_Ended; }
  // Bit 7 of the area flags: the live area; other non-zero flags: the previous snapshot; zero: the
  // latest snapshot. Null for a position outside the list.
  SBatchObject* getRecordAddress(std::int32_t position, std::uint8_t areaFlags) const;
  // (slot + pool number × 8192 + 40000) << 10; -1 for a position outside the list.
  std::int32_t makeObjectGID(std::int32_t position) const;

  std::int32_t getHandlerId() const { return m_iHandlerId; }
  void setHandlerId(std::int32_t id) { m_iHandlerId = id; }
  std::int32_t getKind() const { return m_iKind; }
  void setKind(std::int32_t kind) { m_iKind = kind; }
  const std::string& getConfigPath() const { return m_sConfigPath; }
  const std::string& getObjectName() const { return m_sObjectName; }
  const std::string& getSoundScript() const { return m_sSoundScript; }
  std::string getVisualImage() const;
  // Visual image 0, cut to its longest name; a particle effect by its extension.
  void setVisualImage(std::string image);
  std::uint16_t getImageAttributes() const { return m_uImageAttributes; }
  void setImageAttributes(std::uint16_t attributes) { m_uImageAttributes = attributes; }
  bool isParticleVisual() const { return m_uParticleVisual != 0; }
  float getSoundStrength() const { return m_fSoundStrength; }
  float getSoundTime() const { return m_fSoundTime; }
  SBatchPool* getPool() const { return m_pPool; }
  CBatchFactory* getFactory() const { return m_pFactory; }
  std::int32_t getPoolNumber() const;

protected:
  SBatchObject* liveRecord(std::int32_t slot) const
  {
    return reinterpret_cast<SBatchObject*>(m_pPool->liveRecord(slot));
  }
  // The common part of a step: the step count, and the broadcast and sound of a record that has them.
  void stepCommon(float dt, SBatchObject* record)
  {
    if (record->m_Flags & (SBatchObject::BOF_BROADCAST | SBatchObject::BOF_SOUND))
      stepSignals(dt, record);
    else
      ++record->m_iStepCount;
  }
  // The live records stepped a block at a time: the class first looks the block's records over
  // (changing none of them), then steps each in list order with what it found.
  static constexpr std::int32_t STEP_BLOCK = 16;
  template <class TPrepare, class TStep>
  void stepLiveBlocks(float dt, TPrepare prepare, TStep step)
  {
    m_Ended.clear();
    SBatchObject* records[STEP_BLOCK];
    for (std::int32_t first = 0; first < m_Active.size(); first += STEP_BLOCK)
    {
      const std::int32_t count = std::min(STEP_BLOCK, m_Active.size() - first);
      for (std::int32_t j = 0; j < count; ++j)
      {
        const SActiveEntry& entry = m_Active[first + j];
        records[j] = entry.m_uEnded ? nullptr : liveRecord(entry.m_iSlot);
      }
      prepare(records, count);
      for (std::int32_t j = 0; j < count; ++j)
        if (records[j] && !step(dt, records[j], j))
          endEntry(first + j);
    }
  }
  // The live records stepped in one loop by the class's own step, called directly.
  template <class TStep>
  void stepLiveRecords(float dt, TStep step)
  {
    m_Ended.clear();
    for (std::int32_t i = 0; i < m_Active.size(); ++i)
      if (!m_Active[i].m_uEnded && !step(dt, liveRecord(m_Active[i].m_iSlot)))
        endEntry(i);
  }

private:
  friend class CBatchFactory;

  // A new record held for the peer (-1: this machine's own).
  SBatchObject* allocateFor(std::int32_t peer);
  // The record released, its slot back on the free list, the peer's share given back.
  void releaseEntry(const SActiveEntry& entry);
  // The record at the list position ended this step: queued for removal.
  void endEntry(std::int32_t position);
  void stepSignals(float dt, SBatchObject* record);

  CBatchFactory* m_pFactory;
  float m_fSoundStrength = 0.0f;
  float m_fSoundTime = 1.0f;
  SBatchPool* m_pPool;
  std::int32_t m_iKind;
  CQuickVector<std::int32_t> m_Ended;
  CQuickVector<SActiveEntry> m_Active;
  std::uint16_t m_uImageAttributes = 0;
  std::int32_t m_iHandlerId = 0;
  std::uint8_t m_uParticleVisual = 0;
  float m_fVisualRadius = 0.5f;
  std::string m_sSoundScript;
  std::string m_sConfigPath;
  std::string m_sObjectName;
  std::shared_ptr<TVisualNames> m_VisualNames;
};

// True when the text after the last '.' of the name is "epl" in any letter case.
bool isParticleImage(const std::string& name);
} // namespace SimulationSystem
