/*
 * Turns the objects of one batch handler into a block of changes each tick, and applies such
 * blocks to a list of playback items. A block holds removals, then additions, then one record per
 * object, and the records name no object: the position in the list is the identity. The writer's
 * m_Known and the reader's m_Items must therefore go through the same removals and additions in
 * the same order. Records carry only the fields that differ from the object's previous record, so
 * blocks have to be read in sequence from the first one.
 */
#include "recording/tracks/HandlerTracker.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/batch/TrackHandler.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace SimulationSystem
{
namespace
{
// The union of the three HANDLER_ flags, 1 + 2 + 4; readState rejects a block with a bit outside
// it. A new flag must be added here too.
constexpr std::uint8_t STATE_BITS = 0x07;
// The same for the six ITEM_ flags of a record.
constexpr std::uint8_t ITEM_BITS = 0x3F;
// The largest step a signed 16-bit delta carries on one axis: 32767 / 1024, just under 32 units of
// length per tick.
constexpr long MAX_DELTA = 32767;
// Steps between absolute positions of a moving object.
constexpr std::int32_t ABSOLUTE_PERIOD = 50;
constexpr std::size_t TEXT_MAX = 255;
} // namespace

// The field order and widths must match read, as nothing in the record names its fields. The kind
// is narrowed to one byte here and widened again on reading.
void SHandlerInit::write(CMemStream& stream) const
{
  putField(stream, m_uImageAttrs);
  putField(stream, std::uint8_t(m_uKind));
  putField(stream, m_fVisualRadius);
  putText(stream, m_sVisualImage.c_str(), m_sVisualImage.size(), true);
  putText(stream, m_sSoundScript.c_str(), m_sSoundScript.size(), true);
}

bool SHandlerInit::read(CTrackReader& stream)
{
  std::uint8_t kind = 0;
  // Room for the 255 characters that a one-byte length can count, and the terminator.
  char image[256];
  char sound[256];
  if (!stream.get(m_uImageAttrs) || !stream.get(kind) || !stream.get(m_fVisualRadius) ||
      !stream.text(image, sizeof(image), true) || !stream.text(sound, sizeof(sound), true))
    return false;
  // The kind and the texts are assigned after every field has been read, so a short record leaves
  // them as they were.
  m_uKind = kind;
  m_sVisualImage = image;
  m_sSoundScript = sound;
  return true;
}

// Scales each component by 127 and cuts the fraction off, so 0.5 gives 63 and -1 gives -127,
// stored as 0x81. The identity (0, 0, 0, 1) packs to 0x7F000000. The clamp keeps a component
// slightly beyond 1 from wrapping round to the opposite sign.
std::uint32_t CHandlerTracker::packOrientation(const float q[4])
{
  std::uint32_t packed = 0;
  for (int k = 0; k < 4; ++k)
    packed |= (std::uint32_t(std::int32_t(std::clamp(q[k] * 127.0f, -127.0f, 127.0f))) & 0xFFu) << (8 * k);
  return packed;
}

// The tracker's id is the handler's index in the batch factory. Without a factory, or with an id
// outside its range, the pointer already held is returned, which may be null.
CBatchHandler* CHandlerTracker::lookUpHandler() const
{
  ITrackWorld* world = getWorld();
  CBatchFactory* batch = world ? world->getBatchFactory() : nullptr;
  if (!batch || m_iId < 0 || m_iId >= batch->getHandlerCount())
    return m_pHandler;
  return batch->getHandler(m_iId);
}

bool CHandlerTracker::init(CTrackReader* stream)
{
  // The base call comes first because the look applied below is taken from m_Init, and its result
  // tells whether those values can be used.
  bool read = CObjectTracker::init(stream);
  m_pHandler = lookUpHandler();
  // A replay handler takes the look of the handler it replays.
  if (auto* replay = dynamic_cast<CTrackHandler*>(m_pHandler); replay && stream && read)
    replay->applyRecordedLook(std::int32_t(m_Init.m_uKind), std::uint16_t(m_Init.m_uImageAttrs), m_Init.m_sVisualImage);
  return read;
}

void CHandlerTracker::release()
{
  // Looked up again: the world may have dropped the handlers already.
  CRecorderFactory* factory = getFactory();
  ITrackWorld* world = getWorld();
  CBatchFactory* batch = world ? world->getBatchFactory() : nullptr;
  auto* replay = batch ? dynamic_cast<CTrackHandler*>(batch->getHandler(m_iId)) : nullptr;
  // The replay handler is detached only while it still draws from this tracker; one that has been
  // given another source keeps it. Nothing is detached while the factory is writing.
  if (replay && replay->getSource() == this && (!factory || !factory->isWriting()))
    replay->setSource(nullptr);
}

void CHandlerTracker::captureInit()
{
  m_pHandler = lookUpHandler();
  // With no handler the init record keeps its present values.
  if (!m_pHandler)
    return;
  m_Init.m_uImageAttrs = m_pHandler->getImageAttributes();
  m_Init.m_uKind = std::uint32_t(m_pHandler->getKind());
  m_Init.m_fVisualRadius = m_pHandler->getVisualRadius();
  m_Init.m_sVisualImage = m_pHandler->getVisualImage();
  m_Init.m_sSoundScript = m_pHandler->getSoundScript();
  // The stored texts carry a one-byte length.
  for (std::string* text : {&m_Init.m_sVisualImage, &m_Init.m_sSoundScript})
    if (text->size() > TEXT_MAX)
      text->resize(TEXT_MAX);
}

// Chooses the sections from the counts before anything is written, since the flags byte leads the
// block. With 5 known objects, 2 ended and 4 live, 3 remain after the removals, so HANDLER_ADDED
// is set and writeAdded lists one object.
std::int32_t CHandlerTracker::writeState(CMemStream& stream)
{
  if (!m_pHandler)
    return 0;
  // While nothing is known, ended objects are left out: the track has never listed them, so a
  // reader would have nothing to remove.
  const std::int32_t removed = m_Known.empty() ? 0 : std::min<std::int32_t>(m_pHandler->getEndedList().size(), MAX_ITEMS);
  const std::int32_t live = m_pHandler->getObjectCount();
  std::uint8_t flags = 0;
  if (live > 0)
    flags |= HANDLER_ITEMS;
  if (m_Known.size() - removed < live)
    flags |= HANDLER_ADDED;
  if (removed != 0)
    flags |= HANDLER_REMOVED;
  putField(stream, flags);
  // Removals go first: writeAdded takes the length of m_Known as the index of the first new
  // object, which is right only once the ended ones are gone.
  if (flags & HANDLER_REMOVED)
    writeRemoved(stream, removed);
  if (flags & HANDLER_ADDED)
    writeAdded(stream);
  if (flags & HANDLER_ITEMS)
  {
    // The known list can be shorter than the live one, because writeAdded stops at MAX_ITEMS. That
    // limit also keeps the count within its 16 bits.
    const int count = std::min<int>(m_Known.size(), live);
    putField(stream, std::uint16_t(count));
    for (int i = 0; i < count; ++i)
      writeItem(stream, i);
  }
  // The flags byte is in the stream even when it is zero; the returned 0 is what tells the caller
  // that the tick had nothing to record.
  return flags != 0 ? stream.GetSize() : 0;
}

void CHandlerTracker::writeRemoved(CMemStream& stream, std::int32_t removed)
{
  const CQuickVector<std::int32_t>& ended = m_pHandler->getEndedList();
  putField(stream, std::uint16_t(removed));
  for (std::int32_t i = 0; i < removed; ++i)
    putField(stream, std::uint32_t(ended[i]));
  for (std::int32_t i = removed - 1; i >= 0; --i)
  {
    // One ended id removes one entry, the first with that slot, which is also the rule readRemoved
    // follows.
    for (int k = 0; k < m_Known.size(); ++k)
    {
      if (m_Known[k].m_iSlot != ended[i])
        continue;
      // Called before the removal, while the index still points at the entry that is going.
      onItemRemoved(k);
      m_Known.removeAt(k);
      break;
    }
  }
}

void CHandlerTracker::writeAdded(CMemStream& stream)
{
  const std::int32_t live = std::min<std::int32_t>(m_pHandler->getObjectCount(), MAX_ITEMS);
  const std::int32_t known = m_Known.size();
  putField(stream, std::uint16_t(known < live ? live - known : 0));
  for (std::int32_t i = known; i < live; ++i)
  {
    // The final 1 marks the object as new, which makes writeItem send all its fields in this same
    // block.
    m_Known.push_back(SHandlerKnownObject{m_pHandler->getPoolSlot(i), m_pHandler->makeObjectGID(i), 1});
    putField(stream, std::uint32_t(m_Known.back().m_iSlot));
  }
}

const SHandlerKnownObject* CHandlerTracker::knownAt(int index) const
{
  return index >= 0 && index < m_Known.size() ? &m_Known[index] : nullptr;
}

// Compares the object's current record with the previous one and writes what changed. The index
// serves both the handler's records and m_Known, so the two must be in the same order.
void CHandlerTracker::writeItem(CMemStream& stream, int index)
{
  const SBatchObject* current = m_pHandler->getRecordAddress(index, 0);
  const SBatchObject* previous = m_pHandler->getRecordAddress(index, 1);
  if (!current || !previous || !knownAt(index))
    return;
  SHandlerKnownObject& known = m_Known[index];
  std::int16_t delta[3] = {};
  bool moved = false;
  bool near = true;
  for (int axis = 0; axis < 3; ++axis)
  {
    const double scaled = double(float((current->m_Position[axis] - previous->m_Position[axis]) * DELTA_UNITS));
    // Written as a negated test so that a NaN also takes this branch; lround has no defined result
    // for a NaN or a value out of range. A step of 40 units scales to 40960 and lands here, and
    // the object is sent with its absolute position.
    if (!(std::fabs(scaled) <= MAX_DELTA + 0.5))
    {
      near = false;
      moved = true;
      continue;
    }
    const long rounded = std::lround(scaled);
    near = near && rounded >= -MAX_DELTA && rounded <= MAX_DELTA;
    // A step that rounds to zero on all three axes does not count as movement: anything under
    // 1/2048 of a unit is not sent.
    moved = moved || rounded != 0;
    delta[axis] = std::int16_t(std::clamp<long>(rounded, -MAX_DELTA, MAX_DELTA));
  }
  const std::uint32_t orientation = packOrientation(current->m_Orientation);
  const bool isNew = known.m_uNew != 0;
  std::uint8_t flags = 0;
  // A new object always takes its place: the previous area may hold anything for its slot.
  if (isNew || (moved && (current->m_iStepCount % ABSOLUTE_PERIOD == 0 || !near)))
    flags |= ITEM_POSITION;
  else if (moved)
    flags |= ITEM_DELTA;
  // The packed forms are compared, so a turn too small to change any byte costs nothing.
  if (isNew || orientation != packOrientation(previous->m_Orientation))
    flags |= ITEM_ORIENTATION;
  if (isNew || current->m_Flags != previous->m_Flags)
    flags |= ITEM_STATE;
  if (isNew || std::memcmp(current->m_ArgIds, previous->m_ArgIds, sizeof(current->m_ArgIds)) != 0)
    flags |= ITEM_WORDS;
  if (isNew || std::memcmp(current->m_ArgValues, previous->m_ArgValues, sizeof(current->m_ArgValues)) != 0)
    flags |= ITEM_BYTES;
  putField(stream, flags);
  if (flags & ITEM_POSITION)
    stream.Write(current->m_Position, std::int32_t(sizeof(current->m_Position)));
  if (flags & ITEM_DELTA)
    stream.Write(delta, std::int32_t(sizeof(delta)));
  if (flags & ITEM_ORIENTATION)
    putField(stream, orientation);
  // BOF_BROADCAST is masked out and never reaches the track.
  if (flags & ITEM_STATE)
    putField(stream, std::uint8_t(current->m_Flags & ~SBatchObject::BOF_BROADCAST));
  if (flags & ITEM_WORDS)
    stream.Write(current->m_ArgIds, std::int32_t(sizeof(current->m_ArgIds)));
  if (flags & ITEM_BYTES)
    stream.Write(current->m_ArgValues, std::int32_t(sizeof(current->m_ArgValues)));
  // Cleared once the full record is out; from the next tick on the object is written by its
  // differences.
  known.m_uNew = 0;
}

// Applies the sections in the order writeState puts them. An empty block means no change and
// succeeds, leaving the items as they are.
bool CHandlerTracker::readState(CTrackReader& stream)
{
  if (stream.atEnd())
    return true;
  std::uint8_t flags = 0;
  if (!stream.get(flags) || (flags & ~STATE_BITS) != 0)
    return stream.fail();
  if ((flags & HANDLER_REMOVED) && !readRemoved(stream))
    return false;
  if ((flags & HANDLER_ADDED) && !readAdded(stream))
    return false;
  if (flags & HANDLER_ITEMS)
  {
    std::uint16_t count = 0;
    if (!stream.get(count))
      return false;
    // Records past the known items are left unread.
    for (int i = 0; i < std::min<int>(count, m_Items.size()); ++i)
      if (!readItem(stream, i))
        return false;
  }
  return true;
}

bool CHandlerTracker::readAdded(CTrackReader& stream)
{
  std::uint16_t count = 0;
  // A handler never holds more objects than a tick can list.
  if (!stream.get(count) || m_Items.size() + count > MAX_ITEMS)
    return stream.fail();
  auto* replay = dynamic_cast<CTrackHandler*>(m_pHandler);
  // Batch objects are created only when the replay handler takes its state from this tracker.
  // Otherwise world is null and only the item list grows.
  ITrackWorld* world = replay && replay->getSource() == this ? getWorld() : nullptr;
  for (std::uint16_t i = 0; i < count; ++i)
  {
    SHandlerPlaybackItem item;
    if (!stream.get(item.m_iSlot))
      return false;
    m_Items.push_back(item);
    // The replay object finds its state by the recorded slot.
    if (SBatchObject* object = world ? world->allocateBatchObject(replay) : nullptr)
      static_cast<STrackHandlerRecord*>(object)->m_iRecordedSlot = item.m_iSlot;
  }
  return true;
}

bool CHandlerTracker::readRemoved(CTrackReader& stream)
{
  std::uint16_t count = 0;
  if (!stream.get(count))
    return false;
  // Each id removes the first item of its slot still there: one pass over the items for the
  // whole list, the later items moving down.
  std::unordered_map<std::int32_t, std::int32_t>& removals = m_Removals;
  removals.clear();
  for (std::uint16_t i = 0; i < count; ++i)
  {
    std::int32_t slot = 0;
    if (!stream.get(slot))
      return false;
    // Counted per slot, as a slot may occur more than once in the list. With items in slots 4, 7,
    // 4, 9 and one removal of 4, the items left are 7, 4, 9.
    ++removals[slot];
  }
  int kept = 0;
  for (int i = 0; i < m_Items.size(); ++i)
  {
    auto found = removals.find(m_Items[i].m_iSlot);
    if (found != removals.end() && found->second > 0)
    {
      --found->second;
      continue;
    }
    if (kept != i)
      m_Items[kept] = m_Items[i];
    ++kept;
  }
  m_Items.resize(kept);
  return true;
}

// A field whose flag is clear keeps the value from earlier blocks, so the item always holds the
// accumulated state.
bool CHandlerTracker::readItem(CTrackReader& stream, int index)
{
  SHandlerPlaybackItem& item = m_Items[index];
  std::uint8_t flags = 0;
  if (!stream.get(flags) || (flags & ~ITEM_BITS) != 0)
    return stream.fail();
  if ((flags & ITEM_POSITION) && !stream.get(item.m_Position))
    return false;
  if (flags & ITEM_DELTA)
  {
    std::int16_t delta[3];
    if (!stream.get(delta))
      return false;
    for (int axis = 0; axis < 3; ++axis)
      item.m_Position[axis] += delta[axis] * (1.0 / DELTA_UNITS);
  }
  if (flags & ITEM_ORIENTATION)
  {
    std::int8_t bytes[4];
    if (!stream.get(bytes))
      return false;
    for (int k = 0; k < 4; ++k)
      item.m_Orientation[k] = float(bytes[k]) * (1.0f / 127.0f);
  }
  return (!(flags & ITEM_STATE) || stream.get(item.m_uState)) && (!(flags & ITEM_WORDS) || stream.get(item.m_Words)) &&
         (!(flags & ITEM_BYTES) || stream.get(item.m_Bytes));
}

int CHandlerTracker::findItem(std::int32_t slot) const
{
  for (int i = 0; i < m_Items.size(); ++i)
    if (m_Items[i].m_iSlot == slot)
      return i;
  return -1;
}

const SHandlerPlaybackItem* CHandlerTracker::getItem(int index) const
{
  return index >= 0 && index < m_Items.size() ? &m_Items[index] : nullptr;
}

// Drops the pointer if it is this handler, so that writeState returns 0 instead of using an object
// that has gone.
void CHandlerTracker::forgetHandler(CBatchHandler* handler)
{
  if (m_pHandler == handler)
    m_pHandler = nullptr;
}
} // namespace SimulationSystem
