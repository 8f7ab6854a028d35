// Replays the fuzzer's corpus of tracks: each is played or refused, without a fault.
#include "fuzz/ReadTrack.h"
#include "TrackWorld.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(TrackCorpus, EveryInputIsPlayedOrRefused)
{
  int files = 0, played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TRACK_CORPUS_DIR))
  {
    const std::vector<std::uint8_t> bytes = TrackTest::readAll(entry.path().string());
    played += playTrackBytes(bytes.data(), bytes.size()) > 0 ? 1 : 0;
    ++files;
  }
  // The lower bounds keep the test from passing on an empty folder or on a corpus where every
  // track is refused.
  EXPECT_GE(files, 4);
  EXPECT_GE(played, 2);
}

TEST(TrackCorpus, TheRecordedRunPlaysToItsEndAndACutOneStopsEarly)
{
  const std::vector<std::uint8_t> run = TrackTest::readAll(std::string(TRACK_CORPUS_DIR) + "/bodies.trk");
  ASSERT_GT(run.size(), 168u);
  const int ticks = playTrackBytes(run.data(), run.size());
  // The header's 32-bit word at byte 8 holds the number of recorded ticks.
  EXPECT_EQ(ticks, int(TrackTest::fieldAt<std::uint32_t>(run, 8)));
  // Without its last 7 bytes the track must still open and play, but end before the full count.
  const std::vector<std::uint8_t> cut(run.begin(), run.begin() + std::ptrdiff_t(run.size() - 7));
  const int played = playTrackBytes(cut.data(), cut.size());
  EXPECT_GE(played, 0);
  EXPECT_LT(played, ticks);
}
