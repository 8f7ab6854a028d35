#pragma once
// A player controller's table of named controls, and the names it got registered, which it hands
// back to the input buffer at deinitialisation.
#include <cstdint>
#include <vector>

namespace inputinterface
{
class InputBuffer;
}

namespace SimulationSystem
{
struct SControlEntry
{
  std::int32_t m_iId;
  int m_iKind;
  const char* m_pName;
  const char* m_pCurve;
};

class CRegisteredNames
{
public:
  void add(const char* name) { m_Names.push_back(name); }
  // Unregisters every name but keep (null: every name) and forgets them all.
  void unregisterAll(inputinterface::InputBuffer& buffer, const char* keep = nullptr);
  const std::vector<const char*>& get() const { return m_Names; }

private:
  std::vector<const char*> m_Names;
};
} // namespace SimulationSystem
