#pragma once
// The cockpit tables' rows as a step writes them once their groups' entries are known: a few tight
// loops over short lists instead of a look-up per row. The most rows read arguments never written
// and only clear their slots; they go first, the rows that round values in after them in their order.
// Commands are never removed, so the entries stay where they are while the map keeps its storage and
// count; rows whose arguments are found again (the store gained a page) are recorded again.
// Once cleared, an entry that nothing else writes stays as it was left (its value cleared and equal
// to its previous one): its clear is left out until the body counts a cockpit command set or
// received, or the step writes a group it never wrote before.
#include "aircraft/animation/CommandBytes.h"
#include "aircraft/animation/CommandHints.h"
#include "aircraft/animation/DrawArgumentReads.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class CCockpitRows
{
public:
  // A table row as written once: its group's entry, the slots written, whether the group holds two
  // 16-bit slots, and whether its four arguments were never written (its slots clear).
  struct SRow
  {
    SAnimationVal* m_pEntry = nullptr;
    std::uint8_t m_uMask = 0;
    bool m_bWide = false;
    bool m_bUnwritten = false;
  };

  // Whether the rows of the four from first are recorded for the map and the reads as they are;
  // once either changed, none is.
  bool isRecorded(int first, const CPhysicsBody::CCommandMap& commands, const CDrawArgumentReads& reads)
  {
    const SAnimationVal* values = commands.empty() ? nullptr : &commands.valueAt(0);
    if (values != m_pValues || commands.size() != m_iCount || reads.located() != m_uLocated)
    {
      m_Segments.clear();
      m_pValues = values;
      m_iCount = commands.size();
      m_uLocated = reads.located();
    }
    return std::size_t(first) < m_Segments.size() && m_Segments[std::size_t(first)].m_bRecorded;
  }

  // The rows from first, in table order, as they were just written. A row that only clears goes with
  // the clearing ones unless a writing row of the same table has its group (their order then counts).
  void record(int first, const SRow* rows, int count);

  // The rows from first written again, their values read through places; stamp tells whether
  // anything but the step's clears may have written a cleared entry since the last step.
  void apply(int first, const float* const* places, std::uint32_t stamp, const SCommandHints& hints)
  {
    SSegment& segment = m_Segments[std::size_t(first)];
    const bool settled = segment.m_bSettled && segment.m_uStamp == stamp;
    SClear* clears = m_Clears.data() + first;
    clearSlots(clears, clears + (settled ? segment.m_iShared : segment.m_iClears));
    if (!settled)
      settle(segment, clears, stamp, hints);
    const SWrite* write = m_Writes.data() + first;
    for (const SWrite* end = write + segment.m_iWrites; write != end; ++write)
    {
      SAnimationVal& entry = *write->m_pEntry;
      const float* const* at = places + 4 * write->m_iFour;
      const float values[4] = {*at[0], *at[1], *at[2], *at[3]};
      std::uint32_t word = entry.m_uValue;
      entry.m_uPrevValue = word;
      entry.m_uValue = write->m_bWide ? withWideSlots(word, values, write->m_uMask) : withBytes(word, values, write->m_uMask);
    }
  }

  // The word with a wide group's slots in the mask (0 and 1) replaced by the values.
  static std::uint32_t withWideSlots(std::uint32_t word, const float (&values)[4], unsigned mask)
  {
    constexpr std::int32_t WIDE_GROUP = 1000;
    for (int slot = 0; slot < 2; ++slot)
      if (mask & (1u << slot))
        word = withCockpitSlot(word, WIDE_GROUP, slot, values[slot]);
    return word;
  }

private:
  struct SClear
  {
    SAnimationVal* m_pEntry = nullptr;
    std::uint32_t m_uKept = 0;
  };
  struct SWrite
  {
    SAnimationVal* m_pEntry = nullptr;
    int m_iFour = 0;
    std::uint8_t m_uMask = 0;
    bool m_bWide = false;
  };
  // The rows of a table from its first four: the clearing ones from m_Clears[first], those of groups
  // written otherwise first once settled, and the writing ones from m_Writes[first].
  struct SSegment
  {
    int m_iClears = 0;
    int m_iShared = 0;
    int m_iWrites = 0;
    std::uint32_t m_uStamp = 0;
    bool m_bRecorded = false;
    bool m_bSettled = false;
  };

  // The bounds and each clear's entry and bits read before the entry is written: a store to an
  // entry could otherwise be taken to change the list.
  static void clearSlots(const SClear* clear, const SClear* end)
  {
    for (; clear != end; ++clear)
    {
      SAnimationVal* entry = clear->m_pEntry;
      const std::uint32_t kept = clear->m_uKept;
      const std::uint32_t value = entry->m_uValue;
      entry->m_uPrevValue = value;
      entry->m_uValue = value & kept;
    }
  }

  // Just cleared: the clears of groups written otherwise go first, in their order (one entry may be
  // cleared twice); the rest need not run again while the stamp stays.
  static void settle(SSegment& segment, SClear* clears, std::uint32_t stamp, const SCommandHints& hints);

  std::vector<SSegment> m_Segments;
  std::vector<SClear> m_Clears;
  std::vector<SWrite> m_Writes;
  const SAnimationVal* m_pValues = nullptr;
  int m_iCount = -1;
  std::uint32_t m_uLocated = 0;
};

inline void CCockpitRows::record(int first, const SRow* rows, int count)
{
  const std::size_t end = std::size_t(first + count);
  if (m_Segments.size() < end)
  {
    m_Segments.resize(end);
    m_Clears.resize(end);
    m_Writes.resize(end);
  }
  SSegment& segment = m_Segments[std::size_t(first)];
  segment = SSegment{};
  const auto writtenByAnother = [rows, count](const SAnimationVal* entry) {
    for (int i = 0; i < count; ++i)
      if (!rows[i].m_bUnwritten && rows[i].m_pEntry == entry)
        return true;
    return false;
  };
  for (int i = 0; i < count; ++i)
  {
    const SRow& row = rows[i];
    if (row.m_bUnwritten && !writtenByAnother(row.m_pEntry))
    {
      const std::uint32_t slots = row.m_bWide ? (row.m_uMask & 1u ? 0x0000FFFFu : 0u) | (row.m_uMask & 2u ? 0xFFFF0000u : 0u)
                                              : BYTE_SLOT_MASKS[row.m_uMask & 0xF];
      m_Clears[std::size_t(first + segment.m_iClears++)] = {row.m_pEntry, ~slots};
    }
    else
      m_Writes[std::size_t(first + segment.m_iWrites++)] = {row.m_pEntry, first + i, row.m_uMask, row.m_bWide};
  }
  segment.m_bRecorded = true;
}

inline void CCockpitRows::settle(SSegment& segment, SClear* clears, std::uint32_t stamp, const SCommandHints& hints)
{
  // A longer segment than any copy's runs all its clears every step.
  constexpr int MOST_CLEARS = 80;
  SClear alone[MOST_CLEARS];
  int shared = 0, kept = 0;
  for (int i = 0; i < segment.m_iClears && segment.m_iClears <= MOST_CLEARS; ++i)
  {
    const std::int32_t group = clears[i].m_pEntry->m_iId - CPhysicsBody::COCKPIT_COMMAND_BASE;
    if (hints.m_WrittenGroups[std::size_t(group)])
      clears[shared++] = clears[i];
    else
      alone[kept++] = clears[i];
  }
  std::copy(alone, alone + kept, clears + shared);
  segment.m_iShared = segment.m_iClears - kept;
  segment.m_uStamp = stamp;
  segment.m_bSettled = true;
}
} // namespace SimulationSystem
