// libFuzzer entry: mutated message-12 records from a peer.
#include "fuzz/ReadPackedHits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static CPackedHitsWorld world;
  world.read(data, size);
  return 0;
}
