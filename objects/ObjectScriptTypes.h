#pragma once
// Script types of the object core: the game object's struct type (its const pointer type is every
// game object's "thisptr"), the physics body's, the attach record and the mission time record.
#include "script/runtime/Struct.h"

#include <cstdint>
#include <memory>

namespace SimulationSystem
{
// Mission clock as "GetMissionTime" hands it to scripts.
struct SMissionTime
{
  std::uint16_t uYear = 0;
  std::uint16_t uMonth = 0;
  std::uint16_t uDay = 0;
  std::uint8_t uHour = 0;
  std::uint8_t uMin = 0;
  std::uint8_t uSec = 0;
};

class CCGameObject : public CCStruct
{
public:
  using SMissionTime = SimulationSystem::SMissionTime;

  explicit CCGameObject(const char* name = "CGameObject");
  std::shared_ptr<CCBaseType> clone() const override;
  // Any game object type, or one derived from it (a physics body's), is accepted.
  bool isSameType(CCBaseType* other) override;
};
static_assert(sizeof(CCGameObject::SMissionTime) == 10);

// Script type of "CPhysicsBody": a game object type, so bodies pass where game objects are asked.
class CCPhysicsBody : public CCGameObject
{
public:
  CCPhysicsBody() : CCGameObject("CPhysicsBody") {}
  std::shared_ptr<CCBaseType> clone() const override;
  bool isSameType(CCBaseType* other) override;
};

// The "CPhysicsBody" type, made once.
const PCBaseType& makeSharedCCPhysicsBody();
// Struct "SAttachInfo": m_pObject (const pointer to "CPhysicsBody") and m_iAttachSiteID (int).
const PCBaseType& attachInfoScriptType();
// Const pointer to "CGameObject", made once.
const PCBaseType& gameObjectPointerType();
// The script "int" type of registered int members, made once.
const PCBaseType& intScriptType();
} // namespace SimulationSystem
