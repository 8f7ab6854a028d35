// libFuzzer entry: feeds arbitrary bytes to the frame, datagram and packet parsers.
#include "fuzz/ParseAll.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  netParseAll(data, size);
  return 0;
}
