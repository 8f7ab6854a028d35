// libFuzzer entry: mutated packets of a peer on the channels of turret images.
#include "fuzz/ReplicaChannels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static CReplicaChannels world(CReplicaChannels::FAMILY_TURRET);
  world.read(data, size);
  return 0;
}
