#pragma once
// The game types that scripts see: four named variables of a registry that every script
// compiler of the game merges. Nothing writes their storage, so a script reading one gets a
// zero-filled value of its type.
#include "script/runtime/Struct.h"

class CBuiltinRegistry;

namespace SimulationSystem
{
// Script type of "CBot", the pointee of "PBot".
class CCBot : public CCStruct
{
public:
  CCBot() : CCStruct("CBot", true, 8) {}
};

// "SAttachInfo", "PPhysicsBody", "PGameObject", "PBot", in this order.
CBuiltinRegistry& gameTypesRegistry();
} // namespace SimulationSystem
