// Replays the fuzzers' corpora: message-51 records, each read whole or refused, and message-12
// records from a peer, each applied or dropped, without a fault.
#include "fuzz/ReadExplosionHits.h"
#include "fuzz/ReadPackedHits.h"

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

TEST(PackedHitsCorpus, EveryRecordIsAppliedOrDropped)
{
  std::map<std::string, int> hits;
  for (const auto& entry : std::filesystem::directory_iterator(PACKED_HITS_CORPUS_DIR))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CPackedHitsWorld world;
    hits[entry.path().filename().string()] =
      world.read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  // Only whole records of the sender's own projectiles, of catalogued types, on bodies here; a
  // part the body lacks drops its record, a negative one names no part.
  EXPECT_EQ(hits, (std::map<std::string, int>{{"two_hits", 2},
                                              {"forged_shooter", 0},
                                              {"lowest_tick", 0},
                                              {"trailing", 1},
                                              {"unknown_type", 0},
                                              {"other_target", 0},
                                              {"nan_values", 1},
                                              {"huge_values", 1},
                                              {"odd_part", 1},
                                              {"hit_mark_only", 1},
                                              {"short", 0},
                                              {"empty", 0}}));
}
