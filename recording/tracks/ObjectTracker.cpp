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

// The channel's record (key, u16 length, code) packed in one buffer and written with one call;
// the buffers hold the differences and the record.
template <class T>
bool encodeInto(const STrackChannel& current, const STrackChannel& previous, CMemStream& stream, T* differences,
                std::uint8_t* record)
{
  const int count = current.m_Values.size();
  const int shared = std::min(count, previous.m_Values.size());
  for (int i = 0; i < shared; ++i)
    differences[i] = T(std::uint32_t(current.m_Values[i]) - std::uint32_t(previous.m_Values[i]));
  for (int i = shared; i < count; ++i)
    differences[i] = T(std::uint32_t(current.m_Values[i]));
  const std::int64_t bits = CEncoderFELICS<T, unsigned short>::pack(differences, std::uint32_t(count), record + CHANNEL_HEADER);
  const std::int64_t size = (bits + 7) / 8;
  if (size > CObjectTracker::MAX_CODED)
    return false;
  const auto length = std::uint16_t(size);
  std::memcpy(record, &current.m_iKey, sizeof(current.m_iKey));
  std::memcpy(record + sizeof(current.m_iKey), &length, sizeof(length));
  stream.Write(record, std::int32_t(CHANNEL_HEADER + std::size_t(size)));
  return true;
}

template <class T>
bool encodeAs(const STrackChannel& current, const STrackChannel& previous, CMemStream& stream)
{
  using CCoderOf = CEncoderFELICS<T, unsigned short>;
  const auto count = std::uint32_t(current.m_Values.size());
  if (count <= SMALL_CHANNEL)
  {
    T differences[SMALL_CHANNEL];
    std::uint8_t record[CHANNEL_HEADER + CCoderOf::packBound(SMALL_CHANNEL)];
    return encodeInto(current, previous, stream, differences, record);
  }
  static thread_local std::vector<T> differences;
  static thread_local std::vector<std::uint8_t> record;
  differences.resize(count);
  if (record.size() < CHANNEL_HEADER + CCoderOf::packBound(count))
    record.resize(CHANNEL_HEADER + CCoderOf::packBound(count));
  return encodeInto(current, previous, stream, differences.data(), record.data());
}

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

std::int32_t CObjectTracker::getTick() const
{
  CRecorderFactory* factory = getFactory();
  return factory ? factory->getTick() : 0;
}

std::int32_t CObjectTracker::getRecordedId() const
{
  return m_pRecorder ? m_pRecorder->getRecordedId(m_iId) : -1;
}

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

bool CObjectTracker::addChannel(std::int8_t key, std::uint8_t width, std::uint8_t period)
{
  if (m_Channels[m_iCurrent].count(key))
    return false;
  STrackChannel channel;
  channel.m_iKey = key;
  channel.m_uWidth = width == 1 || width == 2 ? width : 4;
  channel.m_uPeriod = std::max<std::uint8_t>(period, 1);
  m_Channels[0][key] = channel;
  m_Channels[1][key] = channel;
  return true;
}

const STrackChannel* CObjectTracker::findChannel(std::int8_t key) const
{
  auto found = m_Channels[m_iCurrent].find(key);
  return found == m_Channels[m_iCurrent].end() ? nullptr : &found->second;
}

bool CObjectTracker::isDue(const STrackChannel& channel, std::int32_t tick)
{
  return (tick - 1) % channel.m_uPeriod == 0;
}

bool CObjectTracker::encodeChannel(const STrackChannel& current, const STrackChannel& previous, CMemStream& stream)
{
  switch (current.m_uWidth)
  {
  case 1:
    return encodeAs<std::uint8_t>(current, previous, stream);
  case 2:
    return encodeAs<std::uint16_t>(current, previous, stream);
  default:
    return encodeAs<std::uint32_t>(current, previous, stream);
  }
}

bool CObjectTracker::decodeChannel(const std::uint8_t* data, std::int32_t size, const STrackChannel& previous,
                                   STrackChannel& current)
{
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

void CObjectTracker::prefetch(EPrefetch stage) const
{
  if (stage == PREFETCH_TRACKER)
  {
    __builtin_prefetch(this);
    __builtin_prefetch(&m_Channels);
  }
  else if (stage == PREFETCH_OBJECT && !m_Channels[0].empty() && !m_Channels[1].empty())
  {
    // The nodes of both maps, their values in place, were allocated one after the other when
    // the channels were added: they follow the lower first node.
    const auto* node = std::min(reinterpret_cast<const char*>(&*m_Channels[0].begin()),
                                reinterpret_cast<const char*>(&*m_Channels[1].begin()));
    for (int line = 0; line < PREFETCH_NODE_LINES; ++line)
      __builtin_prefetch(node + line * 64);
  }
}

std::int32_t CObjectTracker::writeUpdate(CMemStream& stream)
{
  m_iCurrent ^= 1;
  CChannelMap& current = m_Channels[m_iCurrent];
  const CChannelMap& previous = m_Channels[m_iCurrent ^ 1];
  // The state block goes straight after its size, which is set once the block is written.
  const std::int32_t sizeAt = stream.GetPosition();
  putField(stream, std::uint32_t(0));
  const std::int32_t state = writeState(stream);
  const auto stateSize = std::uint32_t(stream.GetPosition() - sizeAt - std::int32_t(sizeof(std::uint32_t)));
  std::memcpy(stream.GetDataPointer() + sizeAt, &stateSize, sizeof(stateSize));
  const std::int32_t countAt = stream.GetPosition();
  putField(stream, std::uint8_t(0));
  std::uint8_t count = 0;
  // A due channel that lost its values is news too: without an update the reader would keep them
  // and take the next differences against them.
  bool emptied = false;
  // Both maps hold the same keys: they are walked side by side.
  const std::int32_t tick = getTick();
  auto before = previous.begin();
  for (auto entry = current.begin(); entry != current.end(); ++entry, ++before)
  {
    STrackChannel& channel = entry->second;
    if (!isDue(channel, tick))
    {
      channel.m_Values = before->second.m_Values;
      continue;
    }
    channel.m_Values.clear();
    sampleChannel(entry->first, channel.m_Values);
    // A list too long for its record is dropped on both sides: the reader sees a due channel
    // without a record and empties it too.
    if (!channel.m_Values.empty() && encodeChannel(channel, before->second, stream))
      ++count;
    else
    {
      channel.m_Values.clear();
      emptied = emptied || !before->second.m_Values.empty();
    }
  }
  stream.GetDataPointer()[countAt] = count;
  return state == 0 && count == 0 && !emptied ? 0 : stream.GetSize();
}

bool CObjectTracker::readUpdate(CTrackReader& stream)
{
  m_iCurrent ^= 1;
  CChannelMap& current = m_Channels[m_iCurrent];
  const CChannelMap& previous = m_Channels[m_iCurrent ^ 1];
  std::uint32_t size = 0;
  if (!stream.get(size) || size > std::uint32_t(stream.left()))
    return stream.fail();
  CTrackReader state(stream.here(), std::int32_t(size));
  if (!readState(state) || state.failed())
    return stream.fail();
  stream.skip(std::int32_t(size));
  std::uint8_t count = 0;
  if (!stream.get(count))
    return false;
  std::bitset<256> seen;
  for (int i = 0; i < count; ++i)
  {
    std::uint8_t key = 0;
    std::uint16_t length = 0;
    if (!stream.get(key) || !stream.get(length) || length > stream.left())
      return stream.fail();
    const std::uint8_t* coded = stream.here();
    stream.skip(length);
    seen.set(key);
    auto channel = current.find(std::int8_t(key));
    if (channel == current.end())
      continue;
    decodeChannel(coded, length, previous.at(channel->first), channel->second);
    applyChannel(channel->first, channel->second.m_Values);
  }
  const std::int32_t tick = getTick();
  for (auto& [key, channel] : current)
  {
    if (!isDue(channel, tick))
      channel.m_Values = previous.at(key).m_Values;
    else if (!seen.test(std::uint8_t(key)))
    {
      channel.m_Values.clear();
      applyChannel(key, channel.m_Values);
    }
  }
  return true;
}
} // namespace SimulationSystem
