// The fuzz corpora of the aircraft, crew and turret channels, replayed through the readers the
// fuzzers drive: each family's images are made, and every stored input is read and stepped
// without a fault (the sanitizers watch).
#include "fuzz/ReplicaChannels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct SCorpusCase
{
  const char* m_sFolder;
  CReplicaChannels::EFamily m_Family;
  std::size_t m_uImages;
};

class ReplicaChannelsCorpus : public ::testing::TestWithParam<SCorpusCase>
{
};
} // namespace

TEST_P(ReplicaChannelsCorpus, EveryInputIsReadAndStepped)
{
  const SCorpusCase& c = GetParam();
  CReplicaChannels world(c.m_Family);
  ASSERT_EQ(world.imageCount(), c.m_uImages);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CHANNELS_CORPUS_DIR) / c.m_sFolder))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    world.read(bytes.data(), bytes.size());
    ++files;
  }
  EXPECT_GE(files, 8);
}

INSTANTIATE_TEST_SUITE_P(Families, ReplicaChannelsCorpus,
                         ::testing::Values(SCorpusCase{"aircraft_corpus", CReplicaChannels::FAMILY_AIRCRAFT, 3},
                                           SCorpusCase{"crew_corpus", CReplicaChannels::FAMILY_CREW, 3},
                                           SCorpusCase{"turret_corpus", CReplicaChannels::FAMILY_TURRET, 2}));
