/*
 * Feeds single literal texts to the literal parser and checks the value and kind of the cell it
 * fills, then checks the escape decoder on its own. For strings the cell holds only an address, so
 * the decoded text must live in a string owned by the test.
 */
#include "script/runtime/Literal.h"
#include "script/runtime/ExpCell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Without decoded, a string's text goes to a local that ends with this call; pass decoded whenever
// the cell's address will be read.
SExpCell literal(const std::string& text, std::string* decoded = nullptr)
{
  SExpCell cell;
  std::string storage;
  parseLiteral(text, cell, decoded ? *decoded : storage);
  return cell;
}
} // namespace

TEST(Literal, IntegersAndNull)
{
  // Results are fitted to their kind: hex keeps the low 32 bits, nine binary ones are 511 and keep
  // the low 8 bits as 255, and decimals stop at 2147483647. Reading ends at the first digit that
  // does not fit, so 08 is octal 0.
  const struct
  {
    const char* text;
    std::uint64_t value;
    std::uint8_t kind;
  } cases[] = {
    {"NULL", 0, CK_NULL},
    {"0x1e", 30, CK_INT | CK_UNSIGNED},
    {"0xFFFFFFFF", 4294967295u, CK_INT | CK_UNSIGNED},
    {"0x123456789", 0x23456789, CK_INT | CK_UNSIGNED},
    {"0b101", 5, CK_CHAR | CK_UNSIGNED},
    {"0b111111111", 255, CK_CHAR | CK_UNSIGNED},
    {"010", 8, CK_INT},
    {"08", 0, CK_INT},
    {"42", 42, CK_INT},
    {"12abc", 12, CK_INT},
    {"", 0, CK_INT},
    {"0X10", 16, CK_INT}, // only the lower-case prefixes choose the unsigned kinds
    {"0B101", 0, CK_INT},
    {"9999999999", 2147483647, CK_INT},
  };
  for (const auto& c : cases)
  {
    const SExpCell cell = literal(c.text);
    EXPECT_EQ(cell.value, c.value) << c.text;
    EXPECT_EQ(cell.kind, c.kind) << c.text;
  }
}

TEST(Literal, FloatsAndDoubles)
{
  SExpCell cell = literal("1.5");
  EXPECT_EQ(cell.kind, CK_DOUBLE);
  EXPECT_EQ(cellDoubleBits(cell), 1.5);
  cell = literal("2e3");
  EXPECT_EQ(cell.kind, CK_DOUBLE);
  EXPECT_EQ(cellDoubleBits(cell), 2000.0);
  for (const char* text : {"1.5f", "2e3f"})
  {
    cell = literal(text);
    EXPECT_EQ(cell.kind, CK_FLOAT) << text;
    EXPECT_EQ(cell.value >> 32, 0u) << text;
  }
  EXPECT_EQ(cellFloatBits(literal("2e3f")), 2000.0f);
}

TEST(Literal, Characters)
{
  // The character is sign-extended: byte 0xff is -1 over all 64 bits.
  const struct
  {
    const char* text;
    std::int64_t value;
  } cases[] = {
    {"'\\xff'", -1}, {"'\\0'", 0}, {"'\\012'", 10}, {"'a'", 'a'}, {"''", 0}, {"'ab'", 'a'},
    {"'\\n'", 10},
  };
  for (const auto& c : cases)
  {
    const SExpCell cell = literal(c.text);
    EXPECT_EQ(std::int64_t(cell.value), c.value) << c.text;
    EXPECT_EQ(cell.kind, CK_CHAR) << c.text;
  }
}

TEST(Literal, StringEscapes)
{
  // Hex digits count only in lower case, so \x4A is byte 4 followed by A. Longer runs keep the low
  // byte: 0x414 gives 0x14. An escape such as \q keeps its backslash, while \a loses it.
  const struct
  {
    const char* in;
    std::string out;
  } cases[] = {
    {"\\x41", "A"},
    {"\\x4a", "J"},
    {"\\x4A", std::string("\x04") + "A"},
    {"\\0101", "A"},
    {"\\x414", "\x14"},
    {"\\a\\b\\f\\v", "abfv"},
    {"\\n\\t\\r", "\n\t\r"},
    {"\\\"\\'\\\\\\?", "\"'\\?"},
    {"\\q", "\\q"},
    {"end\\", "end\\"},
    {"\\\\n", "\\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decodeLiteralEscapes(c.in), c.out) << c.in;
}

TEST(Literal, StringConstantPointsAtItsDecodedText)
{
  std::string decoded;
  const SExpCell cell = literal("\"a\\tb\"", &decoded);
  EXPECT_EQ(decoded, "a\tb");
  EXPECT_EQ(cell.kind, CK_OBJECT);
  EXPECT_EQ(cell.value, addressValue(decoded.c_str()));
  ASSERT_NE(cell.type, nullptr);
  char* text = nullptr;
  EXPECT_TRUE(cellToCharPtr(cell, &text));
  EXPECT_EQ(literal("\"").kind, CK_OBJECT);
}
