// Replays the fuzz corpus of damaged server descriptions through every SDS reader.
#include "fuzz/SdsParseAll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(SdsCorpus, ReadersSurviveTheCorpus)
{
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SDS_CORPUS_DIR))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sdsParseAll(data.data(), data.size());
    ++files;
  }
  EXPECT_GE(files, 10);
}
