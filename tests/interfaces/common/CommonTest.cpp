/*
 * Checks the shared helpers for key and value text, counted pointers, package files, hashes,
 * memory streams and file names, mostly against literal results. The file tests write into a
 * temporary folder and read it back through PACKMAN, one manager shared by them all, so the test
 * that changes its search folders and the current folder puts both back. The pointer tests share a
 * counter of destroyed objects and must set it to zero before they start.
 */
#include "base/SmartPtr.h"
#include "interfaces/common/CRC.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/MD5.h"
#include "interfaces/common/MemStream.h"
#include "interfaces/common/PackageManager.h"
#include "interfaces/common/TextHelpers.h"
#include "interfaces/common/UVarValues.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

// Pairs keep the order in which they were set, and keys are compared with case, so "status" does
// not find "STATUS".
TEST(UVarValues, TextFormJoinsPairs)
{
  SUVarValues values;
  values.set("STATUS", 1);
  values.set("name", "abc");
  EXPECT_EQ(values.getString(), "STATUS=1&name=abc");
  SUVarValues parsed("STATUS=11");
  EXPECT_EQ(parsed.getInt("STATUS"), 11);
  EXPECT_TRUE(parsed.has("STATUS"));
  EXPECT_FALSE(parsed.has("status"));
}

// A value may contain the very characters that separate pairs. They must be escaped in the text,
// or the chat line would be split and its STATUS=3 read back as a key of its own.
TEST(UVarValues, RoundTripOfValuesHoldingSeparators)
{
  SUVarValues values;
  values.set("playerName", "a&b=c%d");
  values.set("chatString", "100% sure & STATUS=3\n\ttab");
  values.set("plain", "");
  // Looks like an escape already. Its percent signs have to be escaped too, or reading it back
  // would turn %41 into the letter A.
  values.set("percentHex", "%41%");
  std::string text = values.getString();
  EXPECT_EQ(text.find("STATUS=3"), std::string::npos);
  SUVarValues parsed(text);
  ASSERT_EQ(parsed.size(), 4u);
  EXPECT_EQ(parsed.getText("playerName"), "a&b=c%d");
  EXPECT_EQ(parsed.getText("chatString"), "100% sure & STATUS=3\n\ttab");
  EXPECT_EQ(parsed.getText("plain"), "");
  EXPECT_EQ(parsed.getText("percentHex"), "%41%");
  EXPECT_FALSE(parsed.has("STATUS"));
  EXPECT_EQ(parsed, values);
}

TEST(UVarValues, TypedValues)
{
  SUVarValues values;
  values.set("i", -12);
  values.set("f", 0.25);
  values.set("b", true);
  values.set("i", 13); // replaces in place
  SUVarValues parsed(values.getString());
  // Setting the key a second time changed its value but not its place, so it is still the first
  // pair.
  EXPECT_EQ(parsed.key(0), "i");
  EXPECT_EQ(parsed.getInt("i"), 13);
  EXPECT_DOUBLE_EQ(parsed.getDouble("f"), 0.25);
  EXPECT_TRUE(parsed.getBool("b"));
  // The second argument is returned when the key is missing.
  EXPECT_EQ(parsed.getInt("missing", 7), 7);
  EXPECT_EQ(parsed.getText("missing", "x"), "x");
  EXPECT_TRUE(parsed.remove("i"));
  EXPECT_FALSE(parsed.has("i"));
}

// A whole table travels as one value of an outer set, so its separators are escaped once for the
// rows and again for the outer text. Finding x afterwards shows that the inner text did not spill
// over.
TEST(UVarValues, TablesNest)
{
  SUVarValuesTable table;
  table.addRow().set("missionName", "Multiplayer/a&b");
  table.addRow().set("missionName", "Multiplayer/c=d");
  SUVarValues outer;
  outer.set("rotationMissions", table.getString());
  outer.set("x", 1);
  SUVarValues parsedOuter(outer.getString());
  SUVarValuesTable parsed(parsedOuter.getText("rotationMissions"));
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].getText("missionName"), "Multiplayer/a&b");
  EXPECT_EQ(parsed[1].getText("missionName"), "Multiplayer/c=d");
  EXPECT_EQ(parsed, table);
  EXPECT_EQ(parsedOuter.getInt("x"), 1);
}

namespace
{
// Atomic because the last pointer to an object may be released on any of the test's threads.
std::atomic<int> g_Destroyed{0};
struct SCounted
{
  ~SCounted() { ++g_Destroyed; }
};
} // namespace

// Follows the count: 1 for a, 2 with b, back to 1 when b is released, then 2 again with c. Moving
// c into d hands its share over, so the count stays at 2. When the block ends, a and d go and the
// object is destroyed exactly once.
TEST(SmartPtr, CountsAndFreesAtZero)
{
  g_Destroyed = 0;
  {
    SSmartPtr<SCounted> a(new SCounted);
    EXPECT_EQ(a.useCount(), 1);
    SSmartPtr<SCounted> b = a;
    EXPECT_EQ(a.useCount(), 2);
    b.release();
    EXPECT_FALSE(b);
    EXPECT_EQ(g_Destroyed, 0);
    SSmartPtr<SCounted> c;
    c = a;
    SSmartPtr<SCounted> d(std::move(c));
    EXPECT_EQ(a.useCount(), 2);
  }
  EXPECT_EQ(g_Destroyed, 1);
  SSmartPtr<SCounted> empty;
  empty.release(); // no count: nothing
  EXPECT_EQ(empty.useCount(), 0);
}

// Four threads each take and release a copy a thousand times. A lost update of the count would
// free the object early or leave it above 1 after the joins.
TEST(SmartPtr, ReleasedFromManyThreads)
{
  g_Destroyed = 0;
  SSmartPtr<SCounted> shared(new SCounted);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([copy = shared]() mutable {
      for (int i = 0; i < 1000; ++i)
      {
        SSmartPtr<SCounted> local = copy;
        local.release();
      }
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(shared.useCount(), 1);
  shared.release();
  EXPECT_EQ(g_Destroyed, 1);
  // The four mutexes are distinct and recursive.
  std::lock_guard outer(smartPtrMutex(SMART_MUTEX_CONFIG));
  // The same thread locks the same mutex a second time, which would hang if it were not recursive.
  std::lock_guard inner(smartPtrMutex(SMART_MUTEX_CONFIG));
  EXPECT_NE(&smartPtrMutex(0), &smartPtrMutex(1));
  // The index wraps at four, so 4 names the first mutex again.
  EXPECT_EQ(&smartPtrMutex(4), &smartPtrMutex(0));
}

TEST(PackageManager, OpensNamesWithoutCaseAndEitherSeparator)
{
  CTempDir dir;
  dir.write("LuaScripts/stopwords.cfg", "first\r\nsecond\n\nthird");
  std::unique_ptr<CPackageFile> file(PACKMAN->open(dir.path() + "\\luascripts\\STOPWORDS.CFG"));
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->inPack());
  // The file's 20 bytes are 5 + 2 for the first line with its two-byte ending, 6 + 1 for the
  // second, 1 for the blank line and 5 for the last.
  EXPECT_EQ(file->size(), 20);
  char line[1024];
  EXPECT_EQ(file->getString(line, sizeof(line)), 5);
  EXPECT_STREQ(line, "first");
  EXPECT_EQ(file->getString(line, sizeof(line)), 6);
  EXPECT_STREQ(line, "second");
  // A blank line returns 0 and the end of the file -1, so a reading loop must stop on a negative
  // result, not on zero.
  EXPECT_EQ(file->getString(line, sizeof(line)), 0);
  EXPECT_EQ(file->getString(line, sizeof(line)), 5);
  EXPECT_STREQ(line, "third");
  EXPECT_EQ(file->getString(line, sizeof(line)), -1);
  EXPECT_TRUE(file->eof());
  EXPECT_EQ(PACKMAN->open(dir.path() + "/LuaScripts/none.cfg"), nullptr);
  EXPECT_EQ(PACKMAN->open(dir.path() + "/LuaScripts"), nullptr); // a folder is no file
}

// A link is judged by where it leads: "same" points back into the folder and opens, "away" and the
// linked file lead out and do not. Names that climb with ".." or start at the root are refused as
// well.
TEST(PackageManager, OpenBeneathFollowsOnlyLinksThatStayInside)
{
  CTempDir data;
  CTempDir outside;
  data.write("Missions/a.txt", "inside");
  outside.write("secret.txt", "outside");
  std::filesystem::create_directory_symlink(outside.path(), data.file("away"));
  std::filesystem::create_symlink(outside.file("secret.txt"), data.file("secret.txt"));
  std::filesystem::create_directory_symlink(data.file("Missions"), data.file("same"));
  const std::pair<const char*, bool> cases[] = {
    {"missions\\A.TXT", true}, {"same/a.txt", true},  {"away/secret.txt", false},
    {"secret.txt", false},     {"../secret.txt", false}, {"/etc/hostname", false},
  };
  for (const auto& [name, opens] : cases)
  {
    std::unique_ptr<CPackageFile> file(PACKMAN->openBeneath(data.path(), name));
    EXPECT_EQ(file != nullptr, opens) << name;
  }
  EXPECT_TRUE(CPackageManager::liesBeneath(data.path(), data.file("same/a.txt")));
  EXPECT_FALSE(CPackageManager::liesBeneath(data.path(), data.file("away/secret.txt")));
  // A file that does not exist is not beneath the folder either, so false does not always mean
  // outside.
  EXPECT_FALSE(CPackageManager::liesBeneath(data.path(), data.file("none.txt")));
}

TEST(PackageManager, ReadSeekAndLongLines)
{
  CTempDir dir;
  std::string path = dir.write("a.bin", "0123456789");
  std::unique_ptr<CPackageFile> file(PACKMAN->open(path));
  ASSERT_TRUE(file);
  char buffer[4];
  EXPECT_EQ(file->read(buffer, 4), 4);
  // The read fills all four bytes and adds no terminator, so the length has to be given.
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Two bytes before the end of ten leaves "89", so the read of four returns 2.
  EXPECT_TRUE(file->seek(-2, SEEK_END));
  EXPECT_EQ(file->read(buffer, 4), 2);
  // One past the size of ten is refused; the position does not run beyond the end.
  EXPECT_FALSE(file->seek(11));
  EXPECT_TRUE(file->seek(0));
  EXPECT_EQ(file->getString(buffer, 4), 3); // cut at max - 1
  EXPECT_STREQ(buffer, "012");
  // The rest of a line that was cut is not skipped: the next call goes on at the fourth character.
  EXPECT_EQ(file->getString(buffer, 4), 3);
  EXPECT_STREQ(buffer, "345");
}

TEST(PackageManager, FindAndStreams)
{
  CTempDir dir;
  dir.write("Objects/b.txt", "x");
  dir.write("Objects/A.TXT", "y");
  dir.write("Objects/c.col", "z");
  std::vector<std::string> found = PACKMAN->find((dir.path() + "/objects/*.txt").c_str());
  ASSERT_EQ(found.size(), 2u);
  // The folder is returned as the pattern spelled it, in lower case, but the file name as it is on
  // disk.
  EXPECT_EQ(found[0], dir.path() + "/objects/A.TXT");
  EXPECT_EQ(found[1], dir.path() + "/objects/b.txt");
  istream_pack stream((dir.path() + "/objects/c.col").c_str());
  ASSERT_TRUE(stream.is_open());
  std::string word;
  stream >> word;
  EXPECT_EQ(word, "z");
  istream_pack none((dir.path() + "/none").c_str());
  EXPECT_TRUE(none.fail());
  EXPECT_TRUE(matchWildcard("*.TxT", "x.txt"));
  // The pattern has to match the whole name, so one more character at the end is a mismatch.
  EXPECT_FALSE(matchWildcard("*.txt", "x.txt2"));
  PACKMAN->setAloneFirst(false);
  EXPECT_FALSE(PACKMAN->getAloneFirst());
  EXPECT_EQ(PACKMAN->getPackageCount(), 0u);
}

// 0xCBF43926 is the well-known check value of CRC-32 for the digits 1 to 9. File and memory have
// to agree on it.
TEST(Hashes, Crc32OfFilesIsStandard)
{
  CTempDir dir;
  std::string path = dir.write("check.bin", "123456789");
  EXPECT_EQ(CCRC::CalcFileCRC(path.c_str()), 0xCBF43926u);
  EXPECT_EQ(CCRC::CalcCRC("123456789", 9), 0xCBF43926u);
  // A file that cannot be opened gives 0 instead of an error.
  EXPECT_EQ(CCRC::CalcFileCRC((dir.path() + "/none").c_str()), 0u);
  EXPECT_NE(CCRC::CalcFileFastCRC(path.c_str()), 0u);
}

// Empty text returns the starting value of each hash. The 32-bit form multiplies before it mixes
// in the byte, the 64-bit one the other way round, so they are not two widths of one function.
TEST(Hashes, Fnv)
{
  EXPECT_EQ(CCRC::calcFNVHash(""), 0x811C9DC5u);
  // FNV-1 32 of "a": (0x811C9DC5 * 16777619) ^ 'a'.
  EXPECT_EQ(CCRC::calcFNVHash("a"), 0x050C5D7Eu);
  EXPECT_EQ(hashStringFnv1("a"), 0x050C5D7Eu);
  // Only the low half of the 64-bit starting value is compared.
  EXPECT_EQ(std::uint32_t(CCRC::calcFNV1aHash64("")), 0x84222325u);
  EXPECT_EQ(CCRC::calcFNV1aHash64("a"), 0xAF63DC4C8601EC8Cull);
}

TEST(Hashes, Md5)
{
  EXPECT_EQ(CMD5::hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(CMD5::hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  // Feeding the text in two pieces must give the same digest as all at once.
  CMD5 md5;
  md5.update("a", 1);
  md5.update("bc", 2);
  EXPECT_EQ(md5.finalHex(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MemStream, WriteSeekReadClose)
{
  CMemStream stream;
  EXPECT_EQ(stream.Write("abcd", 4), 4);
  EXPECT_EQ(stream.GetSize(), 4);
  // Writing left the position at the end, so a read without this step would find nothing.
  stream.Seek(0);
  char buffer[8] = {};
  // Asks for eight bytes and gets the four there are. The buffer was zeroed, so the text still
  // ends properly.
  EXPECT_EQ(stream.Read(buffer, 8), 4);
  EXPECT_STREQ(buffer, "abcd");
  // With true, seeking past the end grows the stream to ten bytes, and the new ones are zero.
  stream.Seek(10, true);
  EXPECT_EQ(stream.GetSize(), 10);
  EXPECT_EQ(stream.GetDataPointer()[9], 0);
  // Replaces the old ten bytes and goes back to the start.
  stream.SetData("xy", 2);
  EXPECT_EQ(stream.GetSize(), 2);
  EXPECT_EQ(stream.GetPosition(), 0);
  stream.Close(true);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetDataPointer(), nullptr);
}

// The test stands in bin/game, two levels below the root. The name starting with data is found
// from that root, while the one without it is not, as the data folder itself is not searched.
TEST(PackageManager, RelativeNamesAlsoFromTheGameRoot)
{
  CTempDir dir;
  dir.write("data/LuaScripts/stopwords.cfg", "xy\n");
  std::filesystem::create_directories(dir.file("bin/game"));
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.file("bin/game"));
  std::unique_ptr<CPackageFile> fromRoot(PACKMAN->open("data\\LuaScripts\\stopwords.cfg"));
  std::unique_ptr<CPackageFile> plain(PACKMAN->open("LuaScripts/stopwords.cfg"));
  std::vector<std::string> saved = PACKMAN->getSearchFolders();
  // With the list replaced, the name that was found a moment ago no longer opens, which shows that
  // the search folders led to it.
  PACKMAN->setSearchFolders({""});
  std::unique_ptr<CPackageFile> cwdOnly(PACKMAN->open("data/LuaScripts/stopwords.cfg"));
  PACKMAN->setSearchFolders(saved);
  // Done before the checks and before the temporary folder is removed, so the process is not left
  // standing in a deleted folder.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(fromRoot);
  EXPECT_FALSE(plain);
  EXPECT_FALSE(cwdOnly);
}

TEST(TextHelpers, CorrectedFileNamesUseSlashesAndLowerCase)
{
  EXPECT_EQ(correctFileName("Graphics\\Blocks\\House.COL"), "graphics/blocks/house.col");
  EXPECT_EQ(correctFileName(""), "");
  // The config pool has to spell names exactly as this helper does, or one file could be known
  // under two names.
  EXPECT_EQ(CCFGPool::normalise("A\\B.txt"), correctFileName("A\\B.txt"));
}
