/*
 * Collects raw pointers to the mission's objects of one kind, or all of them, without taking
 * ownership; a null mission gives an empty iterator.
 */
#include "interfaces/mission/ObjectsCache.h"

#include "interfaces/mission/Mission.h"

namespace MissionManagerSpace
{
void MObjectsCache::setupObjectIterator(MFastObjectIterator& iterator, int type) const
{
  iterator.m_Objects.clear();
  iterator.m_uNext = 0;
  if (!m_pMission)
    return;
  for (const auto& [id, object] : m_pMission->getObjects())
    if (type == MOT_ALL || object->getType() == type)
      iterator.m_Objects.push_back(object.get());
}
} // namespace MissionManagerSpace
