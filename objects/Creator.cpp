#include "objects/Creator.h"

#include "objects/GameObject.h"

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
  char name[160];
  std::snprintf(name, sizeof(name), "%s_%d", className ? className : "", int(gid));
  object->setName(name);
}
} // namespace SimulationSystem
