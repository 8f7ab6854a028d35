// Replays the compile fuzzer's corpus of script sources: no crash, no hang, no sanitizer report.
#include "fuzz/CompileRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

TEST(CompileCorpus, CompilerAndMachineSurviveTheCorpus)
{
  int files = 0;
  int compiled = 0;
  int ran = 0;
  for (const auto& entry : std::filesystem::directory_iterator(COMPILE_CORPUS_DIR))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int outcome = compileAndRun(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    compiled += outcome > 0;
    ran += outcome == 2;
    ++files;
  }
  EXPECT_GE(files, 14);
  EXPECT_GE(compiled, 11); // all but the seeds with errors
  EXPECT_GE(ran, 11);
}
