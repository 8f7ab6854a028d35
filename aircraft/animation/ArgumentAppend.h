#pragma once
// The step's own appends, inline: the appender's range check and the list's room test cost a few
// instructions where a call had to save its registers for the growing path.
#include "base/QuickVector.h"
#include "objects/AnimationVal.h"

#include <cstdint>

namespace SimulationSystem
{
// Keeps only 0 <= value <= 1; NaN fails both comparisons and stays out.
inline void appendArgument(CQuickVector<SAnimationVal>& list, std::int32_t id, float value, std::uint16_t flags)
{
  if (!(value >= 0.0f && value <= 1.0f))
    return;
  SAnimationVal record;
  record.m_iId = id;
  record.setValue(value);
  record.m_uFlags = flags;
  list.push_back(record);
}
} // namespace SimulationSystem
