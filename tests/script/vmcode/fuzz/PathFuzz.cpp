// libFuzzer entry: script sources whose threaded run and table run differ stop the fuzzer.
#include "fuzz/PathRun.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  std::string divergence;
  pathRunAlike(data, size, divergence);
  if (!divergence.empty())
  {
    std::fputs(divergence.c_str(), stderr);
    std::abort();
  }
  return 0;
}
