#include "objects/Creator.h"

#include "objects/GameObject.h"

#include <charconv>
#include <string>

namespace SimulationSystem
{
bool CCreator::deleteObject(CGameObject* object)
{
  if (!object)
    return false;
  delete object;
  return true;
}

void CCreator::nameObject(CGameObject* object, const char* className, std::int32_t gid)
{
  // "<class>_<gid>", built without a format parse: every create names its object.
  std::string name(className ? className : "");
  char digits[12];
  const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), gid);
  name += '_';
  name.append(digits, end);
  object->setName(name.c_str());
}
} // namespace SimulationSystem
