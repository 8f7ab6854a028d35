#pragma once
// A recorder turns one class of world objects into one chunk per tick of a track file and back
// into replay objects. It keeps one tracker per object; it knows which objects exist, which
// appeared and which left, and how the chunk is framed:
//   flags u8 (bit 0 removed, bit 1 created, bit 2 updated section follows);
//   removed: u16 n, n u32 ids; created: u16 n, n × (u32 id, u16 length, record bytes);
//   updated: u16 n, n × (u32 id, u32 length, update bytes).
#include "base/QuickVectorMap.h"
#include "interfaces/common/MemStream.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace SimulationSystem
{
class CObjectTracker;
class CRecorderFactory;

class CRecorder
{
public:
  enum : std::uint8_t
  {
    CHUNK_REMOVED = 0x01,
    CHUNK_CREATED = 0x02,
    CHUNK_UPDATED = 0x04,
  };

  // The objects a recorder tracks at once: the most a chunk's 16-bit counts can name.
  static constexpr std::int32_t MAX_RECORDED = 65535;

  explicit CRecorder(CRecorderFactory* factory) : m_pFactory(factory) {}
  virtual ~CRecorder();

  CRecorder(const CRecorder&) = delete;
  CRecorder& operator=(const CRecorder&) = delete;

  // The objects of this class to record this tick, and the iteration over them.
  virtual std::int32_t countObjects() { return 0; }
  virtual void first() {}
  virtual void next() {}
  virtual std::int32_t currentId() { return -1; }
  virtual CObjectTracker* createTracker(std::int32_t id) { return nullptr; }
  virtual void destroyTracker(CObjectTracker* tracker);
  // A replay object in the world with its tracker; always a tracker, which may drive nothing.
  virtual CObjectTracker* createReplayObject() = 0;
  // Removes the tracker's replay object and deletes the tracker.
  virtual void removeReplayObject(CObjectTracker* tracker) = 0;

  virtual bool writeTick();
  // False when the chunk is malformed or the file ends inside it.
  virtual bool readTick();
  virtual bool onAdded() { return true; }
  virtual void clear();
  virtual void onObjectRemoved(std::int32_t id);
  virtual std::int32_t getReplayId(std::int32_t recordedId) const;
  virtual std::int32_t getRecordedId(std::int32_t replayId) const;
  virtual void prepareWrite() {}
  virtual void prepareRead() {}

  // Removes every replay object (the factory's rewind).
  void resetPlayback();
  CRecorderFactory* getFactory() const { return m_pFactory; }
  // Sorted ids beside their trackers: every tick looks each recorded object up.
  using CTrackerTable = CQuickVectorMap<std::int32_t, CObjectTracker*, 3, 16, nullptr>;
  const CTrackerTable& getRecordedTrackers() const { return m_Recorded; }
  const std::map<std::int32_t, CObjectTracker*>& getReplayTrackers() const { return m_Replay; }

protected:
  CRecorderFactory* m_pFactory;
  CMemStream m_Scratch;
  std::vector<std::int32_t> m_Removed;
  CTrackerTable m_Recorded;
  // The recorded tracker of an id, or null.
  CObjectTracker* findRecorded(std::int32_t id) const
  {
    const int index = m_Recorded.find(id);
    return index < 0 ? nullptr : m_Recorded.valueAt(index);
  }
  std::map<std::int32_t, CObjectTracker*> m_Replay;

private:
  // Removes every replay object and its tracker.
  void dropReplays();
  bool readRemoved();
  bool readCreated();
  bool readUpdated();
  void writeCreated();
  void writeUpdated(std::int32_t count);

  // An update's id and length ahead of its bytes.
  static constexpr std::int32_t UPDATE_HEADER = 8;
  // One object's update, built before it joins the section.
  CMemStream m_Update;
  // Objects between fetching a tracker's memory and writing it.
  static constexpr std::ptrdiff_t PREFETCH_AHEAD = 4;
  std::vector<std::pair<std::int32_t, CObjectTracker*>> m_Updates;
};
} // namespace SimulationSystem
