/*
 * Checks what a fresh script compiler provides: its version stamp, the order of its registered
 * declarations, zero-filled variables for the game types, and separate reference classes for
 * extern functions and extern variables.
 */
#include "script/game/GameObjExtern.h"
#include "script/game/GameTypes.h"
#include "script/game/ScriptCompiler.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExpCell.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace SimulationSystem;

TEST(ScriptCompiler, StampsItsFilesWithTheGameVersion)
{
  CScriptCompiler compiler;
  EXPECT_EQ(compiler.getCompilerVersion(), 9493);
  // 9493 is 0x2515, so with the mask's bits above it the stamp reads 0x32515.
  EXPECT_EQ(CCodeModule::STAMP_MASK | compiler.getCompilerVersion(), 0x32515);
}

TEST(ScriptCompiler, ListsTheCoreThenTheMathLibraryThenTheGameTypes)
{
  CScriptCompiler compiler;
  const std::string& listed = compiler.registry()->declarations();
  const std::string& core = coreRegistry().declarations();
  const std::size_t matrix = listed.find("Matrix3d(m[3][3])\n");
  ASSERT_NE(matrix, std::string::npos);
  // Takes the core listing line by line, each with its newline, and requires every line to stand
  // before the Matrix3d entry.
  for (std::size_t from = 0, end; (end = core.find('\n', from)) != std::string::npos; from = end + 1)
  {
    const std::string line = core.substr(from, end + 1 - from);
    const std::size_t at = listed.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_LT(at, matrix) << line;
  }
}

TEST(ScriptCompiler, GameTypesAreZeroFilledReferencesOfTheirTypes)
{
  CScriptCompiler compiler;
  const std::pair<const char*, const char*> variables[] = {
    {"SAttachInfo", "SAttachInfo"}, {"PPhysicsBody", "CPhysicsBody"}, {"PGameObject", "CGameObject"}, {"PBot", "CBot"}};
  for (const auto& [name, typeName] : variables)
  {
    const std::int32_t index = compiler.registry()->findVariable(makeHashedName(name));
    ASSERT_GE(index, 0) << name;
    const SExpCell& cell = *compiler.registry()->variables()[std::size_t(index)];
    EXPECT_EQ(cell.kind, 0x17) << name;
    ASSERT_NE(cell.type, nullptr) << name;
    // A partial match, so the reported type name may hold more than the plain name.
    EXPECT_NE(cell.type->getName().find(typeName), std::string::npos) << cell.type->getName();
    const auto* storage = cellAddress<const std::uint8_t>(cell);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(storage[i], 0) << name;
  }
}

TEST(ScriptCompiler, ExternsResolveAgainstTheRunningObject)
{
  CScriptCompiler compiler;
  CCodeModule module(&compiler);
  // The compiler is given a module before references are requested; the casts then tell the
  // function reference from the variable one.
  compiler.setModuleReferences(&module);
  EXPECT_NE(dynamic_cast<CGameObjExternFunc*>(compiler.getReference(RK_EXTERN_FUNC, "Fire")), nullptr);
  EXPECT_NE(dynamic_cast<CGameObjExternVar*>(compiler.getReference(RK_EXTERN_VAR, "Rpm")), nullptr);
}
