/*
 * Maps GIDs to objects through a flat table for this peer's sequence numbers and a hash map for
 * the rest. Lookups and removals try the table first, then the map.
 */
#include "objects/GidIndex.h"

#include "interfaces/net/NetIndex.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// The table grows with sequence numbers handed out one after another, not to a far one.
constexpr std::size_t MIN_TABLE_REACH = 1024;

// The unsigned shift keeps a negative GID from giving a negative index; 5123 gives 5.
std::size_t sequenceOf(std::int32_t gid)
{
  return std::uint32_t(gid) >> 10;
}
} // namespace

bool CGidIndex::isOwnGid(std::int32_t gid)
{
  // The network index field is a signed 10-bit number; -1 before the hub gave one.
  const std::int32_t field = gid & 0x3FF;
  const std::int32_t index = CGNetIndex::sm_p ? CGNetIndex::sm_p->get() : -1;
  // Sign-extends the field: 0x3FF becomes -1, 0x1FF stays 511.
  return (field >= 0x200 ? field - 0x400 : field) == index;
}

CGameObject* CGidIndex::find(std::int32_t gid) const
{
  const std::size_t sequence = sequenceOf(gid);
  // The whole GID is compared, as GIDs with different network indices can share a sequence number.
  if (sequence < m_Own.size() && m_Own[sequence].m_pObject && m_Own[sequence].m_iGid == gid)
    return m_Own[sequence].m_pObject;
  if (m_Other.empty())
    return nullptr;
  auto it = m_Other.find(gid);
  return it == m_Other.end() ? nullptr : it->second;
}

CGameObject* CGidIndex::insert(std::int32_t gid, CGameObject* object)
{
  if (CGameObject* taken = find(gid))
    return taken;
  const std::size_t sequence = sequenceOf(gid);
  // An empty table accepts sequence 900 and grows to 901 slots; the limit is then 1802.
  if (isOwnGid(gid) && sequence < std::max(MIN_TABLE_REACH, 2 * m_Own.size()))
  {
    if (sequence >= m_Own.size())
      m_Own.resize(sequence + 1, SSlot{nullptr, 0});
    if (!m_Own[sequence].m_pObject)
    {
      m_Own[sequence] = SSlot{object, gid};
      return nullptr;
    }
  }
  m_Other.emplace(gid, object);
  return nullptr;
}

void CGidIndex::erase(std::int32_t gid, CGameObject* object)
{
  const std::size_t sequence = sequenceOf(gid);
  // Checking the object keeps a rejected duplicate from removing the GID's holder.
  if (sequence < m_Own.size() && m_Own[sequence].m_pObject == object && m_Own[sequence].m_iGid == gid)
    m_Own[sequence] = SSlot{nullptr, 0};
  else if (auto it = m_Other.find(gid); it != m_Other.end() && it->second == object)
    m_Other.erase(it);
}

void CGidIndex::clear()
{
  m_Own.clear();
  m_Other.clear();
}
} // namespace SimulationSystem
