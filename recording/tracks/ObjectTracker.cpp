/*
 * Samples an object's channels on their due ticks, stores each sample as differences from the one
 * before, and rebuilds the values on playback. A slot keeps two samples and flips between them on
 * due ticks, in the same way when writing and when reading, so both sides take differences against
 * the same base. An update is a sized state block followed by a counted run of channel records.
 * Derived trackers supply the state block and the values; init must run first, because it declares
 * the channels and binds the object.
 */
#include "recording/tracks/ObjectTracker.h"

#include "objects/GameObject.h"
#include "objects/GameObjectFactory.h"
#include "recording/Encoder.h"
#include "recording/tracks/Recorder.h"
#include "recording/tracks/RecorderFactory.h"
#include "recording/tracks/TrackWorld.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

namespace SimulationSystem
{
namespace
{
// Channels up to this many values are coded in buffers on the stack.
constexpr std::uint32_t SMALL_CHANNEL = 64;
constexpr std::size_t CHANNEL_HEADER = sizeof(std::int8_t) + sizeof(std::uint16_t);

// The bytes a channel record of count values may take: key, u16 length and code.
std::size_t recordBound(int count)
{
  return CHANNEL_HEADER + CEncoderFELICS<std::uint32_t, unsigned short>::packBound(std::uint32_t(count));
}

// The subtraction is unsigned and keeps only the low bytes that fit T, so wrapping is harmless.
// With one byte, going from 5 to 3 gives 254, and decodeAs gets 3 back because 5 + 254 wraps to 3.
template <class T>
void differencesOf(const STrackChannel& current, const STrackChannel& previous, T* differences)
{
  const int count = current.m_Values.size();
  const int shared = std::min(count, previous.m_Values.size());
  for (int i = 0; i < shared; ++i)
    differences[i] = T(std::uint32_t(current.m_Values[i]) - std::uint32_t(previous.m_Values[i]));
  // Values past the end of the previous sample count from zero, as decodeAs assumes for a grown
  // list.
  for (int i = shared; i < count; ++i)
    differences[i] = T(std::uint32_t(current.m_Values[i]));
}

bool unchanged(const STrackChannel& current, const STrackChannel& previous)
{
  const int count = current.m_Values.size();
  return count == previous.m_Values.size() &&
         std::memcmp(current.m_Values.data(), previous.m_Values.data(), sizeof(std::int32_t) * std::size_t(count)) == 0;
}

// The code of count zero differences into out; its length in bits. A list that did not change
// codes the same each time, so it is packed once per width and length.
template <class T>
std::int64_t zeroCode(std::uint32_t count, std::uint8_t* out)
{
  using CCoderOf = CEncoderFELICS<T, unsigned short>;
  struct SCode
  {
    // The count, one element and its run: well within these bytes.
    std::uint8_t m_Bytes[32] = {};
    std::int64_t m_iBits = -1;
  };
  static thread_local SCode codes[SMALL_CHANNEL + 1];
  SCode& code = codes[count];
  if (code.m_iBits < 0)
  {
    const T zeros[SMALL_CHANNEL] = {};
    std::uint8_t packed[CCoderOf::packBound(SMALL_CHANNEL)];
    code.m_iBits = CCoderOf::pack(zeros, count, packed);
    std::memcpy(code.m_Bytes, packed, sizeof(code.m_Bytes));
  }
  // Bits are rounded up to whole bytes: 17 bits copy (17 + 7) / 8 = 3 bytes.
  std::memcpy(out, code.m_Bytes, std::size_t(code.m_iBits + 7) / 8);
  return code.m_iBits;
}

// The channel's record (key, u16 length, code) packed into record; its size, -1 when the code
// is too long for its length field.
template <class T>
std::int32_t encodeAs(const STrackChannel& current, const STrackChannel& previous, std::uint8_t* record)
{
  using CCoderOf = CEncoderFELICS<T, unsigned short>;
  const auto count = std::uint32_t(current.m_Values.size());
  std::uint8_t* code = record + CHANNEL_HEADER;
  std::int64_t bits = 0;
  // The length test comes first because zeroCode has no entry beyond SMALL_CHANNEL; a longer list
  // is coded in full even when unchanged.
  if (count <= SMALL_CHANNEL && unchanged(current, previous))
    bits = zeroCode<T>(count, code);
  else if (count <= SMALL_CHANNEL)
  {
    T differences[SMALL_CHANNEL];
    differencesOf(current, previous, differences);
    bits = CCoderOf::pack(differences, count, code);
  }
  else
  {
    static thread_local std::vector<T> differences;
    differences.resize(count);
    differencesOf(current, previous, differences.data());
    bits = CCoderOf::pack(differences.data(), count, code);
  }
  const std::int64_t size = (bits + 7) / 8;
  // The code is already in the buffer here, so its room has to come from recordBound and not from
  // this limit. On -1 the header stays unwritten.
  if (size > CObjectTracker::MAX_CODED)
    return -1;
  const auto length = std::uint16_t(size);
  std::memcpy(record, &current.m_iKey, sizeof(current.m_iKey));
  std::memcpy(record + sizeof(current.m_iKey), &length, sizeof(length));
  return std::int32_t(CHANNEL_HEADER + std::size_t(size));
}

// The record does not carry the number of values: the coder reports how many it decoded and
// current takes that length. An empty code, or one that does not open, gives an empty list.
template <class T>
bool decodeAs(const std::uint8_t* data, std::int32_t size, const STrackChannel& previous, STrackChannel& current)
{
  static thread_local std::vector<T> decoded;
  decoded.resize(std::size_t(CObjectTracker::MAX_CODED / sizeof(T)));
  CEncoderFELICS<T, unsigned short> coder;
  std::uint32_t n = 0;
  if (size > 0 && coder.open(data, size))
    n = coder.decode(decoded.data(), std::uint32_t(decoded.size()));
  current.m_Values.resize(int(n), false);
  for (int i = 0; i < int(n); ++i)
  {
    // The sum wraps in T and is widened without a sign, so a two-byte channel that sampled -1
    // plays back 65535. Later differences still work, since only the low bytes enter them.
    T base = i < previous.m_Values.size() ? T(std::uint32_t(previous.m_Values[i])) : T(0);
    current.m_Values[i] = std::int32_t(std::uint32_t(T(base + decoded[std::size_t(i)])));
  }
  return true;
}
} // namespace

CRecorderFactory* CObjectTracker::getFactory() const
{
  return m_pRecorder ? m_pRecorder->getFactory() : nullptr;
}

ITrackWorld* CObjectTracker::getWorld() const
{
  CRecorderFactory* factory = getFactory();
  return factory ? factory->getWorld() : nullptr;
}

// Without a recorder or factory the tick is 0, on which only channels of period 1 are due.
std::int32_t CObjectTracker::getTick() const
{
  CRecorderFactory* factory = getFactory();
  return factory ? factory->getTick() : 0;
}

std::int32_t CObjectTracker::getRecordedId() const
{
  return m_pRecorder ? m_pRecorder->getRecordedId(m_iId) : -1;
}

// Relies on virtual hooks, so it has to be called after construction. The object is looked up
// before captureInit because an override reads the live object through m_pObject.
bool CObjectTracker::init(CTrackReader* stream)
{
  addChannels();
  ITrackWorld* world = getWorld();
  m_pObject = world && m_iId != -1 ? world->getObject(m_iId) : nullptr;
  bool read = true;
  if (stream)
  {
    if (STrackerInit* record = getInitRecord())
      read = record->read(*stream);
  }
  else
  {
    captureInit();
  }
  m_sTypeName = getTypeName(getTypeId());
  return read;
}

std::uint32_t CObjectTracker::getTypeId() const
{
  ITrackWorld* world = getWorld();
  CGameObject* object = world && m_iId != -1 ? world->getObject(m_iId) : nullptr;
  return object ? CGameObjectFactory::getTypeId(object->getConfigFileName()) : 0u;
}

std::string CObjectTracker::getTypeName(std::uint32_t typeId) const
{
  ITrackWorld* world = getWorld();
  CGameObjectFactory* factory = world ? world->getFactory() : nullptr;
  return factory ? factory->getScriptPath(typeId) : std::string();
}

// The first key not below the new one serves both to detect a duplicate and as the insertion point
// that keeps the slots sorted. The first declaration of a key stands.
bool CObjectTracker::addChannel(std::int8_t key, std::uint8_t width, std::uint8_t period)
{
  auto at = std::find_if(m_Channels.begin(), m_Channels.end(),
                         [key](const SChannelSlot& slot) { return slot.m_Sample[0].m_iKey >= key; });
  if (at != m_Channels.end() && at->m_Sample[0].m_iKey == key)
    return false;
  STrackChannel channel;
  channel.m_iKey = key;
  // Any other width falls back to 4, and a period of 0 becomes 1, since isDue divides by it.
  channel.m_uWidth = width == 1 || width == 2 ? width : 4;
  channel.m_uPeriod = std::max<std::uint8_t>(period, 1);
  SChannelSlot slot;
  slot.m_Sample[0] = channel;
  slot.m_Sample[1] = channel;
  m_Channels.insert(at, slot);
  return true;
}

CObjectTracker::SChannelSlot* CObjectTracker::findSlot(std::int8_t key)
{
  for (SChannelSlot& slot : m_Channels)
    if (slot.m_Sample[0].m_iKey == key)
      return &slot;
  return nullptr;
}

const STrackChannel* CObjectTracker::findChannel(std::int8_t key) const
{
  for (const SChannelSlot& slot : m_Channels)
    if (slot.m_Sample[0].m_iKey == key)
      return &slot.m_Sample[slot.m_uCurrent];
  return nullptr;
}

// With period 5 the due ticks are 1, 6, 11 and so on. Recording and playback must agree on the
// tick, because a slot's flip depends on it.
bool CObjectTracker::isDue(const STrackChannel& channel, std::int32_t tick)
{
  return (tick - 1) % channel.m_uPeriod == 0;
}

std::int32_t CObjectTracker::encodeChannel(const STrackChannel& current, const STrackChannel& previous,
                                          std::uint8_t* record)
{
  switch (current.m_uWidth)
  {
  case 1:
    return encodeAs<std::uint8_t>(current, previous, record);
  case 2:
    return encodeAs<std::uint16_t>(current, previous, record);
  default:
    return encodeAs<std::uint32_t>(current, previous, record);
  }
}

bool CObjectTracker::decodeChannel(const std::uint8_t* data, std::int32_t size, const STrackChannel& previous,
                                   STrackChannel& current)
{
  // The width comes from the declaration, not from the record, so both sides must declare a
  // channel alike.
  switch (current.m_uWidth)
  {
  case 1:
    return decodeAs<std::uint8_t>(data, size, previous, current);
  case 2:
    return decodeAs<std::uint16_t>(data, size, previous, current);
  default:
    return decodeAs<std::uint32_t>(data, size, previous, current);
  }
}

// Reading m_Channels.data() waits for the second stage, because the vector's own fields are what
// the first stage fetches.
void CObjectTracker::prefetch(EPrefetch stage) const
{
  if (stage == PREFETCH_TRACKER)
  {
    __builtin_prefetch(this);
    __builtin_prefetch(&m_Channels);
  }
  else if (stage == PREFETCH_OBJECT && !m_Channels.empty())
  {
    // The slots hold their values in place, one block for all of them.
    const auto* slots = reinterpret_cast<const char*>(m_Channels.data());
    const std::size_t bytes = m_Channels.size() * sizeof(SChannelSlot);
    for (std::size_t line = 0; line < bytes; line += 64)
      __builtin_prefetch(slots + line);
  }
}

std::int32_t CObjectTracker::writeUpdate(CMemStream& stream)
{
  // The state block goes straight after its size, which is set once the block is written.
  const std::int32_t sizeAt = stream.GetPosition();
  putField(stream, std::uint32_t(0));
  const std::int32_t state = writeState(stream);
  // The size leaves out its own four bytes: a ten-byte block gives 10, not 14.
  const auto stateSize = std::uint32_t(stream.GetPosition() - sizeAt - std::int32_t(sizeof(std::uint32_t)));
  std::memcpy(stream.GetDataPointer() + sizeAt, &stateSize, sizeof(stateSize));
  // The count and the channel records are built in one buffer and leave in one write.
  static thread_local std::vector<std::uint8_t> block;
  std::size_t used = sizeof(std::uint8_t);
  std::uint8_t count = 0;
  // A due channel that lost its values is news too: without an update the reader would keep them
  // and take the next differences against them.
  bool emptied = false;
  const std::int32_t tick = getTick();
  for (SChannelSlot& slot : m_Channels)
  {
    if (!isDue(slot.m_Sample[0], tick))
      continue;
    // The flip makes the latest sample the previous one and frees the older one for new values. It
    // happens even if no record follows, as it does in readUpdate.
    slot.m_uCurrent ^= 1;
    STrackChannel& channel = slot.current();
    const STrackChannel& previous = slot.previous();
    channel.m_Values.clear();
    sampleChannel(channel.m_iKey, channel.m_Values);
    // Grown to the worst case for each channel, keeping the records already built; only the first
    // used bytes are valid.
    if (block.size() < used + recordBound(channel.m_Values.size()))
      block.resize(used + recordBound(channel.m_Values.size()));
    // A list too long for its record is dropped on both sides: the reader sees a due channel
    // without a record and empties it too.
    const std::int32_t size = channel.m_Values.empty() ? -1 : encodeChannel(channel, previous, block.data() + used);
    if (size >= 0)
    {
      used += std::size_t(size);
      ++count;
    }
    else
    {
      channel.m_Values.clear();
      emptied = emptied || !previous.m_Values.empty();
    }
  }
  if (block.empty())
    block.resize(used);
  block[0] = count;
  stream.Write(block.data(), std::int32_t(used));
  // Returning 0 does not take back the size field and zero count already written to the stream.
  return state == 0 && count == 0 && !emptied ? 0 : stream.GetSize();
}

bool CObjectTracker::readUpdate(CTrackReader& stream)
{
  std::uint32_t size = 0;
  if (!stream.get(size) || size > std::uint32_t(stream.left()))
    return stream.fail();
  // A reader limited to the block keeps readState off the channel records, and the skip below
  // passes the whole block even if part of it went unread.
  CTrackReader state(stream.here(), std::int32_t(size));
  if (!readState(state) || state.failed())
    return stream.fail();
  stream.skip(std::int32_t(size));
  std::uint8_t count = 0;
  if (!stream.get(count))
    return false;
  const std::int32_t tick = getTick();
  // Due slots flip before the records are read, because a due channel without a record must move
  // on as well.
  for (SChannelSlot& slot : m_Channels)
    if (isDue(slot.m_Sample[0], tick))
      slot.m_uCurrent ^= 1;
  std::bitset<256> seen;
  for (int i = 0; i < count; ++i)
  {
    // Read unsigned to index the bitset: key -1 arrives as 255 and is cast back for the lookup.
    std::uint8_t key = 0;
    std::uint16_t length = 0;
    if (!stream.get(key) || !stream.get(length) || length > stream.left())
      return stream.fail();
    const std::uint8_t* coded = stream.here();
    stream.skip(length);
    seen.set(key);
    SChannelSlot* slot = findSlot(std::int8_t(key));
    if (!slot)
      continue;
    // A record for a channel not due is applied but not kept: its spare sample takes it.
    const bool due = isDue(slot->m_Sample[0], tick);
    // A due slot has flipped already, so its base is the previous sample and the result becomes
    // the current one. If a key comes twice, both records decode against that base and the later
    // one stays.
    const STrackChannel& base = due ? slot->previous() : slot->current();
    STrackChannel& decoded = slot->m_Sample[due ? slot->m_uCurrent : slot->m_uCurrent ^ 1];
    decodeChannel(coded, length, base, decoded);
    applyChannel(decoded.m_iKey, decoded.m_Values);
  }
  // Due channels without a record are emptied and applied as empty, so the old values are dropped
  // and the next differences count from zero.
  for (SChannelSlot& slot : m_Channels)
  {
    STrackChannel& channel = slot.current();
    if (isDue(channel, tick) && !seen.test(std::uint8_t(channel.m_iKey)))
    {
      channel.m_Values.clear();
      applyChannel(channel.m_iKey, channel.m_Values);
    }
  }
  return true;
}
} // namespace SimulationSystem
