/*
 * Checks how a script cell, a 64-bit value with a kind byte and a type pointer, is read, converted
 * and named. Hand-built cells go through the reader functions, then through in-place conversion,
 * and the resulting bits are compared with literal values. The later tests map kinds to names and
 * to shared type objects, and pass C strings through pointer cells. Signed values are held
 * sign-extended to 64 bits and unsigned ones zero-extended, which most expected numbers rely on.
 */
#include "script/runtime/ExpCell.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Typedef.h"
#include "tests/script/support/TestCells.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
SExpCell cellOf(std::uint64_t value, std::uint8_t kind)
{
  return SExpCell{value, kind, nullptr};
}

// Spells the sign-extended form of a negative number: wide(-1) has all 64 bits set.
std::uint64_t wide(std::int64_t v)
{
  return std::uint64_t(v);
}
} // namespace

TEST(Cells, DefaultCell)
{
  SExpCell cell;
  EXPECT_EQ(cell.value, 0u);
  EXPECT_EQ(cell.kind, CK_INT);
  EXPECT_EQ(cell.type, nullptr);
}

TEST(Cells, Readers)
{
  // Truth is a test of the raw 64 bits, not of the number. Negative zero has its sign bit set and
  // counts as true, and a char cell with only bit 32 set is true although its low byte is 0.
  EXPECT_TRUE(cellToBool(floatCell(-0.0f)));
  EXPECT_FALSE(cellToBool(doubleCell(0.0)));
  EXPECT_TRUE(cellToBool(cellOf(0x100000000ull, CK_CHAR)));

  // Only 16 bits survive: 70000 - 65536 = 4464. The result is unsigned, so -1.9 is first cut to -1
  // and then reads as 0xFFFF.
  EXPECT_EQ(cellToShort(cellOf(70000, CK_INT)), 4464);
  EXPECT_EQ(cellToShort(floatCell(-1.9f)), 0xFFFF);
  EXPECT_EQ(cellToShort(doubleCell(70000.9)), 4464);

  EXPECT_EQ(cellToInt(floatCell(2.9f)), 2);
  EXPECT_EQ(cellToInt(floatCell(-2.9f)), -2);
  EXPECT_EQ(cellToInt(doubleCell(-7.99)), -7);
  EXPECT_EQ(cellToInt(cellOf(0x1234567800000009ull, CK_OBJECT)), 9);
  // A plain C++ cast is undefined for values outside the int range and for NaN, so the reader has
  // to give INT32_MIN for them on every platform.
  EXPECT_EQ(cellToInt(doubleCell(1e20)), INT32_MIN);
  EXPECT_EQ(cellToInt(doubleCell(std::nan(""))), INT32_MIN);

  // The unsigned flag decides how the same low 32 bits are read: 4294967295 with it, -1 without
  // it.
  EXPECT_EQ(cellToDouble(cellOf(4294967295ull, CK_INT | CK_UNSIGNED)), 4294967295.0);
  EXPECT_EQ(cellToDouble(cellOf(wide(-1), CK_INT)), -1.0);
  EXPECT_EQ(cellToDouble(floatCell(0.5f)), 0.5);
  EXPECT_EQ(cellToFloat(doubleCell(0.1)), 0.1f);
  EXPECT_EQ(cellToFloat(cellOf(wide(-3), CK_CHAR)), -3.0f);
}

TEST(Cells, ConvertCellKind)
{
  struct SCase
  {
    const char* what;
    SExpCell cell;
    std::uint8_t target;
    std::uint64_t value;
  };
  // Narrowing keeps the low bits and then extends them by the target's sign: 300 - 256 = 44, and
  // 200 as a signed char is 200 - 256 = -56. A change to ref or object has no numeric meaning, so
  // the value becomes 0 while the kind is still set.
  const SCase cases[] = {
    {"int 300 to uchar", cellOf(300, CK_INT), CK_CHAR | CK_UNSIGNED, 44},
    {"int 200 to char", cellOf(200, CK_INT), CK_CHAR, wide(-56)},
    {"double -1.5 to uint", doubleCell(-1.5), CK_INT | CK_UNSIGNED, 4294967295ull},
    {"double -1.5 to int", doubleCell(-1.5), CK_INT, wide(-1)},
    {"int 70000 to short", cellOf(70000, CK_INT), CK_SHORT, 4464},
    {"int -1 to ushort", cellOf(wide(-1), CK_INT), CK_SHORT | CK_UNSIGNED, 0xFFFF},
    {"float 2.75 to char", floatCell(2.75f), CK_CHAR, 2},
    {"uint max to int", cellOf(0xFFFFFFFFull, CK_INT | CK_UNSIGNED), CK_INT, wide(-1)},
    {"int to ref", cellOf(5, CK_INT), CK_REF, 0},
    {"double to object", doubleCell(2.0), CK_OBJECT, 0},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    SExpCell cell = c.cell;
    convertCellKind(cell, c.target);
    EXPECT_EQ(cell.kind, c.target);
    EXPECT_EQ(cell.value, c.value);
  }

  SExpCell toFloat = cellOf(wide(-4), CK_INT);
  convertCellKind(toFloat, CK_FLOAT);
  EXPECT_EQ(cellFloatBits(toFloat), -4.0f);
  // A float fills only the low half; the upper half must be cleared of the old sign extension, as
  // truth tests look at all 64 bits.
  EXPECT_EQ(toFloat.value >> 32, 0u);
  SExpCell toDouble = floatCell(0.25f);
  convertCellKind(toDouble, CK_DOUBLE);
  EXPECT_EQ(cellDoubleBits(toDouble), 0.25);

  // Already of the target kind apart from CK_BYREF: left alone.
  SExpCell byRef = cellOf(0x1234, CK_INT | CK_BYREF);
  convertCellKind(byRef, CK_INT);
  EXPECT_EQ(byRef.kind, CK_INT | CK_BYREF);
  EXPECT_EQ(byRef.value, 0x1234u);
}

TEST(Cells, KindNames)
{
  auto intType = makeIntType();
  struct SCase
  {
    SExpCell cell;
    const char* name;
  };
  // The unsigned flag has no effect on float, an object cell without a type falls back to "CType",
  // and an unknown kind gives an empty string, not a null pointer.
  const SCase cases[] = {
    {cellOf(0, CK_NULL), "NULL"},
    {cellOf(0, CK_CHAR), "char"},
    {cellOf(0, CK_CHAR | CK_UNSIGNED), "unsigned char"},
    {cellOf(0, CK_SHORT), "short"},
    {cellOf(0, CK_SHORT | CK_UNSIGNED), "unsigned short"},
    {cellOf(0, CK_INT), "int"},
    {cellOf(0, CK_INT | CK_UNSIGNED), "unsigned int"},
    {cellOf(0, CK_FLOAT | CK_UNSIGNED), "float"},
    {cellOf(0, CK_DOUBLE), "double"},
    {cellOf(0, CK_REF | CK_BYREF), "ref"},
    {cellOf(0, CK_OBJECT), "CType"},
    {SExpCell{0, CK_OBJECT | CK_BYREF, intType.get()}, "int"},
    {cellOf(0, 9), ""},
  };
  for (const SCase& c : cases)
    EXPECT_STREQ(cellKindName(c.cell), c.name) << int(c.cell.kind);
}

TEST(Cells, CellTypes)
{
  auto intType = makeIntType();
  EXPECT_EQ(getCellType(cellOf(0, CK_REF | CK_BYREF)), nullptr);
  EXPECT_EQ(getCellType(SExpCell{0, CK_OBJECT | CK_BYREF, intType.get()}), intType.get());
  struct SCase
  {
    std::uint8_t kind;
    const char* name;
  };
  const SCase cases[] = {
    {CK_NULL, "NULL"},           {CK_NULL | CK_UNSIGNED, "NULL"},  {CK_CHAR, "char"},
    {CK_CHAR | CK_UNSIGNED, "unsigned char"}, {CK_SHORT, "short"}, {CK_SHORT | CK_UNSIGNED, "unsigned short"},
    {CK_INT, "int"},             {CK_INT | CK_UNSIGNED, "unsigned int"}, {CK_FLOAT | CK_UNSIGNED, "float"},
    {CK_DOUBLE, "double"},
  };
  for (const SCase& c : cases)
  {
    CCBaseType* type = getCellType(cellOf(0, c.kind));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getName(), c.name);
    EXPECT_FALSE(type->isConst());
    // Callers may compare types by address, because equal kinds give the same object whatever the
    // cell's value.
    EXPECT_EQ(type, getCellType(cellOf(1, c.kind))); // made once
  }
}

TEST(Cells, CharPointers)
{
  static const char text[] = "hello";
  SExpCell cell;
  makeConstCharPtrCell(text, &cell);
  EXPECT_EQ(cell.kind, CK_OBJECT);
  ASSERT_NE(cell.type, nullptr);
  EXPECT_EQ(cell.type->getName(), "const char * ");
  char* out = nullptr;
  EXPECT_TRUE(cellToCharPtr(cell, &out));
  EXPECT_EQ(out, text);

  // Starts from a non-null pointer to prove that a failed read clears the output and doesn't just
  // leave it alone.
  out = reinterpret_cast<char*>(1);
  EXPECT_FALSE(cellToCharPtr(cellOf(0, CK_NULL), &out));
  EXPECT_EQ(out, nullptr);

  auto intPointer = makePointerType(makeIntType());
  SExpCell notText{addressValue(text), CK_OBJECT, intPointer.get()};
  EXPECT_FALSE(cellToCharPtr(notText, &out));
}
