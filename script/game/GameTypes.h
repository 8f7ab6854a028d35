#pragma once
// The game types that scripts see: four named variables of a registry that every script
// compiler of the game merges. Nothing writes their storage, so a script reading one gets a
// zero-filled value of its type.
#include "objects/BodyScriptTypes.h"

class CBuiltinRegistry;

namespace SimulationSystem
{
// Script type of "CBot", the pointee of "PBot": a physics body with "IsControllerArtificial",
// which the bot answers through the function of that name in its own context.
class CCBot : public CCPhysicsBody
{
public:
  CCBot();
  std::shared_ptr<CCBaseType> clone() const override;
  // A bot's type only.
  bool isSameType(CCBaseType* other) override;
};

// The process-wide const pointer to the one "CBot" type: every bot's "thisptr".
const PCBaseType& botPointerType();

// "SAttachInfo", "PPhysicsBody", "PGameObject", "PBot", in this order.
CBuiltinRegistry& gameTypesRegistry();
} // namespace SimulationSystem
