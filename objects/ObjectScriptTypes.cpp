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

std::shared_ptr<CCBaseType> CCPhysicsBody::clone() const
{
  return std::make_shared<CCPhysicsBody>();
}

bool CCPhysicsBody::isSameType(CCBaseType* other)
{
  return dynamic_cast<CCPhysicsBody*>(other) != nullptr;
}

const PCBaseType& makeSharedCCPhysicsBody()
{
  static const PCBaseType type = std::make_shared<CCPhysicsBody>();
  return type;
}

const PCBaseType& attachInfoScriptType()
{
  static const PCBaseType type = [] {
    auto record = std::make_shared<CCStruct>("SAttachInfo");
    record->addField(std::make_shared<CCTypedef>(makeSharedCCPhysicsBody(), -1, true), makeHashedName("m_pObject"));
    record->addField(intScriptType(), makeHashedName("m_iAttachSiteID"));
    return PCBaseType(record);
  }();
  return type;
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
