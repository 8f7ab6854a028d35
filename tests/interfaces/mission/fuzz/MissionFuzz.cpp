// libFuzzer entry: mutated mission files through the reader, the landscape and the scenario.
#include "fuzz/ReadMission.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  readMissionBytes(data, size);
  return 0;
}
