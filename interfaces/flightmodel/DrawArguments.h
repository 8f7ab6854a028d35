#pragma once
// The exterior draw arguments of an aeroplane: numbered values (ids 0 .. MAX_ID, normally 0..1)
// that the model writes for what it animates. Sparse: an id never written reads 0. The first id
// written in a page of ids gives the whole page a block of values, zero at first, so every id's
// slot is fixed once its page has one and a read is two indexes: the cockpit's and the exterior
// shape's hundreds of reads a step cost little.
#include "interfaces/flightmodel/Result.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TVK
{
class CDrawArguments
{
public:
  static constexpr int MAX_ID = 63400;

  CDrawArguments();

  // 0 for an id never written; 0 with a report for an id out of range.
  float get(int id) const
  {
    if (!inRange(id))
      return reportGet(id);
    const std::int32_t page = m_PageStart[std::size_t(id >> PAGE_BITS)];
    return page < 0 ? 0.0f : m_Values[std::size_t(page + (id & (PAGE_SIZE - 1)))];
  }
  // RESULT_OUT_OF_RANGE, reported, for an id out of range; RESULT_BAD_INPUT for a non-finite value.
  RESULT set(int id, float value);
  // A fixed slot for an id (−1 for one out of range); slots stay valid while the store lives.
  int reserveSlot(int id);
  void setSlot(int slot, float value) { m_Values[std::size_t(slot)] = value; }
  int getCount() const { return int(m_Values.size()); }
  // Where id's value is kept, for a reader of the same ids every step: a shared zero for an id never
  // written (or out of range, unreported). Valid while getLayout() answers the same.
  const float* place(int id) const;
  // A number no other store and no earlier page layout of this one had: a new page may move the values.
  std::uint64_t getLayout() const { return m_uLayout; }

private:
  static constexpr int PAGE_BITS = 8;
  static constexpr int PAGE_SIZE = 1 << PAGE_BITS;
  static constexpr int PAGES = MAX_ID / PAGE_SIZE + 1;
  static constexpr std::int32_t NO_PAGE = -1;

  static bool inRange(int id) { return unsigned(id) <= unsigned(MAX_ID); }
  float reportGet(int id) const;

  // Per page of ids, where its values start in m_Values (NO_PAGE: no id of it written).
  std::array<std::int32_t, PAGES> m_PageStart;
  std::vector<float> m_Values;
  std::uint64_t m_uLayout;
};
} // namespace TVK
