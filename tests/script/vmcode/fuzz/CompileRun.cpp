/*
 * Hands the input bytes to an in-memory compiler as main.c and runs the resulting module under a
 * budget of 10000. The math library is merged into the registry before compiling, so sources can
 * use its types. Modules that make raw pointers are compiled but never reach the run.
 */
#include "fuzz/CompileRun.h"

#include "fuzz/ScbRun.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/MathRegistry.h"
#include "tests/script/compiler/MemorySources.h"

#include <filesystem>
#include <string>

int compileAndRun(const std::uint8_t* data, std::size_t size)
{
  // Sources beyond a few kilobytes add nothing the fuzzer cannot reach with short ones.
  if (size > 4096)
    return 0;
  static const std::string s_log = (std::filesystem::temp_directory_path() / "kalvex_compile_fuzz.log").string();
  CMemoryCompiler compiler(s_log.c_str());
  compiler.registry()->mergeFrom(mathRegistry());
  compiler.sources.files["main.c"] = std::string(reinterpret_cast<const char*>(data), size);
  CCodeModule module(&compiler);
  const bool compiled = compiler.compile("main.c", module);
  compiler.takeMessages();
  if (!compiled)
    return 0;
  if (makesRawPointers(module))
    return 1;
  runUnderBudget(module, 10000);
  return 2;
}
