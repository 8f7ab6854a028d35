/*
 * Gives registered control names back to the input buffer, sparing one if asked, then forgets them
 * all, the spared one included.
 */
#include "objects/inputcontrollers/ControlTable.h"

#include "interfaces/input/InputBuffer.h"

#include <cstring>

namespace SimulationSystem
{
void CRegisteredNames::unregisterAll(inputinterface::InputBuffer& buffer, const char* keep)
{
  for (const char* name : m_Names)
    if (!keep || std::strcmp(name, keep) != 0)
      buffer.unRegControl(name);
  m_Names.clear();
}
} // namespace SimulationSystem
