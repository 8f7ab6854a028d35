#pragma once
// The exterior draw arguments of an aeroplane: numbered values (ids 0 .. MAX_ID, normally 0..1)
// that the model writes for what it animates. Sparse: an id never written reads 0. Ids the model
// writes every step get a slot once, so those writes cost no search.
#include "interfaces/flightmodel/Result.h"

#include <utility>
#include <vector>

namespace TVK
{
class CDrawArguments
{
public:
  static constexpr int MAX_ID = 63400;

  // 0 for an id never written; 0 with a report for an id out of range.
  float get(int id) const;
  // RESULT_OUT_OF_RANGE, reported, for an id out of range; RESULT_BAD_INPUT for a non-finite value.
  RESULT set(int id, float value);
  // A fixed slot for an id (−1 for one out of range); slots stay valid while the store lives.
  int reserveSlot(int id);
  void setSlot(int slot, float value) { m_Values[std::size_t(slot)] = value; }
  int getCount() const { return int(m_Ids.size()); }

private:
  int find(int id) const;

  // Ids in the order they were first written, with a sorted index over them.
  std::vector<int> m_Ids;
  std::vector<float> m_Values;
  std::vector<std::pair<int, int>> m_Index;
};
} // namespace TVK
