#pragma once
// Walks over the mission's objects while the mission manager's objects lock is held.
#include <cstddef>
#include <mutex>
#include <vector>

namespace MissionManagerSpace
{
class Mission;
class MissionObject;

// The objects chosen when it was set up, in id order.
class MFastObjectIterator
{
public:
  // Null after the last one.
  MissionObject* next() { return m_uNext < m_Objects.size() ? m_Objects[m_uNext++] : nullptr; }
  std::size_t size() const { return m_Objects.size(); }

private:
  friend class MObjectsCache;
  std::vector<MissionObject*> m_Objects;
  std::size_t m_uNext = 0;
};

class MObjectsCache
{
public:
  explicit MObjectsCache(const Mission* mission) : m_pMission(mission) {}
  // Type 14 (MOT_ALL) every object and node; any other type the objects of that kind
  // (35 the icons, 36 the objectives).
  void setupObjectIterator(MFastObjectIterator& iterator, int type) const;

private:
  const Mission* m_pMission;
};

// The cache while it holds the objects lock; the lock goes with the holder.
class MObjectsCacheLock
{
public:
  MObjectsCacheLock(std::recursive_mutex& mutex, const Mission* mission) : m_Lock(mutex), m_Cache(mission) {}
  MObjectsCache* operator->() { return &m_Cache; }
  MObjectsCache& operator*() { return m_Cache; }

private:
  std::unique_lock<std::recursive_mutex> m_Lock;
  MObjectsCache m_Cache;
};
} // namespace MissionManagerSpace
