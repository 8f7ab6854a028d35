// libFuzzer entry: feeds arbitrary bytes to the configuration reader and the SDS readers.
#include "fuzz/SdsParseAll.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  sdsParseAll(data, size);
  return 0;
}
