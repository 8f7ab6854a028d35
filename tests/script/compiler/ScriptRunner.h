#pragma once

#include "MemorySources.h"
#include "script/runtime/BaseType.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/VMContext.h"

#include <cstdio>
#include <string>

// Compiles a script from memory and runs its top-level code on the virtual machine; the
// natives printi and printd write one line each to the output, as printf("%d\n") and
// printf("%.6f\n") would.
class CScriptRunner
{
public:
  CScriptRunner()
  {
    compiler.registry()->registerFunction("printi", printInt, "i");
    compiler.registry()->registerFunction("printd", printDouble, "d");
  }

  bool compile(const std::string& source)
  {
    compiler.sources.files["main.c"] = source;
    const bool ok = compiler.compile("main.c", module);
    std::string text;
    compiler.flushMessages(&text);
    messages = text;
    return ok;
  }

  // The output of the top-level code, or the runtime error after the output so far.
  std::string run()
  {
    output().clear();
    CExeInst instance(&module);
    CExpVM vm;
    if (!vm.evaluate(&module, &instance, nullptr))
      return output() + "runtime error: " + (vm.messages().empty() ? "" : vm.messages().back());
    return output();
  }

  static std::string& output()
  {
    static std::string text;
    return text;
  }

  CMemoryCompiler compiler{"script_runner.log"};
  CCodeModule module{&compiler};
  std::string messages;

private:
  static SExpCell valueOf(SExpCell cell, SVMContext* context)
  {
    if (cellValueKind(cell) == CK_OBJECT && cell.type != nullptr)
      cell.type->resolveAccess(context, cell);
    return cell;
  }

  static bool printInt(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* context)
  {
    if (count > 0)
      output() += std::to_string(cellToInt(valueOf(args[0], context))) + "\n";
    setCellInt(*result, 0);
    return true;
  }

  static bool printDouble(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* context)
  {
    char text[64] = "";
    if (count > 0)
      std::snprintf(text, sizeof(text), "%.6f\n", cellToDouble(valueOf(args[0], context)));
    output() += text;
    setCellInt(*result, 0);
    return true;
  }
};
