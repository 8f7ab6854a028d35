/*
 * Writes and reads one recorder's chunk for each tick. Writing compares the objects the derived
 * class iterates with the trackers in m_Recorded, then emits removed, created and updated sections
 * in that order; reading applies them in the same order to the replay trackers in m_Replay, keyed
 * by the recorded id. Removals are queued by onObjectRemoved() and leave with the next
 * writeTick(). m_Scratch is shared by the sections, so each user closes it before the next relies
 * on it. A malformed section makes readTick() return false, with the trackers read so far still
 * held in m_Replay.
 */
#include "recording/tracks/Recorder.h"

#include "recording/tracks/ObjectTracker.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackBytes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace SimulationSystem
{
namespace
{
// One more than 65535, the largest length a created record's 16-bit field can hold, so
// readCreated() can read the record without a further check.
constexpr std::int32_t CREATED_BUFFER = 65536;

// The ids created this tick; reused every tick (trackers run on the simulation thread only).
std::vector<std::int32_t>& newIds()
{
  static std::vector<std::int32_t> ids = [] {
    std::vector<std::int32_t> reserved;
    reserved.reserve(16);
    return reserved;
  }();
  return ids;
}

template <class T>
void writeField(CRecorderFactory* factory, T value)
{
  factory->writeBytes(&value, std::int32_t(sizeof(T)));
}

template <class T>
bool readField(CRecorderFactory* factory, T& value)
{
  return factory->readBytes(&value, std::int32_t(sizeof(T))) == std::int32_t(sizeof(T));
}
} // namespace

CRecorder::~CRecorder()
{
  // clear() is the owner's task; whatever it left is freed here.
  for (CObjectTracker* tracker : m_Recorded.values())
    delete tracker;
  // Plain delete, because the derived class is already destroyed here: its destroyTracker() can't
  // be reached and removeReplayObject() is pure virtual.
  for (auto& entry : m_Replay)
    delete entry.second;
}

void CRecorder::destroyTracker(CObjectTracker* tracker)
{
  delete tracker;
}

bool CRecorder::writeTick()
{
  const std::int32_t count = countObjects();
  std::uint8_t flags = 0;
  if (!m_Removed.empty())
    flags |= CHUNK_REMOVED;
  // The trackers left once the queue is flushed. With 5 recorded, 1 removed and 6 objects counted,
  // 4 stay, and 6 > 4 announces a created section. This relies on m_Removed holding recorded ids
  // without duplicates.
  const std::int32_t staying = m_Recorded.size() - std::int32_t(m_Removed.size());
  if (count > staying && staying < MAX_RECORDED)
    flags |= CHUNK_CREATED;
  if (count != 0)
    flags |= CHUNK_UPDATED;
  writeField(m_pFactory, flags);
  if (flags & CHUNK_REMOVED)
  {
    writeField(m_pFactory, std::uint16_t(m_Removed.size()));
    for (std::int32_t id : m_Removed)
      writeField(m_pFactory, id);
    // Trackers go before writeCreated() runs, so an id that is removed and reused within one tick
    // is missing from m_Recorded and gets a new tracker and record.
    for (auto id = m_Removed.rbegin(); id != m_Removed.rend(); ++id)
    {
      CObjectTracker* tracker = findRecorded(*id);
      if (!tracker)
        continue;
      tracker->release();
      destroyTracker(tracker);
      m_Recorded.erase(*id);
    }
    m_Removed.clear();
  }
  if (flags & CHUNK_CREATED)
    writeCreated();
  if (flags & CHUNK_UPDATED)
    writeUpdated(count);
  return true;
}

// Takes two passes because the section starts with its count: the first creates and registers the
// trackers, the second writes their records. An object for which createTracker() gives null is
// left out of the count.
void CRecorder::writeCreated()
{
  std::vector<std::int32_t>& created = newIds();
  created.clear();
  const std::int32_t count = countObjects();
  first();
  // The chunk's counts are 16-bit: objects beyond the limit wait for a later tick with room.
  for (std::int32_t i = 0; i < count && m_Recorded.size() < MAX_RECORDED; ++i, next())
  {
    std::int32_t id = currentId();
    if (findRecorded(id))
      continue;
    CObjectTracker* tracker = createTracker(id);
    if (!tracker)
      continue;
    tracker->init(nullptr);
    m_Recorded.insert(id, tracker);
    created.push_back(id);
  }
  writeField(m_pFactory, std::uint16_t(created.size()));
  for (std::int32_t id : created)
  {
    writeField(m_pFactory, id);
    // A tracker without an init record still gets its id, followed by a length of 0.
    if (STrackerInit* record = findRecorded(id)->getInitRecord())
      record->write(m_Scratch);
    writeField(m_pFactory, std::uint16_t(m_Scratch.GetSize()));
    m_pFactory->writeBytes(m_Scratch.GetDataPointer(), m_Scratch.GetSize());
    m_Scratch.Close(false);
  }
}

void CRecorder::writeUpdated(std::int32_t count)
{
  // The section is built in memory and leaves in one write, its count set in place at the end.
  m_Scratch.Close(false);
  // Only holds the place: trackers with nothing to write are skipped below, so the final number
  // may be smaller than count.
  putField(m_Scratch, std::uint16_t(count));
  std::uint16_t written = 0;
  // The trackers first, so the memory of the ones a few places ahead can be fetched while
  // one is written: a tick touches every object once, mostly out of cache.
  m_Updates.clear();
  first();
  for (std::int32_t i = 0; i < count; ++i, next())
  {
    const std::int32_t id = currentId();
    if (CObjectTracker* tracker = findRecorded(id))
      m_Updates.emplace_back(id, tracker);
  }
  const auto updates = std::ptrdiff_t(m_Updates.size());
  // With PREFETCH_AHEAD at 4, the tracker 4 places ahead gets the last stage and the one 4 *
  // stages ahead gets stage 0. Each tracker thus passes through its stages in rising order before
  // its own turn.
  constexpr std::ptrdiff_t stages = CObjectTracker::PREFETCH_STAGES;
  // Tracker i + k * PREFETCH_AHEAD takes stage stages - k; the loop starts early to fill the pipe.
  for (std::ptrdiff_t i = -stages * PREFETCH_AHEAD; i < updates; ++i)
  {
    for (std::ptrdiff_t k = 1; k <= stages; ++k)
      if (const std::ptrdiff_t ahead = i + k * PREFETCH_AHEAD; ahead >= 0 && ahead < updates)
        m_Updates[std::size_t(ahead)].second->prefetch(CObjectTracker::EPrefetch(stages - k));
    if (i < 0)
      continue;
    const auto [id, tracker] = m_Updates[std::size_t(i)];
    tracker->beginWrite();
    // The id, and room for the length.
    const std::int32_t header[2] = {id, 0};
    m_Update.Close(false);
    m_Update.Write(header, UPDATE_HEADER);
    // A result of 0 drops the whole entry, header included, since m_Update has not yet been copied
    // to the section.
    if (tracker->writeUpdate(m_Update) == 0)
      continue;
    // The length covers the update alone: 100 bytes in m_Update give 92, which replaces the zero
    // behind the 4-byte id.
    const auto length = std::uint32_t(m_Update.GetSize() - UPDATE_HEADER);
    std::memcpy(m_Update.GetDataPointer() + sizeof(id), &length, sizeof(length));
    m_Scratch.Write(m_Update.GetDataPointer(), m_Update.GetSize());
    ++written;
  }
  std::memcpy(m_Scratch.GetDataPointer(), &written, sizeof(written));
  m_pFactory->writeBytes(m_Scratch.GetDataPointer(), m_Scratch.GetSize());
  m_Scratch.Close(false);
}

bool CRecorder::readTick()
{
  std::uint8_t flags = 0;
  // An unknown bit would mean a section this reader can't step over, so the chunk is refused.
  if (!readField(m_pFactory, flags) || (flags & ~(CHUNK_REMOVED | CHUNK_CREATED | CHUNK_UPDATED)) != 0)
    return false;
  return (!(flags & CHUNK_REMOVED) || readRemoved()) && (!(flags & CHUNK_CREATED) || readCreated()) &&
         (!(flags & CHUNK_UPDATED) || readUpdated());
}

bool CRecorder::readRemoved()
{
  std::uint16_t count = 0;
  if (!readField(m_pFactory, count))
    return false;
  // The queue of the writing side serves as the read buffer here and is emptied again once the ids
  // are handled.
  m_Removed.resize(count);
  if (count && m_pFactory->readBytes(m_Removed.data(), std::int32_t(count * sizeof(std::int32_t))) !=
                   std::int32_t(count * sizeof(std::int32_t)))
    return false;
  for (auto id = m_Removed.rbegin(); id != m_Removed.rend(); ++id)
  {
    auto found = m_Replay.find(*id);
    // An id without a replay object is passed over and does not make the chunk invalid.
    if (found == m_Replay.end())
      continue;
    found->second->release();
    removeReplayObject(found->second);
    m_Replay.erase(found);
  }
  m_Removed.clear();
  return true;
}

bool CRecorder::readCreated()
{
  static std::vector<std::uint8_t> buffer(CREATED_BUFFER);
  std::uint16_t count = 0;
  if (!readField(m_pFactory, count))
    return false;
  for (std::uint16_t i = 0; i < count; ++i)
  {
    std::int32_t id = 0;
    std::uint16_t length = 0;
    if (!readField(m_pFactory, id) || !readField(m_pFactory, length) ||
        m_pFactory->readBytes(buffer.data(), length) != length)
      return false;
    // An id seen twice replaces its replay object.
    auto old = m_Replay.find(id);
    if (old != m_Replay.end())
    {
      old->second->release();
      removeReplayObject(old->second);
      m_Replay.erase(old);
    }
    CObjectTracker* tracker = createReplayObject();
    // Entered in the map before init(), so that a tracker whose record is refused is still found
    // and removed by dropReplays().
    m_Replay[id] = tracker;
    CTrackReader record(buffer.data(), length);
    if (!tracker->init(&record))
      return false;
  }
  return true;
}

bool CRecorder::readUpdated()
{
  std::uint16_t count = 0;
  if (!readField(m_pFactory, count))
    return false;
  for (std::uint16_t i = 0; i < count; ++i)
  {
    std::int32_t id = 0;
    std::uint32_t length = 0;
    // A length beyond the file's end is refused before anything is sized for it.
    if (!readField(m_pFactory, id) || !readField(m_pFactory, length) || length > m_pFactory->getBytesLeft())
      return false;
    m_Scratch.Close(false);
    // Sized first, because readBytes() fills the stream's memory directly.
    m_Scratch.Seek(std::int32_t(length), true);
    if (length && m_pFactory->readBytes(m_Scratch.GetDataPointer(), std::int32_t(length)) != std::int32_t(length))
      return false;
    // Looked up after the bytes are read, so an update for an unknown id is skipped with the file
    // already at the next entry.
    auto found = m_Replay.find(id);
    if (found == m_Replay.end())
      continue;
    found->second->beginRead();
    CTrackReader update(m_Scratch.GetDataPointer(), std::int32_t(length));
    // An update must be consumed whole.
    if (!found->second->readUpdate(update) || !update.atEnd())
      return false;
  }
  m_Scratch.Close(false);
  return true;
}

void CRecorder::clear()
{
  for (CObjectTracker* tracker : m_Recorded.values())
  {
    tracker->release();
    destroyTracker(tracker);
  }
  m_Recorded.clear();
  dropReplays();
}

void CRecorder::dropReplays()
{
  for (auto& [id, tracker] : m_Replay)
  {
    tracker->release();
    removeReplayObject(tracker);
  }
  m_Replay.clear();
}

// Does nothing unless the factory is reading, so the trackers of a recording in progress are
// untouched.
void CRecorder::resetPlayback()
{
  if (!m_pFactory->isOpen() || m_pFactory->isWriting())
    return;
  dropReplays();
  m_Removed.clear();
  m_Scratch.Close(false);
}

void CRecorder::onObjectRemoved(std::int32_t id)
{
  CObjectTracker* tracker = findRecorded(id);
  if (!tracker)
    return;
  // The tracker outlives its object until the next writeTick() writes the id, so it must let go of
  // the object now.
  tracker->forgetObject();
  if (std::find(m_Removed.begin(), m_Removed.end(), id) == m_Removed.end())
    m_Removed.push_back(id);
}

std::int32_t CRecorder::getReplayId(std::int32_t recordedId) const
{
  auto found = m_Replay.find(recordedId);
  return found == m_Replay.end() ? -1 : found->second->getId();
}

std::int32_t CRecorder::getRecordedId(std::int32_t replayId) const
{
  // The map is keyed by the recorded id, so this direction is a linear search, unlike
  // getReplayId().
  for (const auto& [id, tracker] : m_Replay)
    if (tracker->getId() == replayId)
      return id;
  return -1;
}
} // namespace SimulationSystem
