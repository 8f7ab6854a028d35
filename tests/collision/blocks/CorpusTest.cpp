// Replays the fuzzers' corpora: block damage descriptions, each read or refused, and channel-27
// packets into a replica block, each read up to where it ends, without a fault.
#include "BlockWorld.h"
#include "fuzz/ReadBlockDesc.h"
#include "fuzz/ReadPlacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
std::string fileBytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(BlockDescCorpus, EveryInputIsReadOrRefused)
{
  std::map<std::string, int> parts;
  for (const auto& entry : std::filesystem::directory_iterator(BLOCK_DESC_CORPUS_DIR))
  {
    const std::string bytes = fileBytes(entry.path());
    parts[entry.path().filename().string()] =
      readBlockDescBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  EXPECT_EQ(parts, (std::map<std::string, int>{
                     {"bridge.txt", 0}, {"house.txt", 2}, {"cycles", 3}, {"extremes", 4}, {"garbage", 0}, {"empty", 0}}));
}

using BlocksTest::BlockWorldTest;

TEST_F(BlockWorldTest, PlacementCorpusIsReadUpToEachPacketsEnd)
{
  std::map<std::string, int> levels;
  for (const auto& entry : std::filesystem::directory_iterator(PLACEMENT_CORPUS_DIR))
  {
    const std::string bytes = fileBytes(entry.path());
    levels[entry.path().filename().string()] = readBlockPlacementBytes(
      makeBlock(BlocksTest::WAREHOUSE, 0, true), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  // Part ids outside 0…32767 are no parts; a placement with a non-finite number is skipped, the
  // levels after it are still read.
  EXPECT_EQ(levels, (std::map<std::string, int>{{"warehouse", 3},
                                               {"empty", 0},
                                               {"cut_placement", 0},
                                               {"count_past_end", 1},
                                               {"negative_count", 0},
                                               {"odd_parts", 1},
                                               {"unknown_object", 2},
                                               {"negative_object", 1},
                                               {"nan_matrix", 1},
                                               {"huge_matrix", 1},
                                               {"disabled", 0}}));
}
