#include "aircraft/animation/DrawArgumentReads.h"

namespace SimulationSystem
{
void CDrawArgumentReads::locate(const TVK::CDrawArguments& store)
{
  m_Places.resize(m_Ids.size());
  for (std::size_t i = 0; i < m_Ids.size(); ++i)
    m_Places[i] = store.place(m_Ids[i] == NONE ? TVK::CDrawArguments::MAX_ID + 1 : m_Ids[i]);
  m_pStore = &store;
  m_uLayout = store.getLayout();
}
} // namespace SimulationSystem
