// Replays the fuzzer's corpus of channel-27 packets into the forest: each is read up to where it
// ends, without a fault.
#include "ForestWorld.h"
#include "fuzz/ReadPlacement.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using ForestWorld::ForestTest;

TEST_F(ForestTest, PlacementCorpusIsReadUpToEachPacketsEnd)
{
  std::map<std::string, int> trees;
  for (const auto& entry : std::filesystem::directory_iterator(FOREST_CORPUS_DIR))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    trees[entry.path().filename().string()] = readForestPlacementBytes(m_pForest, bytes.data(), bytes.size());
  }
  // Slots past a block's rotation words name no tree; the count ends where the packet does.
  EXPECT_EQ(trees, (std::map<std::string, int>{{"three_old", 3},
                                              {"empty", 0},
                                              {"one_byte", 0},
                                              {"count_past_end", 1},
                                              {"negative_count", 0},
                                              {"slot_past_rotations", 0},
                                              {"far_blocks", 2},
                                              {"odd_values", 3}}));
}
