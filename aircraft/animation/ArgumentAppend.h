#pragma once
// The step's own appends, inline: the appender's range check and the list's room test cost a few
// instructions where a call had to save its registers for the growing path.
#include "base/QuickVector.h"
#include "objects/AnimationVal.h"

#include <cassert>
#include <cstdint>

namespace SimulationSystem
{
// Keeps only 0 <= value <= 1; NaN fails both comparisons and stays out.
inline bool isArgumentValue(float value)
{
  return value >= 0.0f && value <= 1.0f;
}

inline void appendArgument(CQuickVector<SAnimationVal>& list, std::int32_t id, float value, std::uint16_t flags)
{
  if (!isArgumentValue(value))
    return;
  SAnimationVal record;
  record.m_iId = id;
  record.setValue(value);
  record.m_uFlags = flags;
  list.push_back(record);
}

// A run of appends whose most count is known: the room is made once and the records go through a
// local end. A store to a record may alias the list's count, so each push would read it again.
class CArgumentAppender
{
public:
  CArgumentAppender(CQuickVector<SAnimationVal>& list, int most) : m_List(list)
  {
    list.reserve(list.size() + most);
    m_pEnd = list.data() + list.size();
    m_pRoomEnd = m_pEnd + most;
  }
  CArgumentAppender(const CArgumentAppender&) = delete;
  CArgumentAppender& operator=(const CArgumentAppender&) = delete;
  ~CArgumentAppender() { m_List.resize(int(m_pEnd - m_List.data()), false); }

  void append(std::int32_t id, float value, std::uint16_t flags)
  {
    if (!isArgumentValue(value))
      return;
    assert(m_pEnd < m_pRoomEnd);
    SAnimationVal& record = *m_pEnd++;
    record = SAnimationVal{};
    record.m_iId = id;
    record.setValue(value);
    record.m_uFlags = flags;
  }

private:
  CQuickVector<SAnimationVal>& m_List;
  SAnimationVal* m_pEnd = nullptr;
  SAnimationVal* m_pRoomEnd = nullptr;
};
} // namespace SimulationSystem
