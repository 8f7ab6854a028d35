// Replays the fuzzer's corpus of mission files: each is read, refused or run, without a fault.
#include "fuzz/ReadMission.h"
#include "MissionFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(MissionCorpus, EveryInputIsReadOrRefused)
{
  int files = 0, accepted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MISSION_CORPUS_DIR))
  {
    std::string bytes = readText(entry.path().string());
    accepted += readMissionBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++files;
  }
  EXPECT_GE(files, 9);
  // The bundled copy and the self-activating counter are missions; the rest are damaged.
  EXPECT_EQ(accepted, 2);
}
