/*
 * Checks the mapping between token names and kinds, the packing of a file index and a line into
 * one position word, and the text pool of the token buffer. The name tests share a counter with
 * other tests, while both buffer tests build a buffer of their own and so start from an empty
 * pool.
 */
#include "script/compiler/TokenBuffer.h"
#include "script/compiler/TokenName.h"

#include <gtest/gtest.h>

#include <string>

TEST(TokenName, KindsOfListedNamesAndMarkers)
{
  const struct
  {
    const char* name;
    int kind;
  } cases[] = {
    {"ETN_NONE", 0},           {"ETN_INVALID", 1},        {"ETN_ID", 3},
    {"ETN_KW_FIRST", 13},      {"ETN_KW_LAST", 37},       {"ETN_OP_PLUS", 38},
    {"ETN_CONST_FIRST", 67},   {"ETN_CONST_STRING", 68},  {"ETN_CONST_INT", 70},
    {"ETN_CONST_DOUBLE_E", 77}, {"ETN_CONST_LAST", 78},   {"ETN_PREP_SPACE", 80},
    {"ETN_PREP_FILE_STR", 91}, {"ETN_PREP_MBLOCK_CLOSE", 96}, {"ETN_PREP_LAST", 97},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(tokenKindOfName(c.name), c.kind) << c.name;
    EXPECT_EQ(tokenName(c.kind), c.name);
  }
  EXPECT_EQ(g_tokenNameIds.size(), 98u);
}

TEST(TokenName, UnlistedNamesDrawConsecutiveAuxiliaryKinds)
{
  // Other tests of this program draw from the same process-wide counter, so only the first
  // auxiliary kind (98) is a bound; every draw then takes the next one.
  int first = tokenKindOfName("NEWLINE");
  EXPECT_GE(first, 98);
  EXPECT_EQ(tokenKindOfName("BLANK"), first + 1);
  // An unlisted name is not remembered: asking for NEWLINE again draws a new kind instead of
  // repeating the first.
  EXPECT_EQ(tokenKindOfName("NEWLINE"), first + 2);
}

TEST(TokenName, ExactlyFifteenKindsCarryText)
{
  int withText = 0;
  for (int kind = 0; kind < TOKEN_KIND_COUNT; ++kind)
    withText += hasOwnText(kind);
  EXPECT_EQ(withText, 15);
  for (int kind : {3, 68, 77, 81, 87, 90, 91})
    EXPECT_TRUE(hasOwnText(kind)) << kind;
  for (int kind : {0, 38, 67, 78, 80, 97, 98, -1})
    EXPECT_FALSE(hasOwnText(kind)) << kind;
}

TEST(TokenName, PositionWord)
{
  // The file index sits above the low 24 bits and the line within them: 3 << 24 | 12 is
  // 0x0300000C.
  EXPECT_EQ(makePositionWord(3, 12), 0x0300000C);
  EXPECT_EQ(positionFile(0x0300000C), 3);
  EXPECT_EQ(positionLine(0x0300000C), 12);
  EXPECT_LT(makePositionWord(128, 1), 0); // file indexes above 127 give a negative word
}

TEST(TokenBuffer, InternSharesEqualTextsAndRefusesLongOnes)
{
  CExpTokenBuffer buffer;
  const char* first = buffer.intern("alpha");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(buffer.intern(std::string("alpha").c_str()), first);
  EXPECT_NE(buffer.intern("beta"), first);

  // 8191 characters and the closing zero make 8192 bytes; one character more is refused with null.
  const std::string fits(8191, 'x');
  const std::string tooLong(8192, 'y');
  EXPECT_NE(buffer.intern(fits.c_str()), nullptr);
  EXPECT_EQ(buffer.intern(tooLong.c_str()), nullptr);
}

TEST(TokenBuffer, TextsNeverSpanPagesAndPagesAreReused)
{
  CExpTokenBuffer buffer;
  const std::string big(5000, 'a');
  const std::string other(5000, 'b');
  const char* a = buffer.intern(big.c_str());
  const char* b = buffer.intern(other.c_str());
  EXPECT_EQ(buffer.pageCount(), 2);
  EXPECT_EQ(b, buffer.pages[1]);
  // The cursor holds the page index above its low 16 bits and the offset within them: page 1, then
  // 5000 characters and the closing zero.
  EXPECT_EQ(buffer.poolCursor, (1 << 16) | 5001);
  EXPECT_EQ(std::string(a), big);

  SExpToken token;
  token.kind = ETN_CONST_INT;
  token.text = buffer.intern("42");
  buffer.append(token);
  EXPECT_STREQ(buffer.lastToken().text, "42");

  buffer.reset();
  EXPECT_TRUE(buffer.tokens.empty());
  EXPECT_EQ(buffer.poolCursor, 0);
  EXPECT_EQ(buffer.lastPos, -1);
  // A reset keeps the pages and writes from page 0 again, so text pointers obtained earlier must
  // not be used afterwards.
  EXPECT_EQ(buffer.intern("again"), buffer.pages[0]);
  EXPECT_EQ(buffer.pageCount(), 2);
}
