/*
 * Fixes how a server name is decoded, judged against numbered rules and matched with stop words. A
 * check returns a message, and an empty message means that the name is accepted. One name can
 * break several rules, so the tests also settle which rule is reported first. Decoding is tested
 * separately because the rules work on its result, upper-case UTF-16 units, and not on the bytes
 * that were passed in.
 */
#include "app/settings/ServerName.h"
#include "interfaces/common/CfgReader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// With the default empty word list, rule 3 cannot fire.
std::string check(const std::string& name, const std::vector<std::u16string>& words = {})
{
  return checkServerNameText(words, name);
}

// Two rules share one message here and in the next constant, so a test cannot tell which of the
// pair was broken.
const char* kRule12 = "Server name violates rule 1) or rule 2)";
const char* kRule45 = "Server name violates rule 4) or rule 5)";
const char* kRule7 = "Server name violates rule 7)";
} // namespace

TEST(ServerName, RulesTable)
{
  struct SCase
  {
    std::string name;
    std::string message;
  };
  // In these rows a name fails if its first two characters are the same or either is not a letter,
  // though a lone "A" passes. Three equal letters or digits in a row pass and four fail ("ABCCC",
  // "ABCCCC"), while hyphens and spaces already fail at three. The last rows hold cut-off
  // sequences, stray bytes and a four-byte sequence, which fail in decoding before any rule is
  // applied.
  const std::vector<SCase> cases = {
      {"", "Empty server name"},
      {"AB", ""},
      {"A", ""},
      {"AA", kRule12},
      {"A1", kRule12},
      {"1A", kRule12},
      {"-A", kRule12},
      {"ab", ""}, // lower case passes: the name is upper-cased first
      {"ABCCC", ""},
      {"ABCCCC", kRule45},
      {"AB_C", kRule45},
      {"AB;C", kRule45},
      {"AB\xC3\xA9", kRule45}, // an accented letter
      {"AB (C), D-E. F/G: H=I", ""},
      {"AB--", ""},
      {"AB---", kRule7},
      {"AB-C--", kRule7},
      {"AB-C-D-E", ""},
      {"AB  C", ""},
      {"AB   C", kRule7},
      {"AB..", ""},
      {"AB-.", ""},
      {"AB1111", kRule45},
      {"AB111", ""},
      {std::string("AB\xFF"), "Failed to decode ServerName string"},
      {std::string("AB\xC3"), "Failed to decode ServerName string"},
      {std::string("AB\xE2\x82"), "Failed to decode ServerName string"},
      {std::string("AB\x80"), "Failed to decode ServerName string"},
      {std::string("AB\xF0\x9F\x98\x80"), "Failed to decode ServerName string"},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(check(c.name), c.message) << "name: " << c.name;
}

TEST(ServerName, Rule6IsCheckedFirst)
{
  std::string name(129, 'A'); // would also fail rules 1, 2, 4 and 5
  EXPECT_EQ(check(name), "Server name violates rule 6)");
  std::string ok = "AB";
  // Adds 126 letters to reach exactly 128. Cycling through the alphabet avoids runs of equal
  // letters, so the extra 'Z' below breaks the length rule alone.
  for (int i = 0; ok.size() < 128; ++i)
    ok += char('A' + i % 26);
  EXPECT_EQ(ok.size(), 128u);
  EXPECT_EQ(check(ok), "");
  ok += 'Z';
  EXPECT_EQ(check(ok), "Server name violates rule 6)");
  // Units, not bytes: 64 two-byte letters are 64 units.
  std::string wide;
  for (int i = 0; i < 129; ++i)
    wide += "\xC3\xA9";
  EXPECT_EQ(check(wide), "Server name violates rule 6)");
}

TEST(ServerName, StopWordsAreRule3)
{
  // The word matches anywhere inside the name but only as a whole: "ABXZ" has X and Z without the
  // Y. Lower-case names match too, because they are upper-cased before the search.
  std::vector<std::u16string> words = {u"XY"};
  EXPECT_EQ(check("ABXYZ", words), "Server name violates rule 3)");
  EXPECT_EQ(check("abxyz", words), "Server name violates rule 3)");
  EXPECT_EQ(check("ABXZ", words), "");
  // Rule 7 is tested before rule 3.
  EXPECT_EQ(check("AB---XY", words), kRule7);
  // An empty word occurs in every name.
  EXPECT_EQ(check("AB", {u""}), "Server name violates rule 3)");
}

TEST(ServerName, ReadsTheNameFromTheReader)
{
  CFGREADER reader;
  reader.LoadFromText("servername = \"AA\"\n");
  EXPECT_EQ(checkServerName({}, reader), kRule12);
  // A missing key gives the same message as an empty name.
  CFGREADER none;
  none.LoadFromText("mode = 1\n");
  EXPECT_EQ(checkServerName({}, none), "Empty server name");
}

TEST(ServerName, DecodeUpperName)
{
  std::u16string out;
  EXPECT_TRUE(decodeUpperName("", out));
  EXPECT_TRUE(out.empty());
  // The output is replaced on each successful call, not appended to, so the same string can be
  // reused.
  EXPECT_TRUE(decodeUpperName("aZ9 ", out));
  EXPECT_EQ(out, u"AZ9 ");
  // Two-byte sequences: é (C3 A9) -> U+00E9 -> É U+00C9; Cyrillic я (D1 8F) -> U+044F -> Я U+042F.
  EXPECT_TRUE(decodeUpperName("\xC3\xA9\xD1\x8F", out));
  EXPECT_EQ(out, (std::u16string{0x00C9, 0x042F}));
  // Three-byte sequences: € (E2 82 AC) -> U+20AC (no case); ǅ-free CJK 中 (E4 B8 AD) -> U+4E2D.
  EXPECT_TRUE(decodeUpperName("\xE2\x82\xAC\xE4\xB8\xAD", out));
  EXPECT_EQ(out, (std::u16string{0x20AC, 0x4E2D}));
  // Following bytes are used without checking their top bits: C3 41 -> (0xC3 << 6) + 0x41 - 0x3080.
  EXPECT_TRUE(decodeUpperName("\xC3\x41", out));
  // The sum is 0x30C0 + 0x41 - 0x3080 = 0x81; for the regular pair C3 A9 it gives 0xE9.
  EXPECT_EQ(out, (std::u16string{char16_t(((0xC3 << 6) + 0x41 - 0x3080) & 0xFFFF)}));
  EXPECT_FALSE(decodeUpperName("\xC3", out));
  EXPECT_FALSE(decodeUpperName("\xE2\x82", out));
  EXPECT_FALSE(decodeUpperName("\xF0\x9F\x98\x80", out));
  EXPECT_FALSE(decodeUpperName("\x80", out));
}

TEST(ServerName, UpperCasingDoesNotDependOnTheLocale)
{
  const char* saved = std::setlocale(LC_ALL, nullptr);
  // A later setlocale call may overwrite the returned text, so it is copied before the loop
  // changes the locale.
  std::string savedLocale = saved ? saved : "C";
  // Turkish upper-cases i to U+0130 with towupper; the name rules must not.
  std::vector<std::string> locales = {"C", "C.UTF-8", "tr_TR.UTF-8", "de_DE.UTF-8"};
  int tried = 0;
  for (const std::string& locale : locales)
  {
    // A locale that is not installed is skipped; the count at the end requires at least two that
    // were really tried.
    if (!std::setlocale(LC_ALL, locale.c_str()))
      continue;
    ++tried;
    std::u16string out;
    ASSERT_TRUE(decodeUpperName("kilic i\xC3\xA9\xC3\xBF\xD0\xB6", out)) << locale;
    // U+00FF becomes U+0178, which lies outside the one-byte range, and both plain i letters must
    // become a plain I.
    EXPECT_EQ(out, (std::u16string{u'K', u'I', u'L', u'I', u'C', u' ', u'I', 0xC9, 0x178, 0x416})) << locale;
    EXPECT_EQ(check("kilic server"), "") << locale;
  }
  std::setlocale(LC_ALL, savedLocale.c_str());
  EXPECT_GE(tried, 2);
}

TEST(ServerName, StopWordList)
{
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "kalvex_stopwords_test";
  std::filesystem::create_directories(folder / "LuaScripts");
  // The list mixes both line endings, a blank line, an undecodable line and a last line without an
  // ending. Three words must remain; a blank line kept as a word would match every name.
  std::ofstream(folder / "LuaScripts" / "stopwords.cfg", std::ios::binary)
      << "xy\r\n\r\nbad word\n\xFF\xFE\nlast";
  std::vector<std::u16string> words;
  // The path differs in letter case from the folder and file just created, and the loader must
  // still find them.
  std::string name = (folder / "luascripts" / "StopWords.cfg").string();
  EXPECT_EQ(loadStopWordList(words, name.c_str()), 3u);
  EXPECT_EQ(words, (std::vector<std::u16string>{u"XY", u"BAD WORD", u"LAST"}));
  std::vector<std::u16string> none;
  EXPECT_EQ(loadStopWordList(none, (folder / "missing.cfg").c_str()), 0u);
  EXPECT_TRUE(none.empty());
  std::filesystem::remove_all(folder);
  // The bundled list keeps the bundled example's name acceptable.
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::vector<std::u16string> bundled;
  EXPECT_GT(loadStopWordList(bundled, (std::string(source) + "/data/LuaScripts/stopwords.cfg").c_str()), 0u);
  CFGREADER example((std::string(source) + "/data/example.sds").c_str());
  EXPECT_EQ(checkServerName(bundled, example), "");
  // Shows that the bundled list has an effect, since the example's name above passes with it.
  EXPECT_EQ(checkServerNameText(bundled, "Kalvex Admin Server"), "Server name violates rule 3)");
}
