// Replays the fuzzer's corpus of compiled script files: no crash, no hang, no sanitizer report.
#include "fuzz/ScbRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(ScbCorpus, LoaderAndInterpreterSurviveTheCorpus)
{
  int files = 0;
  int ran = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SCB_CORPUS_DIR))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ran += scbLoadAndRun(data.data(), data.size()) == 2;
    ++files;
  }
  EXPECT_GE(files, 5);
  EXPECT_GE(ran, 3); // the seeds load and run
}
