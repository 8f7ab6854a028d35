// The blocks array's damage state on the static body's channel 27: the removed objects, then the
// level bytes of every damaged part, as full state.
#include "collision/blocksarray/BlocksArray.h"

#include "interfaces/net/NetPacket.h"

namespace SimulationSystem
{
namespace
{
template <class T>
void put(CNetPacket* packet, T value)
{
  packet->add(int(sizeof(T)), &value);
}

template <class T>
bool get(CNetPacket* packet, T& value)
{
  return packet->remaining() >= int(sizeof(T)) && packet->take(int(sizeof(T)), &value);
}
} // namespace

void CBlocksArray::writePlacement(CNetPacket* packet)
{
  put(packet, std::int16_t(m_Removed.size()));
  for (std::int32_t id : m_Removed)
    put(packet, id);
  put(packet, std::int16_t(m_Levels.size()));
  for (const auto& [object, parts] : m_Levels)
  {
    put(packet, object);
    put(packet, std::int16_t(parts.size()));
    for (const auto& [part, level] : parts)
    {
      put(packet, part);
      put(packet, level);
    }
  }
}

void CBlocksArray::readPlacement(CNetPacket* packet)
{
  // The counts are the sender's word: reading stops where the packet does.
  std::int16_t count = 0;
  if (!packet || !get(packet, count))
    return;
  m_Removed.clear();
  for (std::int32_t id = 0; count-- > 0 && get(packet, id);)
    m_Removed.insert(id);
  std::int16_t objects = 0;
  if (!get(packet, objects))
    return;
  std::int32_t object = 0;
  std::int16_t parts = 0;
  while (objects-- > 0 && get(packet, object) && get(packet, parts))
  {
    std::int16_t part = 0;
    std::uint8_t level = 0;
    while (parts-- > 0 && get(packet, part) && get(packet, level))
      receiveLevel(object, part, level);
  }
}

void CBlocksArray::receiveLevel(std::int32_t object, std::int16_t part, std::uint8_t level)
{
  auto& levels = m_Levels[object];
  const auto known = levels.find(part);
  const float before = known == levels.end() ? 0.0f : float(known->second) / 255.0f;
  if (known != levels.end() && known->second == level)
    return;
  levels[part] = level;
  const float after = float(level) / 255.0f;
  if (!storeStaticLevel(object, part, after))
    m_bLibraryBehind = true;
  // A part that crosses the threshold or stands below it is shown again as it is.
  if ((before >= m_fThreshold) != (after >= m_fThreshold) || after < m_fThreshold)
    forgetSlot(object);
}

void CBlocksArray::catchUpLibrary()
{
  if (!m_bLibraryBehind)
    return;
  for (const auto& [object, parts] : m_Levels)
    for (const auto& [part, level] : parts)
      if (!storeStaticLevel(object, part, float(level) / 255.0f))
        return;
  m_bLibraryBehind = false;
  // Slots placed before the library knew the levels show their parts again as they are.
  for (const auto& entry : m_Levels)
    forgetSlot(entry.first);
}
} // namespace SimulationSystem
