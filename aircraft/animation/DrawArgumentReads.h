#pragma once
// A fixed list of draw arguments an aircraft reads every step, each through the place its value is
// kept instead of a look-up: the places are found again whenever the store is another one or gained
// a page (which may move its values).
#include "interfaces/flightmodel/DrawArguments.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class CDrawArgumentReads
{
public:
  // An entry that reads 0.
  static constexpr std::int32_t NONE = -1;

  bool empty() const { return m_Ids.empty(); }
  void add(std::int32_t id)
  {
    m_Ids.push_back(id);
    m_pStore = nullptr;
  }

  // The places in the order the ids were added, current for the store.
  const float* const* places(const TVK::CDrawArguments& store)
  {
    if (&store != m_pStore || store.getLayout() != m_uLayout)
      locate(store);
    return m_Places.data();
  }
  // Per four entries from the first, whether all four read an id never written (or NONE): such a
  // four reads 0 until the store's layout changes. As current as the last places().
  const std::uint8_t* unwrittenFours() const { return m_UnwrittenFours.data(); }
  // The place every id never written shares, as of the last places().
  const float* unwrittenPlace() const { return m_pUnwritten; }
  // Counts the times the places were found: what was learnt from them holds while it stays.
  std::uint32_t located() const { return m_uLocated; }

private:
  void locate(const TVK::CDrawArguments& store);

  std::vector<std::int32_t> m_Ids;
  std::vector<const float*> m_Places;
  std::vector<std::uint8_t> m_UnwrittenFours;
  const float* m_pUnwritten = nullptr;
  const TVK::CDrawArguments* m_pStore = nullptr;
  std::uint64_t m_uLayout = 0;
  std::uint32_t m_uLocated = 0;
};
} // namespace SimulationSystem
