/*
 * Tests the tables through which scripts find native functions, variables and operators.
 * Registration returns the new entry's index or -1 for a refusal, and that index then selects the
 * matching item in the parallel handler, argument and variable tables. Functions and variables
 * exclude each other's names but are numbered separately, and operators sit in fixed-width rows,
 * one per opcode. The later tests merge one registry into another and look at the variables that
 * the core registry already holds.
 */
#include "script/runtime/BuiltinRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Operator opcodes used here.
constexpr std::int32_t OP_OPERATORS = 36;
constexpr std::int32_t OP_MUL = 54;
constexpr std::int32_t OP_ADD = 57;
constexpr std::int32_t OP_SUB = 58;
constexpr std::int32_t OP_BRACE_CLOSE = 80;

// The native handlers are never called here, only compared by address.
bool nativeA(SExpCell*, std::int32_t, SExpCell*, SVMContext*)
{
  return true;
}

bool nativeB(SExpCell*, std::int32_t, SExpCell*, SVMContext*)
{
  return false;
}

bool operatorA(SExpCell*, SExpCell*, SVMContext*)
{
  return true;
}

SHashedName nameOf(const char* text)
{
  return makeHashedName(text);
}
} // namespace

TEST(Registry, FunctionsAndVariablesShareOneNamespace)
{
  CBuiltinRegistry registry;
  static SExpCell cell;
  // The failed attempts use up no index: "cos" becomes function 1, and "PBot" is variable 0
  // because variables are counted on their own.
  EXPECT_EQ(registry.registerFunction("sin", nativeA, "fRad"), 0);
  EXPECT_EQ(registry.registerFunction("sin", nativeB, "x"), -1);
  EXPECT_EQ(registry.registerVariable("sin", &cell), -1);
  EXPECT_EQ(registry.registerVariable("PBot", &cell), 0);
  EXPECT_EQ(registry.registerFunction("PBot", nativeA, ""), -1);
  EXPECT_EQ(registry.registerVariable("PBot", &cell), -1);
  EXPECT_EQ(registry.registerFunction("cos", nativeB, "fRad"), 1);

  EXPECT_EQ(registry.findFunction(nameOf("sin")), 0);
  EXPECT_EQ(registry.findFunction(nameOf("cos")), 1);
  EXPECT_EQ(registry.findFunction(nameOf("tan")), -1);
  EXPECT_EQ(registry.findFunction(nameOf("PBot")), -1);
  EXPECT_EQ(registry.findVariable(nameOf("PBot")), 0);
  // The first registration wins, so nativeB belongs to "cos" and the refused second "sin" left no
  // trace.
  EXPECT_EQ(registry.handlers()[1], &nativeB);
  EXPECT_EQ(registry.variables()[0], &cell);
  EXPECT_EQ(registry.declarations(), "sin(fRad)\ncos(fRad)\n");

  // Same hash, other text: not the same name.
  SHashedName forged = nameOf("sin");
  forged.text = "sim";
  EXPECT_EQ(registry.findFunction(forged), -1);
}

TEST(Registry, OperatorRowsHoldFourteenKeys)
{
  CBuiltinRegistry registry;
  // The index returned is the position within the row, so key 1 gets 0 and key 14 gets 13. A
  // fifteenth key is refused although the rows are 15 entries wide.
  for (std::uint64_t key = 1; key <= 14; ++key)
    EXPECT_EQ(registry.registerOperator(OP_ADD, key, operatorA), std::int32_t(key - 1));
  EXPECT_EQ(registry.registerOperator(OP_ADD, 15, operatorA), -1);
  EXPECT_EQ(registry.operatorCount(OP_ADD), 14);
  EXPECT_EQ(registry.findOperator(OP_ADD, 7), 6);
  EXPECT_EQ(registry.findOperator(OP_ADD, 15), -1);

  EXPECT_EQ(registry.registerOperator(OP_MUL, 5, operatorA), 0);
  // The same key is refused a second time in one row, while other opcodes may use it freely.
  EXPECT_EQ(registry.registerOperator(OP_MUL, 5, operatorA), -1);
  // Opcodes below 36 and above 80 have no row; 80 itself is still accepted.
  EXPECT_EQ(registry.registerOperator(OP_OPERATORS - 1, 5, operatorA), -1);
  EXPECT_EQ(registry.registerOperator(81, 5, operatorA), -1);
  EXPECT_EQ(registry.registerOperator(OP_BRACE_CLOSE, 5, operatorA), 0);

  const std::uint64_t* keys = registry.operatorKeys();
  // The tables are flat, with entry i of an opcode at opcode * 15 + i.
  EXPECT_EQ(keys[OP_MUL * 15 + 0], 5u);
  EXPECT_EQ(registry.operatorHandlers()[OP_ADD * 15 + 13], &operatorA);
  // The first operand's part goes into the low 32 bits and the second's into the high 32 bits, so
  // swapping the operands gives a different key.
  EXPECT_EQ(CBuiltinRegistry::operatorKey(0x11, 0x22), 0x0000002200000011ull);
}

TEST(Registry, MergeOrdersFunctionsByNameAndReportsRefusals)
{
  CBuiltinRegistry other;
  static SExpCell first;
  static SExpCell second;
  // Registered out of order on purpose: the merge adds functions sorted by name, after those
  // already present. Indices from the source registry therefore don't carry over; "zeta" goes from
  // 0 to 3, and its handler and argument text move with it.
  other.registerFunction("zeta", nativeA, "z");
  other.registerFunction("Alpha", nativeB, "a");
  other.registerFunction("beta", nativeA, "");
  other.registerVariable("V2", &second);
  other.registerVariable("V1", &first);
  other.registerOperator(OP_SUB, 9, operatorA);

  CBuiltinRegistry registry;
  registry.registerFunction("own", nativeB, "");
  EXPECT_TRUE(registry.mergeFrom(other));
  EXPECT_EQ(registry.findFunction(nameOf("own")), 0);
  EXPECT_EQ(registry.findFunction(nameOf("Alpha")), 1);
  EXPECT_EQ(registry.findFunction(nameOf("beta")), 2);
  EXPECT_EQ(registry.findFunction(nameOf("zeta")), 3);
  EXPECT_EQ(registry.handlers()[1], &nativeB);
  EXPECT_EQ(registry.argumentTexts()[3], "z");
  // Goes through the index found by name, so the check doesn't depend on the order in which
  // variables are merged.
  EXPECT_EQ(registry.variables()[registry.findVariable(nameOf("V1"))], &first);
  EXPECT_EQ(registry.findOperator(OP_SUB, 9), 0);
  EXPECT_EQ(registry.declarations(), "own()\nAlpha(a)\nbeta()\nzeta(z)\n");

  // A second merge refuses everything, but says so and leaves the tables as they were.
  EXPECT_FALSE(registry.mergeFrom(other));
  EXPECT_EQ(registry.handlers().size(), 4u);
  EXPECT_EQ(registry.operatorCount(OP_SUB), 1);
}

TEST(Registry, CoreTypeVariables)
{
  struct SCase
  {
    const char* name;
    const char* typeName;
    std::int32_t initial;
  };
  const SCase cases[] = {
    {"TBYTE", "unsigned char", 0}, {"TCHAR", "char", 0},     {"TWORD", "unsigned short", 0},
    {"TSHORT", "short", 0},        {"TDWORD", "unsigned int", 0}, {"TINT", "int", 0},
    {"TFLOAT", "float", 0},        {"TDOUBLE", "double", 0}, {"STR_SZ", "int", 256},
    {"TFUNCPTR", "const FUNCPTR", 0},
  };
  CBuiltinRegistry& core = coreRegistry();
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::int32_t index = core.findVariable(nameOf(c.name));
    ASSERT_GE(index, 0);
    // The variable cell refers to its storage, so its value is an address and the starting number
    // has to be read through it.
    SExpCell cell = *core.variables()[std::size_t(index)];
    EXPECT_EQ(cell.kind, CK_OBJECT | CK_BYREF);
    ASSERT_NE(cell.type, nullptr);
    EXPECT_EQ(cell.type->getName(), c.typeName);
    std::int32_t stored = 0;
    std::memcpy(&stored, cellAddress<void>(cell), sizeof(stored));
    EXPECT_EQ(stored, c.initial);
  }
}
