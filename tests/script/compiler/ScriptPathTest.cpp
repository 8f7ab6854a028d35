/*
 * Checks the text rules for script paths, and the disk functions that open a source and stamp it
 * with its modification time. The path tests are plain tables of input and result. The disk tests
 * create their own files in the working directory, read them back and remove them at the end.
 */
#include "script/runtime/FileHandler.h"
#include "script/compiler/ScriptPath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <istream>
#include <string>

TEST(ScriptPath, Normalize)
{
  // Runs of either slash become one backslash and leading ones are dropped, even the pair before a
  // server name. Letters change only when asked.
  const struct
  {
    const char* in;
    bool lower;
    const char* out;
  } cases[] = {
    {"a//b\\\\\\c", false, "a\\b\\c"},
    {"/x/y", false, "x\\y"},
    {"\\x", false, "x"},
    {"\\\\server\\x", false, "server\\x"},
    {"Dir/File.TXT", true, "dir\\file.txt"},
    {"Dir/File.TXT", false, "Dir\\File.TXT"},
    {"plain", true, "plain"},
  };
  for (const auto& c : cases)
  {
    std::string path = c.in;
    normalizeScriptPath(path, c.lower);
    EXPECT_EQ(path, c.out) << c.in;
  }
}

TEST(ScriptPath, Absolute)
{
  // Each ".." cancels the folder before it: sub/../lib/./x.h leaves lib\x.h. With nothing to
  // cancel it is kept in a relative path but dropped at a drive root. A path with its own drive
  // replaces the base, and results are lower case.
  const struct
  {
    const char* base;
    const char* path;
    const char* out;
  } cases[] = {
    {"c:\\scripts\\", "sub/../lib/./x.h", "c:\\scripts\\lib\\x.h"},
    {"c:\\scripts\\", "d:\\x.h", "d:\\x.h"},
    {"", "a\\.\\..\\b", "b"},
    {"", "..\\x", "..\\x"},
    {"", "..\\..\\x", "..\\..\\x"},
    {"c:\\", "..\\x", "c:\\x"},
    {"Base\\", "A\\B.H", "base\\a\\b.h"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(makeAbsoluteScriptPath(c.base, c.path), c.out) << c.base << " + " << c.path;
}

TEST(ScriptPath, Relative)
{
  EXPECT_EQ(makeRelativeScriptPath("scripts\\ai\\main.c", "scripts\\lib\\util.h"), "..\\lib\\util.h");
  EXPECT_EQ(makeRelativeScriptPath("scripts\\main.c", "scripts\\util.h"), "util.h");
  EXPECT_EQ(makeRelativeScriptPath("a\\b\\c\\main.c", "a\\x.h"), "..\\..\\x.h");
  EXPECT_EQ(makeRelativeScriptPath("main.c", "util.h"), "util.h");
}

namespace
{
// 2021-03-05 14:07:09 (UTC when read by timegm).
std::tm marchFifth2021()
{
  std::tm date{};
  date.tm_year = 2021 - 1900;
  // Months count from 0, so 2 is March.
  date.tm_mon = 2;
  date.tm_mday = 5;
  date.tm_hour = 14;
  date.tm_min = 7;
  date.tm_sec = 9;
  return date;
}
} // namespace

TEST(SourceStamp, PacksDayHourMinuteSecondOfUtc)
{
  std::tm date = marchFifth2021();
  const std::time_t march = timegm(&date);
  // One byte each for day 5, hour 14 (0E), minute 7 and second 9.
  EXPECT_EQ(makeFileStamp(march), 0x050E0709u);
  // Month and year are not in the stamp, so equal stamps do not prove equal dates.
  date.tm_mon = 6; // same day of another month
  EXPECT_EQ(makeFileStamp(timegm(&date)), 0x050E0709u);
}

TEST(SourceStamp, DiskFilesOpenAndStamp)
{
  const std::string path = "stamp_source.c";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("int x;", file);
  std::fclose(file);
  std::tm date = marchFifth2021();
  // The modification time is set by hand so that the stamp is known beforehand.
  utimbuf times{timegm(&date), timegm(&date)};
  ASSERT_EQ(utime(path.c_str(), &times), 0);

  EXPECT_EQ(diskSourceStamp(path), 0x050E0709u);
  // Zero means that there is no such file.
  EXPECT_EQ(diskSourceStamp("no_such_source.c"), 0u);
  std::istream* stream = openDiskSource(path);
  ASSERT_NE(stream, nullptr);
  std::string text;
  std::getline(*stream, text);
  EXPECT_EQ(text, "int x;");
  closeDiskSource(stream);
  EXPECT_EQ(openDiskSource("no_such_source.c"), nullptr);
  // Closing null is allowed, so a failed open needs no check before closing.
  closeDiskSource(nullptr);
  std::remove(path.c_str());
}

TEST(SourceStamp, ScriptPathsFindFilesOfAnyCase)
{
  // Script paths arrive backslash-separated and lower-cased; the disk keeps its own spelling.
  mkdir("Probe_Dir", 0755);
  std::FILE* file = std::fopen("Probe_Dir/A.c", "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("int y;", file);
  std::fclose(file);

  for (const char* path : {"probe_dir\\a.c", "Probe_Dir/A.c", "probe_dir/a.c"})
  {
    SCOPED_TRACE(path);
    std::istream* stream = openDiskSource(path);
    ASSERT_NE(stream, nullptr);
    std::string text;
    std::getline(*stream, text);
    EXPECT_EQ(text, "int y;");
    closeDiskSource(stream);
    // This file keeps the time of its creation, so only "not zero" can be expected.
    EXPECT_NE(diskSourceStamp(path), 0u);
  }
  EXPECT_EQ(openDiskSource("probe_dir\\b.c"), nullptr);
  // The file goes first because rmdir removes only empty directories.
  std::remove("Probe_Dir/A.c");
  rmdir("Probe_Dir");
}
