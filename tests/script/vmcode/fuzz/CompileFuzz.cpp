// libFuzzer entry: script sources through our compiler, and what compiles run under a small budget.
#include "fuzz/CompileRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  compileAndRun(data, size);
  return 0;
}
