// libFuzzer entry: mutated tracks through the track reader, its recorders and trackers.
#include "fuzz/ReadTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  playTrackBytes(data, size);
  return 0;
}
