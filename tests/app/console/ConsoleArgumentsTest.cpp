/*
 * Checks the text and byte formats the remote console exchanges, without starting a console. The
 * first tests cover command lines and credentials, where empty or malformed text must give a
 * defined result. The others pin records down to single byte offsets, in both directions: chat
 * records that are built and a player record that is read. Moving or resizing a field therefore
 * fails here first.
 */
#include "app/console/ConsoleArguments.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace NetConsoleSpace;

TEST(ConsoleArguments, SplitsAtBlanksWithTheRestInTheLastToken)
{
  struct SCase
  {
    const char* m_szLine;
    // An upper limit and not a demand: "auth" with 3 gives one token, and with 1 a line is never
    // split.
    int m_iCount;
    std::vector<std::string> m_Tokens;
  };
  const SCase cases[] = {
    {"auth admin pw", 3, {"auth", "admin", "pw"}},
    {"auth admin two words", 3, {"auth", "admin", "two words"}},
    {"auth  ", 3, {"auth", "", ""}},
    {"auth", 3, {"auth"}},
    {"auth admin", 3, {"auth", "admin"}},
    {"chatmsg 1 5 hello  world", 4, {"chatmsg", "1", "5", "hello  world"}},
    {"mystatus and more", 1, {"mystatus and more"}},
    {"", 2, {""}},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(splitConsoleArguments(c.m_szLine, c.m_iCount), c.m_Tokens) << c.m_szLine;
}

TEST(ConsoleArguments, TokenIntegers)
{
  EXPECT_EQ(consoleTokenInt("5"), 5);
  EXPECT_EQ(consoleTokenInt("-3"), -3);
  // Text that is no number gives 0, so a caller cannot tell it from a real "0".
  EXPECT_EQ(consoleTokenInt("abc"), 0);
  EXPECT_EQ(consoleTokenInt(""), 0);
}

TEST(ConsoleArguments, ConstantTimeCompare)
{
  EXPECT_TRUE(equalsConstantTime("pw", "pw"));
  EXPECT_TRUE(equalsConstantTime("", ""));
  EXPECT_FALSE(equalsConstantTime("pw", "pW"));
  EXPECT_FALSE(equalsConstantTime("pw", "pw "));
  EXPECT_FALSE(equalsConstantTime("", "x"));
  // The explicit length keeps the zero inside the string. A comparison that stopped at the first
  // zero would call these two equal.
  EXPECT_FALSE(equalsConstantTime(std::string("a\0", 2), "a"));
}

TEST(ConsoleChatRecord, ByNumberLayout)
{
  auto record = SConsoleChatRecord::byNumber(1, 5, "hi");
  const std::uint8_t expected[] = {'i', 'i', 's', 0, 1, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 'h', 'i', 0};
  // The 17 fixed bytes are a 4-byte tag, three 4-byte integers with the low byte first, and the
  // closing zero, which the length of 3 for "hi" includes.
  ASSERT_EQ(record.size(), 2u + 17u);
  EXPECT_EQ(std::memcmp(record.data(), expected, sizeof(expected)), 0);
  auto negative = SConsoleChatRecord::byNumber(-1, 0x01020304, "");
  EXPECT_EQ(negative.size(), 17u);
  EXPECT_EQ(negative[4], 0xFF);
  EXPECT_EQ(negative[7], 0xFF);
  EXPECT_EQ(negative[8], 0x04);
  EXPECT_EQ(negative[11], 0x01);
}

TEST(ConsoleChatRecord, ByUserLayout)
{
  const std::string uuid = "0123abcd-0000-4000-8000-00000000beef";
  auto record = SConsoleChatRecord::byUser(uuid, "hey");
  ASSERT_EQ(record.size(), 3u + 54u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()), 4), std::string("iss\0", 4));
  EXPECT_EQ(record[4], 3);
  // The length counts the zero after the 36 characters, so the identifier fills bytes 12 to 48 and
  // the next length starts at 49, unaligned.
  EXPECT_EQ(record[8], 37);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 12)), uuid);
  EXPECT_EQ(record[48], 0);
  EXPECT_EQ(record[49], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 53)), "hey");
  EXPECT_EQ(record.back(), 0);
}

TEST(ConsolePlayer, ReadsTheFieldsOfA280ByteRecord)
{
  std::uint8_t record[SConsolePlayer::RECORD_SIZE];
  std::memset(record, 'z', sizeof(record)); // texts without their zero stop at the next field
  const std::int32_t cid = 0x11223344;
  const std::int16_t ping = -2;
  std::memcpy(record, &cid, 4);
  record[8] = 1;
  std::memcpy(record + 10, &ping, 2);
  std::memcpy(record + 63, "Bob", 4);
  SConsolePlayer player = SConsolePlayer::fromRecord(record);
  EXPECT_EQ(player.m_iCid, cid);
  EXPECT_EQ(player.m_iStatus, 1);
  EXPECT_EQ(player.m_iPing, -2);
  EXPECT_EQ(player.m_sName, "Bob");
  // The field runs from byte 26 to 63, so without a zero all 37 characters are taken and none of
  // the name.
  EXPECT_EQ(player.m_sPlayerId, std::string(63 - 26, 'z'));
  EXPECT_EQ(player.m_sProfileId, std::string(280 - 191, 'z'));
}
