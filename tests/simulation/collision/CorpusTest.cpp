// Replays the fuzzer's corpus of message-51 records: each is read whole or refused, without a fault.
#include "fuzz/ReadExplosionHits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

TEST(ExplosionHitsCorpus, EveryInputIsReadWholeOrRefused)
{
  std::map<std::string, int> hits;
  for (const auto& entry : std::filesystem::directory_iterator(EXPLOSION_CORPUS_DIR))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    hits[entry.path().filename().string()] =
      readExplosionHitBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  EXPECT_EQ(hits, (std::map<std::string, int>{{"two_explosions", 2},
                                              {"no_hits", 0},
                                              {"cut", -1},
                                              {"lying_counts", -1},
                                              {"negative_count", -1},
                                              {"trailing", -1},
                                              {"nan_values", 1},
                                              {"empty", -1}}));
}
