// libFuzzer entry: feeds arbitrary bytes to the compiled script loader and runs what it accepts.
#include "fuzz/ScbRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  scbLoadAndRun(data, size);
  return 0;
}
