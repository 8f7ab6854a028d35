#include "script/game/GameTypes.h"

#include "objects/BodyScriptTypes.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExpCell.h"
#include "script/runtime/Typedef.h"

#include <array>
#include <cstdint>

namespace SimulationSystem
{
namespace
{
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

// The struct behind one of the object core's pointer types.
PCBaseType pointee(const PCBaseType& pointer)
{
  return asTypedef(pointer.get())->base();
}
} // namespace

CBuiltinRegistry& gameTypesRegistry()
{
  static CBuiltinRegistry registry;
  static std::array<SGameVariable, 4> variables = {{
    {"SAttachInfo", pointee(attachInfoPointerType())},
    {"PPhysicsBody", physicsBodyPointerType()},
    {"PGameObject", gameObjectPointerType()},
    {"PBot", constPointerTo(std::make_shared<CCBot>())},
  }};
  static const bool registered = [] {
    for (SGameVariable& variable : variables)
    {
      variable.cell.value = addressValue(variable.storage.data());
      variable.cell.kind = CK_OBJECT | CK_BYREF;
      variable.cell.type = variable.type.get();
      registry.registerVariable(variable.name, &variable.cell);
    }
    return true;
  }();
  (void)registered;
  return registry;
}
} // namespace SimulationSystem
