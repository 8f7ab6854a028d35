#include "objects/ObjectScriptTypes.h"

#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Typedef.h"

namespace SimulationSystem
{
CCGameObject::CCGameObject(const char* name) : CCStruct(name, true, 8) {}

std::shared_ptr<CCBaseType> CCGameObject::clone() const
{
  return std::make_shared<CCGameObject>();
}

bool CCGameObject::isSameType(CCBaseType* other)
{
  return dynamic_cast<CCGameObject*>(other) != nullptr;
}

const PCBaseType& gameObjectPointerType()
{
  static const PCBaseType type = std::make_shared<CCTypedef>(std::make_shared<CCGameObject>(), -1, true);
  return type;
}

const PCBaseType& intScriptType()
{
  static const PCBaseType type = std::make_shared<CCint>();
  return type;
}
} // namespace SimulationSystem
