// libFuzzer entry: mutated message-51 records.
#include "fuzz/ReadExplosionHits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  readExplosionHitBytes(data, size);
  return 0;
}
