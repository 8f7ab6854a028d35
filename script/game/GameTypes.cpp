/*
 * Provides the type names that game scripts can use, together with the bot type. Each name is
 * registered as a variable whose cell carries the type, and the bot type adds to the physics body
 * one method that calls back into a script context. The registry is filled once, on first use.
 */
#include "script/game/GameTypes.h"

#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/ExpDataContext.h"
#include "script/runtime/HashedName.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/Typedef.h"

#include <array>
#include <cstdint>

namespace SimulationSystem
{
namespace
{
// The cell points into storage and at the type, so an entry must stay in place once it is
// registered.
struct SGameVariable
{
  const char* name;
  PCBaseType type;
  alignas(8) std::array<std::uint8_t, 32> storage{};
  SExpCell cell{};
};

PCBaseType constPointerTo(PCBaseType type)
{
  return std::make_shared<CCTypedef>(std::move(type), -1, true);
}

// The receiver is the bot's script context; the crew library above registers the answer there.
bool isControllerArtificial(void* receiver)
{
  auto* context = static_cast<CExpDataContext*>(receiver);
  SExpCell result{};
  // A missing context or a failed call counts as not artificial.
  if (!context || !context->callFunction(makeHashedName("IsControllerArtificial"), 0, nullptr, 0, &result, nullptr))
    return false;
  return cellToInt(result) != 0;
}

// The struct behind one of the object core's pointer types.
PCBaseType pointee(const PCBaseType& pointer)
{
  return asTypedef(pointer.get())->base();
}
} // namespace

CCBot::CCBot() : CCPhysicsBody("CBot")
{
  addMember(nullptr, makeHashedName("IsControllerArtificial"),
            std::make_shared<CDirectStructMStatic<bool>>("CCBot::IsControllerArtificial", &isControllerArtificial));
}

std::shared_ptr<CCBaseType> CCBot::clone() const
{
  return std::make_shared<CCBot>();
}

bool CCBot::isSameType(CCBaseType* other)
{
  // Compares by class alone, so a clone counts as the same type.
  return dynamic_cast<CCBot*>(other) != nullptr;
}

const PCBaseType& botPointerType()
{
  static const PCBaseType type = constPointerTo(std::make_shared<CCBot>());
  return type;
}

CBuiltinRegistry& gameTypesRegistry()
{
  static CBuiltinRegistry registry;
  static std::array<SGameVariable, 4> variables = {{
    {"SAttachInfo", pointee(attachInfoPointerType())},
    {"PPhysicsBody", physicsBodyPointerType()},
    {"PGameObject", gameObjectPointerType()},
    {"PBot", botPointerType()},
  }};
  // Initialising a static runs the registration once, however often the function is called.
  static const bool registered = [] {
    for (SGameVariable& variable : variables)
    {
      variable.cell.value = addressValue(variable.storage.data());
      variable.cell.kind = CK_OBJECT | CK_BYREF;
      // A plain pointer; the shared pointer in the same static entry keeps the type alive.
      variable.cell.type = variable.type.get();
      registry.registerVariable(variable.name, &variable.cell);
    }
    return true;
  }();
  (void)registered;
  return registry;
}
} // namespace SimulationSystem
