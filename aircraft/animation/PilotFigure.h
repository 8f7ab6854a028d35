#pragma once
// The pilot's figure as the animation steps take it from the crew body, several times a step.
#include "crew/character/BotCharacter.h"

#include <type_traits>
#include <typeinfo>

namespace SimulationSystem
{
// A body of exactly the character type (every seated pilot figure) is confirmed by one type
// comparison; the cast's search through the character's several bases is left for other bodies.
template <class T>
T* pilotFigureAs(CControlled* body)
{
  static_assert(std::is_base_of_v<T, CBotCharacter>);
  if (body && typeid(*body) == typeid(CBotCharacter))
    return static_cast<CBotCharacter*>(body);
  return dynamic_cast<T*>(body);
}
} // namespace SimulationSystem
