#include "recording/tracks/HandlerTracker.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "recording/tracks/TrackWorld.h"

#include <algorithm>
#include <unordered_map>

namespace SimulationSystem
{
namespace
{
constexpr std::uint8_t STATE_BITS = 0x07;
constexpr std::uint8_t ITEM_BITS = 0x3F;
} // namespace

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
  char image[256];
  char sound[256];
  if (!stream.get(m_uImageAttrs) || !stream.get(kind) || !stream.get(m_fVisualRadius) ||
      !stream.text(image, sizeof(image), true) || !stream.text(sound, sizeof(sound), true))
    return false;
  m_uKind = kind;
  m_sVisualImage = image;
  m_sSoundScript = sound;
  return true;
}

std::uint32_t CHandlerTracker::packOrientation(const float q[4])
{
  std::uint32_t packed = 0;
  for (int k = 0; k < 4; ++k)
    packed |= (std::uint32_t(std::int32_t(std::clamp(q[k] * 127.0f, -127.0f, 127.0f))) & 0xFFu) << (8 * k);
  return packed;
}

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
  bool read = CObjectTracker::init(stream);
  m_pHandler = lookUpHandler();
  return read;
}

void CHandlerTracker::captureInit()
{
  m_pHandler = lookUpHandler();
  if (m_pHandler)
    m_Init.m_uKind = std::uint32_t(m_pHandler->getKind());
}

std::int32_t CHandlerTracker::writeState(CMemStream&)
{
  // PLACEHOLDER: batch handlers keep no object records yet (pool slots, previous-state pool,
  // removed slots); until they do a handler writes no state block.
  return 0;
}

bool CHandlerTracker::readState(CTrackReader& stream)
{
  if (stream.atEnd())
    return true;
  std::uint8_t flags = 0;
  if (!stream.get(flags) || (flags & ~STATE_BITS) != 0)
    return stream.fail();
  if ((flags & HANDLER_REMOVED) && !readRemoved(stream))
    return false;
  if (flags & HANDLER_ADDED)
  {
    std::uint16_t count = 0;
    // A handler never holds more objects than a tick can list.
    if (!stream.get(count) || m_Items.size() + count > MAX_ITEMS)
      return stream.fail();
    for (std::uint16_t i = 0; i < count; ++i)
    {
      SHandlerPlaybackItem item;
      if (!stream.get(item.m_iSlot))
        return false;
      m_Items.push_back(item);
    }
  }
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

void CHandlerTracker::forgetHandler(CBatchHandler* handler)
{
  if (m_pHandler == handler)
    m_pHandler = nullptr;
}
} // namespace SimulationSystem
