#pragma once

#include "script/runtime/CodeModule.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/InstructionBudget.h"
#include "script/runtime/VMContext.h"
#include "tests/script/support/ScriptAssembler.h"
#include "tests/script/support/TestCompiler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A loop that counts a local i from 0 to turns, one budget unit per turn, and leaves i; the
// extra lines run in every turn.
inline std::string countingLoop(std::int64_t turns, const std::string& extra = "")
{
  return "SP_STORE\nLDI_I 0\nREFERENCE local i\nASSIGN drop=2 init\nloop:\nLDS 1\nLDI_I " + std::to_string(turns) +
         "\nLESS drop=1\nBRZ_ER @done\n" + extra + "LDS 1\nPRE_INC drop=1\nJUMP @loop\ndone:\nLDS 1\n";
}

// Sets the instruction budget for a test and restores it however the test ends.
class CBudgetScope
{
public:
  explicit CBudgetScope(std::int64_t units) : m_iSaved(g_expInstructionBudget) { g_expInstructionBudget = units; }
  ~CBudgetScope() { g_expInstructionBudget = m_iSaved; }
  CBudgetScope(const CBudgetScope&) = delete;
  CBudgetScope& operator=(const CBudgetScope&) = delete;

private:
  std::int64_t m_iSaved;
};

// A module assembled from text, an instance of it and a virtual machine to run it.
class VmFixture : public ::testing::Test
{
protected:
  void load(const std::string& text)
  {
    std::string error;
    ASSERT_TRUE(assembleModule(module, "source test.c\n" + text, &error)) << error;
  }

  // Runs the top-level code; the single value it leaves goes to result.
  bool run(SExpCell* result = nullptr) { return vm.evaluate(&module, &instance, result); }

  std::int64_t runInt()
  {
    SExpCell result;
    EXPECT_TRUE(run(&result)) << lastMessage();
    return std::int64_t(result.value);
  }

  std::string lastMessage() const
  {
    return vm.messages().empty() ? std::string() : vm.messages().back();
  }

  SVMContext& context() { return *vm.context(); }

  CTestCompiler compiler;
  CCodeModule module{&compiler};
  CExeInst instance{&module};
  CExpVM vm;
};
