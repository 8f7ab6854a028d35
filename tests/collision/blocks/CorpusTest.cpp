// Replays the fuzzer's corpus of block damage descriptions: each is read or refused, without a fault.
#include "fuzz/ReadBlockDesc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

TEST(BlockDescCorpus, EveryInputIsReadOrRefused)
{
  std::map<std::string, int> parts;
  for (const auto& entry : std::filesystem::directory_iterator(BLOCK_DESC_CORPUS_DIR))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    parts[entry.path().filename().string()] =
      readBlockDescBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  EXPECT_EQ(parts, (std::map<std::string, int>{
                     {"bridge.txt", 0}, {"house.txt", 2}, {"cycles", 3}, {"extremes", 4}, {"garbage", 0}, {"empty", 0}}));
}
