#include "ScriptRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
std::string readText(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The standard output of the program that gcc makes of a source, or "" when it cannot be built.
std::string runWithGcc(const std::string& source)
{
  char folder[] = "/tmp/kalvex_differential_XXXXXX";
  if (mkdtemp(folder) == nullptr)
    return "";
  const std::string program = std::string(folder) + "/program";
  const std::string output = std::string(folder) + "/output.txt";
  const std::string build = "gcc -std=c99 -w -O1 -o '" + program + "' '" + source + "' -lm && '" + program + "' >'" +
                            output + "'";
  std::string text = std::system(build.c_str()) == 0 ? readText(output) : "";
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
  return text;
}

class Differential : public testing::TestWithParam<const char*>
{
protected:
  ~Differential() override { std::remove("script_runner.log"); }
};
} // namespace

// Each program is one file that our compiler compiles and gcc compiles as C; the shared header
// gives the words that differ.
TEST_P(Differential, SameOutputAsGcc)
{
  const std::string folder = KALVEX_SCRIPT_PROGRAMS;
  const std::string name = GetParam();
  const std::string expected = runWithGcc(folder + "/" + name);
  ASSERT_FALSE(expected.empty()) << "gcc did not build " << name;
  CScriptRunner runner;
  runner.compiler.sources.files["differential.h"] = readText(folder + "/differential.h");
  ASSERT_TRUE(runner.compile(readText(folder + "/" + name))) << runner.messages;
  EXPECT_EQ(runner.run(), expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, Differential,
                         testing::Values("arithmetic.c", "control.c", "functions.c", "arrays.c", "builtins.c", "doubles.c"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });
