/*
 * Finds the signed distance of two convex instances with GJK, starting from the simplex stored for
 * the same pair. The lower serial goes first, so both argument orders share one entry, and the
 * point and normal are then fitted to the caller's order. The lock covers the whole query, because
 * the solver is handed the stored simplex itself.
 */
#include "collision/PairCache.h"

#include "collision/ConvexInstance.h"

#include <cstring>
#include <utility>

namespace Collision
{
float CPairCache::distance(const CConvexInstance& first, const CConvexInstance& second, Math::Vector3d& point,
                           Math::Vector3f& normal)
{
  std::lock_guard lock(m_Lock);
  if (!m_bUsed)
  {
    for (int i = 0; i < SIZE; ++i)
    {
      m_Entries[i] = SPairCacheEntry();
      m_Order[i] = std::uint8_t(i);
    }
    m_bUsed = true;
  }
  const CConvexInstance* low = &first;
  const CConvexInstance* high = &second;
  if (std::uint32_t(high->getSerial()) < std::uint32_t(low->getSerial()))
    std::swap(low, high);

  // On a miss this stays at the last position, the pair used longest ago, which is then recycled.
  int position = SIZE - 1;
  for (int i = 0; i < SIZE; ++i)
  {
    const SPairCacheEntry& entry = m_Entries[m_Order[i]];
    if (entry.m_Serials[0] == low->getSerial() && entry.m_Serials[1] == high->getSerial())
    {
      position = i;
      break;
    }
  }
  std::uint8_t number = m_Order[position];
  SPairCacheEntry& entry = m_Entries[number];
  if (entry.m_Serials[0] != low->getSerial() || entry.m_Serials[1] != high->getSerial())
  {
    entry.m_Serials[0] = low->getSerial();
    entry.m_Serials[1] = high->getSerial();
    entry.m_pLow = low;
    entry.m_pHigh = high;
    entry.m_Simplex = SSimplexIds();
  }
  // Shifts only the entries ahead of the one found: a hit at position 2 turns 4, 7, 2 into 2, 4,
  // 7.
  std::memmove(m_Order + 1, m_Order, std::size_t(position));
  m_Order[0] = number;

  float d = gjkDistance(*low, *high, &entry.m_Simplex, normal, point);
  if (low == &first)
  {
    // Seen from the higher serial: carry the point across and turn the normal round.
    point += Math::vector3fToVector3d(normal) * double(d);
    normal = -normal;
  }
  return d;
}
} // namespace Collision
