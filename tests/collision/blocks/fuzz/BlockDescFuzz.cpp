// libFuzzer entry: mutated block damage descriptions.
#include "fuzz/ReadBlockDesc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  readBlockDescBytes(data, size);
  return 0;
}
