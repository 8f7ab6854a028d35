// libFuzzer entry: mutated collision object files with their companion and keyframe files.
#include "fuzz/ReadCollision.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  readCollisionBytes(data, size);
  return 0;
}
