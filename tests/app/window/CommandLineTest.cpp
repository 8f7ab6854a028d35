/*
 * Drives the command-line parser with lists of words and compares the settings it returns. A table
 * covers paths, options and errors, and two further tests cover the usage text and the option that
 * takes a file. Parsing only returns a result, so errors are read from its text and nothing is
 * opened.
 */
#include "app/window/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, OptionsAndTheSdsWord)
{
  const struct
  {
    std::vector<std::string> m_Args;
    std::string m_sSDSPath;
    bool m_bHelp;
    bool m_bVersion;
    std::string m_sError;
  } cases[] = {
    {{}, "", false, false, ""},
    {{"a.sds"}, "a.sds", false, false, ""},
    {{"/srv/my games/a server.sds"}, "/srv/my games/a server.sds", false, false, ""},
    {{"--help"}, "", true, false, ""},
    {{"-h", "a.sds"}, "a.sds", true, false, ""},
    {{"--version"}, "", false, true, ""},
    {{"first.sds", "second.sds"}, "second.sds", false, false, ""}, // the last word counts
    {{"a.sds", "--version"}, "", false, true, ""},                 // an option last leaves no SDS
    {{"-"}, "-", false, false, ""},                                // a lone dash is a file name
    {{"--bogus", "a.sds"}, "", false, false, "unknown option '--bogus'"},
    {{"a.sds", "-x"}, "", false, false, "unknown option '-x'"},
    {{"--manage-sds"}, "", false, false, "option '--manage-sds' needs a FILE"},
    {{"--manage-sds", "a.sds", "b.sds"}, "b.sds", false, false, "option '--manage-sds' opens no server: drop 'b.sds'"},
  };
  for (const auto& c : cases)
  {
    SCommandLine line = parseCommandLine(c.m_Args);
    // The label is only the first word, so the rows starting with "a.sds" or "--manage-sds" share
    // one in a failure message.
    std::string label = c.m_Args.empty() ? "(none)" : c.m_Args[0];
    EXPECT_EQ(line.m_sSDSPath, c.m_sSDSPath) << label;
    EXPECT_EQ(line.m_bHelp, c.m_bHelp) << label;
    EXPECT_EQ(line.m_bVersion, c.m_bVersion) << label;
    EXPECT_EQ(line.m_sError, c.m_sError) << label;
  }
}

TEST(CommandLine, UsageNamesEveryOptionAndTheExitStatuses)
{
  std::string usage = commandLineUsage("kalvex");
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix
  // and not mere presence.
  EXPECT_EQ(usage.rfind("Usage: kalvex [options] [SDS]\n", 0), 0u);
  for (const char* part : {"--help, -h", "--version", "--manage-sds FILE", "0 after an orderly stop", "1 when the server could not start",
                           "2 for a bad command line"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  EXPECT_EQ(versionText(), "Kalvex dedicated server " KALVEX_VERSION);
}

TEST(CommandLine, ManageSdsTakesTheNextWordAndOpensNoServer)
{
  // The blank inside the file name does not split it: one argument stays one word and goes whole
  // to the option.
  SCommandLine line = parseCommandLine({"--manage-sds", "my server.sds"});
  EXPECT_EQ(line.m_sManageSdsPath, "my server.sds");
  EXPECT_EQ(line.m_sSDSPath, "");
  EXPECT_EQ(line.m_sError, "");
}
