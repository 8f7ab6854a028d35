#pragma once

#include <typeinfo>

namespace SimulationSystem
{
// The result of the last dynamic_cast, kept while the same object (address and dynamic type) is asked
// again: a cross cast through the bot's deep bases costs more than the rest of a step.
template <class To, class From>
class TCastCache
{
public:
  To* get(From* object)
  {
    if (!object)
      return nullptr;
    const std::type_info* type = &typeid(*object);
    if (object != m_pFrom || type != m_pType)
    {
      m_pFrom = object;
      m_pType = type;
      m_pResult = dynamic_cast<To*>(object);
    }
    return m_pResult;
  }

private:
  From* m_pFrom = nullptr;
  const std::type_info* m_pType = nullptr;
  To* m_pResult = nullptr;
};
} // namespace SimulationSystem
