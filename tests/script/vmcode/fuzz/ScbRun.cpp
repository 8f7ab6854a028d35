#include "fuzz/ScbRun.h"

#include "script/runtime/ExpReference.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/InstructionBudget.h"
#include "script/runtime/MathRegistry.h"
#include "tests/script/support/ArrayPointerGuard.h"
#include "tests/script/support/TestCompiler.h"

#include <set>
#include <sstream>
#include <string>

namespace
{
// Natives that write through, or hand out writable, raw pointers as C's do.
bool isRawPointerNative(CExpReference* reference)
{
  static const std::set<std::string> s_names = {"sprintf", "strcpy", "strcpy_t", "strcat", "strlwr",
                                                "strstr",  "strchr", "memset",   "memcmp"};
  return reference && reference->getKind() == RK_GLOBAL_FUNC && s_names.count(reference->name().text);
}
} // namespace

// Scripts may make raw pointers as C does (address-of, casts, typed texts, the C string
// functions); what such code reads or writes is its author's, so modules using these operations
// are loaded but not run. Indexing is run under CArrayPointerGuard, which keeps arrays from turning
// into pointers; only a literal's pointer could still be indexed past its end.
bool makesRawPointers(const CCodeModule& module)
{
  bool indexes = false;
  bool pointerConstant = false;
  for (const SExpInstruction& instruction : module.code())
  {
    switch (instruction.desc->opcode)
    {
    case ExpOp::REFERENCE:
    {
      auto* reference = reinterpret_cast<CExpReference*>(std::uintptr_t(instruction.arg));
      if (isRawPointerNative(reference))
        return true;
      if (reference && reference->getKind() == RK_CONST &&
          cellValueKind(static_cast<CConstRef*>(reference)->m_Value) == CK_OBJECT)
        pointerConstant = true;
      break;
    }
    case ExpOp::ADDRESS:
    case ExpOp::RCAST:
    case ExpOp::SCAST:
    case ExpOp::TYPENAME:
    case ExpOp::DEREF:
    case ExpOp::PTR_ACCESS:
      return true;
    case ExpOp::ARRAYRESOLVE:
      indexes = true;
      break;
    default:
      break;
    }
  }
  return indexes && pointerConstant;
}

void runUnderBudget(CCodeModule& module, std::int64_t budget)
{
  const std::int64_t saved = g_expInstructionBudget;
  g_expInstructionBudget = budget;
  const CArrayPointerGuard guard;
  CExpVM vm;
  vm.setLogPath("/dev/null");
  {
    CExeInst instance(&module);
    vm.execute(&module, &instance, 0, nullptr, 0);
    for (const auto& entry : module.functions)
    {
      if (entry.second.entry > 0)
        vm.call(&instance, entry.second.entry, nullptr, nullptr, 0);
    }
  }
  vm.flushErrors(false, nullptr);
  g_expInstructionBudget = saved;
}

int scbLoadAndRun(const std::uint8_t* data, std::size_t size)
{
  CTestCompiler compiler;
  compiler.registry()->mergeFrom(mathRegistry());
  CCodeModule module(&compiler);
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  std::int32_t scramble = 0;
  if (!module.load(stream, &scramble))
    return 0;
  if (module.sources.empty() || makesRawPointers(module))
    return 1;
  runUnderBudget(module, 10000);
  return 2;
}
