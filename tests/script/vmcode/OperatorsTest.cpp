/*
 * Runs operator handlers directly on hand-made cells, without compiling or executing a script. The
 * helpers pick a handler from a table by opcode and operand column, call it, and return the cell
 * it overwrote. Most checks use the execution table; the folding table is used where constant
 * folding has to decline or gives another result. Pointer arithmetic also needs a context and
 * array types that outlive the cells pointing at them.
 */
#include "script/runtime/ExpHandlers.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/VMContext.h"
#include "tests/script/support/TestCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
// Runs the execution (or folding) handler of the column on (left, right); the result is left.
SExpCell binary(int opcode, int column, SExpCell left, SExpCell right, bool* ok = nullptr,
                const ExpHandlerRow* table = g_expExecHandlers, SVMContext* context = nullptr)
{
  ExpHandler handler = table[opcode][column];
  EXPECT_NE(handler, nullptr) << opcode << "," << column;
  // Handlers take the right operand first and write the result over the left one. Both cells are
  // copies, so the caller's stay unchanged. An empty table slot counts as a failure instead of
  // being called.
  const bool done = handler && handler(&right, &left, context);
  if (ok)
    *ok = done;
  else
    EXPECT_TRUE(done) << opcode << "," << column;
  return left;
}

SExpCell unary(int opcode, SExpCell operand)
{
  // The operand's own kind selects the column, so the cell a test passes in decides which handler
  // runs. The result replaces the operand.
  ExpHandler handler = g_expExecHandlers[opcode][cellValueKind(operand)];
  EXPECT_NE(handler, nullptr) << opcode;
  EXPECT_TRUE(handler && handler(&operand, nullptr, nullptr)) << opcode;
  return operand;
}
} // namespace

TEST(Operators, IntegerColumn)
{
  // Int words are computed in 64 bits: 2147483647 + 1 gives 2147483648 with no wrap. Division
  // truncates toward zero, so -7 / 2 is -3 with remainder -1. Shift counts wrap at 64, so 1
  // shifted by 65 is 2. INT64_MIN / -1 would overflow in C++, so the handler has to give
  // INT64_MIN, and 0 for the remainder.
  const struct
  {
    int opcode;
    std::int64_t left, right, result;
    std::uint8_t kind;
  } cases[] = {
    {ExpOp::ADD, 2147483647, 1, 2147483648, CK_INT},
    {ExpOp::LESS, 2147483648, 0, 0, CK_INT},
    {ExpOp::SUB, 3, 5, -2, CK_INT},
    {ExpOp::MUL, -4, 6, -24, CK_INT},
    {ExpOp::DIV, -7, 2, -3, CK_INT},
    {ExpOp::MOD, -7, 2, -1, CK_INT},
    {ExpOp::ASR, 4294967295, 4, 268435455, CK_INT | CK_UNSIGNED},
    {ExpOp::ASR, -1, 4, -1, CK_INT},
    {ExpOp::ASL, 1, 65, 2, CK_INT},
    {ExpOp::AND, 12, 10, 8, CK_INT},
    {ExpOp::OR, 12, 10, 14, CK_INT},
    {ExpOp::XOR, 12, 10, 6, CK_INT},
    {ExpOp::LOR, 0, 0, 0, CK_INT},
    {ExpOp::LAND, 3, 4, 1, CK_INT},
    {ExpOp::GATEEQ, -1, -1, 1, CK_INT},
    {ExpOp::EQUAL, 5, 5, 1, CK_INT | CK_UNSIGNED},
    {ExpOp::DIV, INT64_MIN, -1, INT64_MIN, CK_INT},
    {ExpOp::MOD, INT64_MIN, -1, 0, CK_INT},
  };
  for (const auto& c : cases)
  {
    const SExpCell result = binary(c.opcode, CK_INT, intCell(c.left, c.kind), intCell(c.right, c.kind));
    EXPECT_EQ(std::int64_t(result.value), c.result) << g_expOpcodeNames[c.opcode];
    // The result keeps the kind of the operands, even for comparisons: EQUAL on two unsigned ints
    // gives an unsigned 1.
    EXPECT_EQ(result.kind, c.kind) << g_expOpcodeNames[c.opcode];
  }
}

TEST(Operators, DivisionByZeroFailsAndFoldingDeclines)
{
  for (int opcode : {int(ExpOp::DIV), int(ExpOp::MOD)})
    for (const ExpHandlerRow* table : {g_expExecHandlers, static_cast<const ExpHandlerRow*>(g_expFoldHandlers)})
    {
      bool ok = true;
      const SExpCell left = binary(opcode, CK_INT, intCell(7), intCell(0), &ok, table);
      EXPECT_FALSE(ok);
      // A fold that declines must not damage its operand, since the same division is still to be
      // carried out at run time.
      EXPECT_EQ(left.value, 7u); // left as it was for the run time
    }
  for (int column : {int(CK_FLOAT), int(CK_DOUBLE)})
  {
    bool ok = true;
    // The remainder truncates both operands to integers first, so 7.9 % 0.5 becomes 7 % 0 and
    // fails although the divisor is not zero.
    binary(ExpOp::MOD, column, column == CK_FLOAT ? floatCell(7.9f) : doubleCell(7.9),
           column == CK_FLOAT ? floatCell(0.5f) : doubleCell(0.5), &ok);
    EXPECT_FALSE(ok);
  }
  // Float division keeps IEEE semantics.
  const SExpCell inf = binary(ExpOp::DIV, CK_DOUBLE, doubleCell(1.0), doubleCell(0.0));
  EXPECT_TRUE(std::isinf(cellDoubleBits(inf)));
}

TEST(Operators, FoldingAsrIsArithmetic)
{
  // The count 66 wraps to 2. Folding shifts in the sign bit even for an unsigned cell, so -16
  // becomes -4.
  const SExpCell folded = binary(ExpOp::ASR, CK_INT, intCell(-16, CK_INT | CK_UNSIGNED), intCell(66),
                                 nullptr, g_expFoldHandlers);
  EXPECT_EQ(std::int64_t(folded.value), -4);
  const SExpCell executed = binary(ExpOp::ASR, CK_INT, intCell(-16, CK_INT | CK_UNSIGNED), intCell(66));
  // Execution shifts zeros into the same unsigned cell, giving a large positive word. The two
  // tables differ here, so one handler cannot stand in for the other.
  EXPECT_EQ(executed.value, std::uint64_t(-16) >> 2);
}

TEST(Operators, FloatAndDoubleColumns)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Expected values follow the handlers, not IEEE comparison: 0.0 and -0.0 are unequal, and a NaN
  // on the left gives 1 for LESS, GATE and GATEEQ alike. Integer operators truncate first, so 6.9
  // & 3.2 is 6 & 3, which is 2. Shift counts wrap at 32 here, so 1 shifted by 33 is 2.
  const struct
  {
    int opcode;
    float left, right;
    std::int64_t result;
  } cases[] = {
    {ExpOp::EQUAL, 0.0f, -0.0f, 0},   {ExpOp::NOTEQUAL, 0.0f, -0.0f, 1}, {ExpOp::LESS, nan, 1.0f, 1},
    {ExpOp::GATEEQ, nan, 1.0f, 1},    {ExpOp::GATE, nan, 1.0f, 1},       {ExpOp::LESS, 2.0f, 1.0f, 0},
    {ExpOp::MOD, 7.9f, 2.5f, 1},      {ExpOp::MOD, -7.9f, 2.5f, -1},     {ExpOp::AND, 6.9f, 3.2f, 2},
    {ExpOp::ASL, 1.0f, 33.0f, 2},     {ExpOp::ASR, -8.0f, 1.0f, -4},     {ExpOp::LAND, 0.5f, -0.0f, 1},
    {ExpOp::LOR, 0.0f, 0.0f, 0},
  };
  for (const auto& c : cases)
  {
    SExpCell result = binary(c.opcode, CK_FLOAT, floatCell(c.left), floatCell(c.right));
    EXPECT_EQ(std::int64_t(result.value), c.result) << g_expOpcodeNames[c.opcode] << " float";
    EXPECT_EQ(result.kind, CK_INT);
    result = binary(c.opcode, CK_DOUBLE, doubleCell(c.left), doubleCell(c.right));
    if (c.opcode != ExpOp::LAND) // -0.0 as a double is a non-zero word as well
    {
      EXPECT_EQ(std::int64_t(result.value), c.result) << g_expOpcodeNames[c.opcode] << " double";
    }
  }
  const SExpCell sum = binary(ExpOp::ADD, CK_FLOAT, floatCell(0.1f), floatCell(0.2f));
  EXPECT_EQ(sum.kind, CK_FLOAT);
  EXPECT_EQ(cellFloatBits(sum), 0.1f + 0.2f);
  // A float fills the low half of the 64-bit value; the high half has to be zero so that no old
  // bits remain in the word.
  EXPECT_EQ(sum.value >> 32, 0u);
  EXPECT_EQ(cellDoubleBits(binary(ExpOp::MUL, CK_DOUBLE, doubleCell(1.5), doubleCell(-2.0))), -3.0);
}

TEST(Operators, UnaryOperators)
{
  EXPECT_EQ(std::int64_t(unary(ExpOp::NEG, intCell(5)).value), -5);
  EXPECT_EQ(cellFloatBits(unary(ExpOp::NEG, floatCell(1.5f))), -1.5f);
  EXPECT_EQ(cellDoubleBits(unary(ExpOp::NEG, doubleCell(0.0))), -0.0);
  // 0.0 and -0.0 compare equal, so the line above cannot tell them apart. The sign bit shows that
  // the value was negated and not subtracted from zero.
  EXPECT_TRUE(std::signbit(cellDoubleBits(unary(ExpOp::NEG, doubleCell(0.0)))));

  const SExpCell null{0, CK_NULL, nullptr};
  EXPECT_EQ(unary(ExpOp::NOT, null).value, 1u);
  EXPECT_EQ(unary(ExpOp::NOT, null).kind, CK_INT);
  // A null cell has the size of a pointer, 8 bytes.
  EXPECT_EQ(unary(ExpOp::SIZEOF, null).value, 8u);
  EXPECT_EQ(unary(ExpOp::SIZEOF, intCell(1, CK_SHORT)).value, 2u);
  EXPECT_EQ(unary(ExpOp::SIZEOF, doubleCell(1)).value, 8u);
  // NOT treats -0.0 as zero, whereas LAND in the float cases counts it as true.
  EXPECT_EQ(unary(ExpOp::NOT, floatCell(-0.0f)).value, 1u);
  EXPECT_EQ(unary(ExpOp::NOT, doubleCell(std::nan(""))).value, 1u);
  EXPECT_EQ(unary(ExpOp::NOT, intCell(3, CK_CHAR)).kind, CK_CHAR);
  // 2.7 is truncated to 2 before its bits are inverted, which gives -3.
  EXPECT_EQ(std::int64_t(unary(ExpOp::BIT_NOT, doubleCell(2.7)).value), -3);
  EXPECT_EQ(unary(ExpOp::BIT_NOT, intCell(0, CK_INT | CK_UNSIGNED)).value, ~std::uint64_t(0));

  const SExpCell name = unary(ExpOp::TYPENAME, doubleCell(2.0));
  EXPECT_EQ(name.kind, CK_OBJECT);
  EXPECT_STREQ(cellAddress<const char>(name), "double");
  char* text = nullptr;
  EXPECT_TRUE(cellToCharPtr(name, &text));
}

TEST(Operators, PointerArithmeticOnArrays)
{
  auto context = std::make_unique<SVMContext>();
  PCBaseType intType = makeIntType();
  auto arrayType = std::make_shared<CCTypedef>(intType, 10, false);
  std::int32_t storage[10] = {};
  // The cell refers to the array by address and keeps a raw type pointer, so storage and arrayType
  // both have to stay alive while it is used.
  SExpCell array{addressValue(storage), CK_OBJECT | CK_BYREF, arrayType.get()};

  const SExpCell fourth = binary(ExpOp::ADD, CK_OBJECT, array, intCell(3), nullptr, g_expExecHandlers,
                                 context.get());
  // Offsets count elements: adding 3 moves 12 bytes. The array has turned into a plain pointer to
  // int, so the by-reference flag is gone.
  EXPECT_EQ(fourth.value, addressValue(&storage[3]));
  EXPECT_EQ(fourth.kind, CK_OBJECT);
  ASSERT_NE(fourth.type, nullptr);
  EXPECT_EQ(fourth.type->getName(), "int * ");

  // int + pointer puts the moved pointer on the left as well.
  const SExpCell swapped = binary(ExpOp::ADD, CK_OBJECT, intCell(2), fourth, nullptr, g_expExecHandlers,
                                  context.get());
  EXPECT_EQ(swapped.value, addressValue(&storage[5]));

  const SExpCell back = binary(ExpOp::SUB, CK_OBJECT, swapped, intCell(4), nullptr, g_expExecHandlers,
                               context.get());
  EXPECT_EQ(back.value, addressValue(&storage[1]));

  const SExpCell difference = binary(ExpOp::SUB, CK_OBJECT, back, fourth, nullptr, g_expExecHandlers,
                                     context.get());
  // The distance between pointers is also in elements: index 1 minus index 3 is -2, not -8 bytes.
  EXPECT_EQ(std::int64_t(difference.value), -2);
  EXPECT_EQ(difference.kind, CK_INT);

  const SExpCell same = binary(ExpOp::EQUAL, CK_OBJECT, fourth, fourth);
  EXPECT_EQ(same.value, 1u);

  // An int word of INT64_MIN (a product can leave one) moves the pointer without overflow.
  const SExpCell far = binary(ExpOp::SUB, CK_OBJECT, fourth, intCell(INT64_MIN), nullptr, g_expExecHandlers,
                              context.get());
  // Subtracting INT64_MIN moves by 2^63 elements of 4 bytes. That product is a multiple of 2^64,
  // so in unsigned arithmetic it wraps to 0 and the pointer ends where it began.
  EXPECT_EQ(far.value, addressValue(&storage[3]) + (std::uint64_t(1) << 63) * 4);
}
