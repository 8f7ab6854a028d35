/*
 * Resolves the listed ids to value addresses, which stay current until places() sees another store
 * or layout.
 */
#include "aircraft/animation/DrawArgumentReads.h"

#include <algorithm>

namespace SimulationSystem
{
void CDrawArgumentReads::locate(const TVK::CDrawArguments& store)
{
  m_Places.resize(m_Ids.size());
  for (std::size_t i = 0; i < m_Ids.size(); ++i)
    m_Places[i] = store.place(m_Ids[i] == NONE ? TVK::CDrawArguments::MAX_ID + 1 : m_Ids[i]);
  // Every id never written shares one place.
  const float* unwritten = store.place(TVK::CDrawArguments::MAX_ID + 1);
  m_UnwrittenFours.resize(m_Ids.size() / 4);
  // Comparing addresses, not values, keeps a written argument that happens to be 0 out of the
  // unwritten fours.
  for (std::size_t four = 0; four < m_UnwrittenFours.size(); ++four)
    m_UnwrittenFours[four] = std::all_of(m_Places.begin() + std::ptrdiff_t(4 * four),
                                         m_Places.begin() + std::ptrdiff_t(4 * four + 4),
                                         [unwritten](const float* place) { return place == unwritten; });
  m_pUnwritten = unwritten;
  m_pStore = &store;
  m_uLayout = store.getLayout();
  // CDamageLatches compares this count with its own and records again when they differ.
  ++m_uLocated;
}
} // namespace SimulationSystem
