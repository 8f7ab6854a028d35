/*
 * Runs CPather against a scratch folder tree and compares the trace and formatting helpers with
 * exact strings. CTempTree makes the tree when constructed, its write method fills it and its
 * destructor removes it, so the listing test meets only its own files. The trace test changes
 * process-wide state, an environment variable and standard error, and puts the variable back at
 * its end.
 */
#include "interfaces/core/Pather.h"
#include "interfaces/core/Printf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class CTempTree
{
public:
  CTempTree()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_core_XXXXXX").string();
    m_Path = ::mkdtemp(pattern.data());
  }
  ~CTempTree() { std::filesystem::remove_all(m_Path); }
  void write(const std::string& relative)
  {
    std::filesystem::path full = std::filesystem::path(m_Path) / relative;
    std::filesystem::create_directories(full.parent_path());
    // The unnamed stream closes at the end of the statement, so the file is complete before a
    // listing starts.
    std::ofstream(full) << "x";
  }
  std::string m_Path;
};
} // namespace

TEST(Pather, CorrectsSeparators)
{
  EXPECT_EQ(CPather::correctSeparator("LuaScripts\\WorldObjects\\a.txt"), "LuaScripts/WorldObjects/a.txt");
  char buffer[] = "a\\b/c";
  EXPECT_STREQ(CPather::correctSeparator(buffer), "a/b/c");
}

TEST(Pather, ListsFilesRecursivelyInStableOrder)
{
  CTempTree tree;
  tree.write("WorldObjects/Flags/Banner5.txt");
  tree.write("WorldObjects/b.txt");
  tree.write("WorldObjects/A.TXT");
  tree.write("WorldObjects/c.col");
  tree.write("WorldObjects/Deep/er/z.txt");
  std::string folder = tree.m_Path + "\\worldobjects\\"; // other case, Windows separators
  CPather pather(folder.c_str(), "*.txt");
  std::vector<std::string> listed(pather.begin(), pather.end());
  std::string shown = CPather::correctSeparator(folder);
  // Capitals sort before small letters, so A, Deep and Flags come before b. The folder keeps the
  // spelling it was given, with only its separators changed.
  std::vector<std::string> expected = {shown + "A.TXT", shown + "Deep/er/z.txt", shown + "Flags/Banner5.txt",
                                       shown + "b.txt"};
  EXPECT_EQ(listed, expected);
  CPather flat(folder, "*.txt", false);
  EXPECT_EQ(flat.size(), 2u);
  CPather none((tree.m_Path + "/missing").c_str(), "*.txt");
  EXPECT_TRUE(none.empty());
}

TEST(Pather, Masks)
{
  EXPECT_TRUE(CPather::matchMask("*.txt", "A.TXT"));
  EXPECT_TRUE(CPather::matchMask("a?c*", "abcdef"));
  EXPECT_FALSE(CPather::matchMask("*.txt", "a.txt.bak"));
  EXPECT_TRUE(CPather::matchMask("*", "anything"));
}

// Trace lines reach standard error only while KALVEX_TRACE is set.
TEST(Printf, FormatsAndTracesOnlyWhenAsked)
{
  const char* set = std::getenv("KALVEX_TRACE");
  // Copied at once, because changing the environment can invalidate the pointer from getenv.
  const std::string saved = set ? set : "";
  ::unsetenv("KALVEX_TRACE");
  ::testing::internal::CaptureStderr();
  CPrintf::print("not traced %i\n", 1);
  ::setenv("KALVEX_TRACE", "1", 1);
  CPrintf::print("Received commands states: %i\n", 3);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Received commands states: 3\n");
  if (set)
    ::setenv("KALVEX_TRACE", saved.c_str(), 1);
  else
    ::unsetenv("KALVEX_TRACE");
  EXPECT_STREQ(CVararg("%s-%d", "a", 1).str(), "a-1");
  // 2.25 is exact in binary and lies halfway, so it rounds to the even digit: 2.2, padded with
  // zeros to five characters.
  EXPECT_EQ(format("%05.1f", 2.25), "002.2");
}
