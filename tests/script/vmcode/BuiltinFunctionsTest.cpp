// The built-in function library, called by name: from assembled code through a compiler's
// registry, and as the core registry's natives.
#include "script/runtime/BuiltinLibrary.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/ScriptFormat.h"
#include "script/runtime/Typedef.h"
#include "tests/script/support/TestCells.h"
#include "tests/script/vmcode/VmFixture.h"

#include <gmock/gmock.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using ::testing::StartsWith;

namespace
{
// A call of a native by name: the argument lines are pushed last first.
std::string callText(const char* name, const std::vector<std::string>& args)
{
  // For pow with "LDI_F 2.0" and "LDI_D 3" this gives LDI_D 3, PUSH_ARG, LDI_F 2.0, PUSH_ARG, the
  // gfunc reference, FUNC_CALL argc=2 and ADD_SP 2.
  std::string text;
  for (auto it = args.rbegin(); it != args.rend(); ++it)
    text += *it + "\nPUSH_ARG\n";
  text += std::string("REFERENCE gfunc ") + name + "\nFUNC_CALL argc=" + std::to_string(args.size()) + "\n";
  // The caller takes its own arguments off the stack again; without arguments nothing was pushed,
  // so there is nothing to take off.
  if (!args.empty())
    text += "ADD_SP " + std::to_string(args.size()) + "\n";
  return text;
}

// A name the core registry doesn't know gives null, which direct() reports as false, just like a
// handler that refuses its arguments.
ExpNativeFunction native(const char* name)
{
  const std::int32_t index = coreRegistry().findFunction(makeHashedName(name));
  return index < 0 ? nullptr : coreRegistry().handlers()[std::size_t(index)];
}

// Typed as pointer to writable char, which the functions that write through their first argument
// accept; constText() below gives the read-only counterpart.
SExpCell charPointer(char* text)
{
  return SExpCell{addressValue(text), CK_OBJECT, charPointerType()};
}

SExpCell constText(const char* text)
{
  SExpCell cell;
  makeConstCharPtrCell(text, &cell);
  return cell;
}

// Offers two routes to a built-in: call() assembles code and runs it on the machine, while
// direct() hands ready cells to the native, which allows pointers to the test's own buffers as
// arguments.
class BuiltinFunctions : public VmFixture
{
protected:
  // Runs a call by name; the result cell as the call left it.
  bool call(const char* name, const std::vector<std::string>& args, SExpCell& result)
  {
    // Execution starts at index 0 and the assembler appends, so the code of an earlier call has to
    // go first.
    module.editCode().clear();
    load(callText(name, args));
    // The run counts only if exactly one operand is left, the result of the call.
    if (!vm.execute(&module, &instance, 0, nullptr, 0) || context().m_OperandCount != 1)
      return false;
    result = context().m_Operands[0];
    return true;
  }

  // A direct call of a core native with the fixture's context and instance.
  bool direct(const char* name, std::vector<SExpCell> args, SExpCell& result)
  {
    // No run sets up the context here, so the instance must be put in by hand; the heap functions
    // keep their blocks in it.
    context().m_Instance = &instance;
    ExpNativeFunction handler = native(name);
    return handler && handler(args.data(), std::int32_t(args.size()), &result, &context());
  }
};
} // namespace

TEST_F(BuiltinFunctions, NumbersByKind)
{
  struct SCase
  {
    const char* name;
    std::vector<std::string> args;
    // Kind and raw 64-bit value are both compared, so a right number of the wrong kind fails too.
    SExpCell expected;
  };
  // The first argument sets the kind for pow and clamp. Halves round upwards: -2.5 gives -2 and
  // 2.5 gives 3, and 1e10, too big for an int, gives INT_MIN. frac subtracts the floor: -1.25 + 2
  // = 0.75. With its bounds reversed, clamp(5, 10, 0) returns the lower bound 10. Narrowing keeps
  // the low bits: 300 - 256 = 44 and 70000 - 65536 = 4464. abs of INT_MIN has no positive int and
  // stays as it is. IF takes 0.9 as false but -1 as true.
  const SCase cases[] = {
    {"sin", {"LDI_F 0.5"}, floatCell(std::sin(0.5f))},
    {"sin", {"LDI_I 1"}, doubleCell(std::sin(1.0))},
    {"pow", {"LDI_F 2.0", "LDI_D 3"}, floatCell(8.0f)},
    {"round", {"LDI_D -2.5"}, intCell(-2)},
    {"round", {"LDI_D 2.5"}, intCell(3)},
    {"round", {"LDI_D 1e10"}, intCell(INT_MIN)},
    {"floor", {"LDI_F -1.5"}, floatCell(-2.0f)},
    {"frac", {"LDI_D -1.25"}, doubleCell(0.75)},
    {"frac", {"LDI_F 3e9"}, floatCell(0.0f)},
    {"clamp", {"LDI_I 5", "LDI_I 10", "LDI_I 0"}, intCell(10)},
    {"clamp", {"LDI_F 2.5", "LDI_I 0", "LDI_I 1"}, floatCell(1.0f)},
    {"saturate", {"LDI_D -3"}, doubleCell(0.0)},
    {"min", {"LDI_I 2", "LDI_F 3.5"}, floatCell(2.0f)},
    {"min", {"LDI_I 2", "LDI_D 3.5"}, doubleCell(2.0)},
    {"max", {"LDI_DW 7", "LDI_F 1.5"}, intCell(7)},
    {"abs", {"LDI_F -1.5"}, floatCell(1.5f)},
    {"abs", {"LDI_I 0x80000000"}, intCell(INT_MIN)},
    {"char", {"LDI_I 300"}, intCell(44, CK_CHAR)},
    {"char", {"LDI_D -1.9"}, intCell(-1, CK_CHAR)},
    {"short", {"LDI_I 70000"}, intCell(4464, CK_SHORT)},
    {"double", {"LDI_F 0.5"}, doubleCell(0.5)},
    {"IF", {"LDI_D 0.9", "LDI_I 1", "LDI_I 2"}, intCell(2)},
    {"IF", {"LDI_I -1", "LDI_I 1", "LDI_I 2"}, intCell(1)},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(callText(c.name, c.args));
    SExpCell result;
    ASSERT_TRUE(call(c.name, c.args, result)) << lastMessage();
    EXPECT_EQ(result.kind, c.expected.kind);
    EXPECT_EQ(result.value, c.expected.value);
  }
  SExpCell result;
  // Too few arguments make the call fail instead of reading cells that were not passed.
  EXPECT_FALSE(call("sin", {}, result));
  EXPECT_FALSE(call("clamp", {"LDI_I 1"}, result));
}

TEST_F(BuiltinFunctions, RandomStaysInZeroToOne)
{
  SExpCell result;
  // The values differ from call to call, so the range is checked over 100 draws, with both ends
  // allowed.
  for (int i = 0; i < 100; ++i)
  {
    ASSERT_TRUE(call("random", {}, result));
    ASSERT_EQ(result.kind, CK_FLOAT);
    EXPECT_GE(cellFloatBits(result), 0.0f);
    EXPECT_LE(cellFloatBits(result), 1.0f);
  }
}

TEST_F(BuiltinFunctions, DirListsTheCompilersRegistry)
{
  SExpCell result;
  // The listing is in byte order, with capitals before the underscore and lower case last, while
  // declarations() below starts with sin, cos and asin, which is not sorted.
  ASSERT_TRUE(call("dir", {}, result));
  EXPECT_EQ(result.type, constCharPointerType());
  EXPECT_THAT(std::string(cellAddress<const char>(result)),
              StartsWith("GetTickCount()\nIF(cond, ValTrue, ValFalse)\n__error(str)\nabs(val)\n"));
  // The count is exact, so adding or removing a core native means changing this number.
  EXPECT_EQ(coreRegistry().handlers().size(), 44u);
  EXPECT_THAT(coreRegistry().declarations(), StartsWith("sin(fRad)\ncos(fRad)\nasin(fVal)\n"));
}

TEST_F(BuiltinFunctions, ErrorReportsItsTextAndFails)
{
  load(callText("__error", {"REFERENCE const \"engine on fire\""}));
  // The failed run is the expected result here; the text must then be found among the machine's
  // messages.
  EXPECT_FALSE(run(nullptr));
  EXPECT_THAT(vm.messages(), ::testing::Contains(::testing::HasSubstr("engine on fire")));
}

TEST_F(BuiltinFunctions, VaArgReadsTheCallersArguments)
{
  // The jump keeps a run from the top out of the body of f; the test enters f through vm.call
  // instead.
  load("JUMP @end\nfunc f a b +ret +variadic\n" + callText("va_arg", {"LDI_I 0"}) + "RET 1\nend\nend:\n");
  const SExpCell args[2] = {intCell(7), intCell(8)};
  SExpCell result;
  ASSERT_TRUE(vm.call(&instance, module.findFunction("f", 2), &result, args, 2)) << lastMessage();
  // Index 0 is the first argument passed, the named ones included, so it reads a, which is 7.
  EXPECT_EQ(result.value, 7u);
  SExpCell outside;
  context().m_SaveDepth = 1; // as a new run leaves it: no script function runs
  EXPECT_FALSE(direct("va_arg", {intCell(0)}, outside));
  EXPECT_FALSE(direct("va_arg", {intCell(-1)}, outside));
}

TEST_F(BuiltinFunctions, TheSampleStruct)
{
  // FUNC_CALL takes the member that MEMBER_ACCESS left as its callee, so a method is called like a
  // plain function.
  load(callText("tstruct", {}) + "REFERENCE member length\nMEMBER_ACCESS drop=1\nFUNC_CALL argc=0\n");
  SExpCell result;
  ASSERT_TRUE(run(&result)) << lastMessage();
  EXPECT_EQ(cellFloatBits(result), 3.0f);

  // Shared start of both sum calls: it stores the struct in the local t and then writes 3.0 to its
  // member x.
  const std::string withX = "SP_STORE\n" + callText("tstruct", {}) +
                            "REFERENCE local t\nASSIGN drop=2 init\nLDI_F 3.0\nLDS 1\nREFERENCE member x\n"
                            "MEMBER_ACCESS drop=1\nASSIGN drop=2\n";
  module.editCode().clear();
  // LDS counts from the top of the stack, so each PUSH_ARG moves t one further away: LDS 1 in the
  // shared part, LDS 2 here after one argument, LDS 3 below after two.
  load(withX + "LDI_I 1\nPUSH_ARG\nLDS 2\nREFERENCE member sum\nMEMBER_ACCESS drop=1\nFUNC_CALL argc=1\n");
  ASSERT_TRUE(run(&result)) << lastMessage();
  EXPECT_EQ(cellFloatBits(result), 31.0f);
  module.editCode().clear();
  // Two arguments pick another sum than one does: with x = 3 the result is 7 here and 31 above.
  load(withX + "LDI_I 2\nPUSH_ARG\nLDI_I 1\nPUSH_ARG\nLDS 3\nREFERENCE member sum\nMEMBER_ACCESS drop=1\n"
               "FUNC_CALL argc=2\n");
  ASSERT_TRUE(run(&result)) << lastMessage();
  EXPECT_EQ(cellFloatBits(result), 7.0f);

  // Only 8 bytes stay free, less than the struct takes, so the native must refuse rather than
  // write past the area.
  context().m_LocalTop = SVMContext::LOCAL_BYTES - 8;
  EXPECT_FALSE(direct("tstruct", {}, result)); // no room in the local area
  context().m_LocalTop = 0;
}

TEST_F(BuiltinFunctions, TypesAndReferences)
{
  SExpCell result;
  // Compares the types and not the values: 1 and 2 are both ints, so the answer is 1, while an int
  // and a float give 0.
  ASSERT_TRUE(direct("istype", {intCell(1), intCell(2)}, result));
  EXPECT_EQ(result.value, 1u);
  ASSERT_TRUE(direct("istype", {intCell(1), floatCell(2)}, result));
  EXPECT_EQ(result.value, 0u);
  // A reference cell without a target makes the call fail, which is different from the answer 0.
  EXPECT_FALSE(direct("istype", {SExpCell{0, CK_REF | CK_BYREF, nullptr}, intCell(2)}, result));
}

TEST_F(BuiltinFunctions, Strings)
{
  char buffer[16] = "zzzzzzzzzzzzzz";
  SExpCell result;
  struct SCase
  {
    std::int32_t n;
    const char* expected;
  };
  // n is the room in the target with the terminating zero counted in: 4 leaves space for "abc", 1
  // for the zero alone, and 0 must not touch the buffer.
  for (const SCase& c : {SCase{4, "abc"}, SCase{1, ""}, SCase{0, "zzzzzzzzzzzzzz"}})
  {
    SCOPED_TRACE(c.n);
    // Refilled each time, so that the case n = 0 can show an unchanged buffer.
    std::strcpy(buffer, "zzzzzzzzzzzzzz");
    ASSERT_TRUE(direct("strcpy_t", {charPointer(buffer), constText("abcdef"), intCell(c.n)}, result));
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(result.value, addressValue(buffer));
  }

  // These three calls build on each other: "AbC", then "AbCDef", then "abcdef". The searches and
  // comparisons after them rely on that text.
  ASSERT_TRUE(direct("strcpy", {charPointer(buffer), constText("AbC")}, result));
  ASSERT_TRUE(direct("strcat", {charPointer(buffer), constText("Def")}, result));
  ASSERT_TRUE(direct("strlwr", {charPointer(buffer)}, result));
  EXPECT_STREQ(buffer, "abcdef");
  ASSERT_TRUE(direct("strlen", {charPointer(buffer)}, result));
  EXPECT_EQ(result.value, 6u);
  ASSERT_TRUE(direct("strcmp", {charPointer(buffer), constText("abd")}, result));
  // The texts first differ at the third character, where 'c' sorts before 'd'.
  EXPECT_EQ(std::int32_t(result.value), -1);
  ASSERT_TRUE(direct("strstr", {charPointer(buffer), constText("cd")}, result));
  EXPECT_EQ(result.value, addressValue(buffer + 2));
  ASSERT_TRUE(direct("strchr", {charPointer(buffer), intCell('z')}, result));
  // A character that isn't found gives a null pointer, not a failed call.
  EXPECT_EQ(result.value, 0u);
  // Reading stops at the first character that is no digit, so the x is ignored.
  ASSERT_TRUE(direct("atoi", {constText("-42x")}, result));
  EXPECT_EQ(std::int32_t(result.value), -42);

  // A pointer to const char takes no copy; a const pointer to (writable) char does, but sprintf
  // wants exactly a pointer to char.
  EXPECT_FALSE(direct("strcpy", {constText("fixed"), constText("x")}, result));
  // The cell keeps only a raw pointer to its type, so this shared pointer has to live as long as
  // the cell is used.
  auto constPointer = std::make_shared<CCTypedef>(makeCharType(), -1, true);
  const SExpCell constPointerCell{addressValue(buffer), CK_OBJECT, constPointer.get()};
  EXPECT_TRUE(direct("strcpy", {constPointerCell, constText("ok")}, result));
  EXPECT_FALSE(direct("sprintf", {constPointerCell, constText("no")}, result));
  EXPECT_FALSE(direct("strlen", {intCell(5)}, result));
}

TEST_F(BuiltinFunctions, KnownStorageBoundsTheStringFunctions)
{
  // A char array of 8 bytes, as a variable cell, and an 8-byte malloc block.
  alignas(8) char array[8] = {};
  // The length 8 in the type is what tells the functions how much room the array has.
  auto arrayType = std::make_shared<CCTypedef>(makeCharType(), 8, false);
  const SExpCell arrayCell{addressValue(array), CK_OBJECT | CK_BYREF, arrayType.get()};
  SExpCell result;
  // Ten characters and the zero need 11 bytes. The next call needs 7 + 1 = 8 and just fits, after
  // which even one more character from strcat is too much.
  EXPECT_FALSE(direct("strcpy", {arrayCell, constText("0123456789")}, result));
  EXPECT_TRUE(direct("strcpy", {arrayCell, constText("0123456")}, result));
  EXPECT_FALSE(direct("strcat", {arrayCell, constText("7")}, result));
  EXPECT_FALSE(direct("memset", {arrayCell, intCell(0), intCell(9)}, result));
  // Fills all 8 bytes with 'a' and so removes the terminating zero, which the strlen and print
  // checks below need.
  EXPECT_TRUE(direct("memset", {arrayCell, intCell('a'), intCell(8)}, result));
  EXPECT_FALSE(direct("strlen", {arrayCell}, result)); // no terminating zero inside
  EXPECT_FALSE(direct("print", {arrayCell}, result));
  EXPECT_FALSE(direct("sprintf", {arrayCell, constText("%s"), constText("0123456789")}, result));
  // Seven digits and the zero fill the 8 bytes exactly.
  EXPECT_TRUE(direct("sprintf", {arrayCell, constText("%d"), intCell(1234567)}, result));
  EXPECT_STREQ(array, "1234567");

  SExpCell block;
  ASSERT_TRUE(direct("malloc", {intCell(8)}, block));
  SExpCell text = block;
  // A char pointer has no length in its type, so the limit of 8 bytes must come from the block the
  // instance has on record.
  text.type = charPointerType();
  EXPECT_FALSE(direct("sprintf", {text, constText("%s"), constText("0123456789")}, result));
  EXPECT_TRUE(direct("sprintf", {text, constText("%d"), intCell(1234567)}, result));
  EXPECT_STREQ(cellAddress<const char>(text), "1234567");
  // Nine bytes are more than either of the two 8-byte areas holds.
  EXPECT_FALSE(direct("memcmp", {text, arrayCell, intCell(9)}, result));
  ASSERT_TRUE(direct("free", {block}, result));
}

TEST_F(BuiltinFunctions, SprintfFormatsEachCellByItsKind)
{
  char buffer[64] = {};
  SExpCell result;
  ASSERT_TRUE(direct("sprintf",
                     {charPointer(buffer), constText("%f %d %s"), floatCell(2.5f), intCell(7), constText("x")},
                     result));
  // The result is 1 for success and not the number of characters, which would be 12.
  EXPECT_EQ(result.value, 1u);
  EXPECT_STREQ(buffer, "2.500000 7 x");
  // %n is refused, and so is a format that asks for more arguments than were passed.
  EXPECT_FALSE(direct("sprintf", {charPointer(buffer), constText("%n"), intCell(0)}, result));
  EXPECT_FALSE(direct("sprintf", {charPointer(buffer), constText("%d %d"), intCell(1)}, result));

  struct SCase
  {
    const char* format;
    std::vector<SExpCell> args;
    const char* expected; // null: the format fails
  };
  // Hexadecimal output uses 32 bits, so -1 prints as ffffffff. The failing rows are a width taken
  // from an argument, an unknown conversion, %s with an int, a width that is too large and a lone
  // percent sign.
  const SCase cases[] = {
    {"%-5d|%05.1f|%x|%X|%c|%%|%+i", {intCell(42), doubleCell(3.14159), intCell(-1), intCell(255), intCell('Q'), intCell(3)},
     "42   |003.1|ffffffff|FF|Q|%|+3"},
    {"%e %g %u", {floatCell(1.5f), doubleCell(0.0001), intCell(7, CK_INT | CK_UNSIGNED)}, "1.500000e+00 0.0001 7"},
    {"%ld %lld %hd", {intCell(1), intCell(2), intCell(3)}, "1 2 3"},
    {"%d|%i|%d|%d|%d", {intCell(-42), intCell(0), intCell(INT_MIN), intCell(INT_MAX), intCell(7, CK_CHAR)},
     "-42|0|-2147483648|2147483647|7"},
    {"%.3s|%5s", {constText("abcdef"), constText("ab")}, "abc|   ab"},
    {"%*d", {intCell(5), intCell(1)}, nullptr},
    {"%q", {intCell(1)}, nullptr},
    {"%s", {intCell(1)}, nullptr},
    {"%99999d", {intCell(1)}, nullptr},
    {"%", {}, nullptr},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.format);
    // A failed format must leave the output text alone, which this start value makes visible.
    std::string text = "unset";
    const bool ok = formatScriptText(
      c.format, c.args.data(), std::int32_t(c.args.size()), text,
      [](const SExpCell& cell, void*) -> const char* { return ExpBuiltins::readableText(nullptr, cell); }, nullptr);
    EXPECT_EQ(ok, c.expected != nullptr);
    EXPECT_EQ(text, c.expected ? c.expected : "unset");
  }
  // Conversions longer than a short field, up to the widest width the formatter takes.
  const struct
  {
    const char* format;
    SExpCell arg;
    // The widths count the value itself: 299 spaces and "5" make 300, and "-5" with 4094 spaces
    // makes 4096.
    std::string expected;
  } wide[] = {
    {"<%300d>", intCell(5), "<" + std::string(299, ' ') + "5>"},
    {"%-4096i|", intCell(-5), "-5" + std::string(4094, ' ') + "|"},
    {"%.150f", doubleCell(0.0), "0." + std::string(150, '0')},
  };
  for (const auto& c : wide)
  {
    SCOPED_TRACE(c.format);
    std::string text;
    ASSERT_TRUE(formatScriptText(c.format, &c.arg, 1, text, [](const SExpCell&, void*) -> const char* { return nullptr; },
                                 nullptr));
    EXPECT_EQ(text, c.expected);
  }
}

TEST_F(BuiltinFunctions, PrintWritesEachArgumentsText)
{
  SExpCell result;
  ::testing::internal::CaptureStdout();
  // The kind decides the text: 'A' as a char prints as a letter, the int 3 as a digit, the float
  // with six decimals. The reference cell at the end adds nothing.
  const bool ok = direct("print", {intCell('A', CK_CHAR), intCell(3), floatCell(2.5f), constText("x"),
                                   SExpCell{0, CK_REF, nullptr}},
                         result);
  // The captured output is fetched before the assertion on ok, so the capture has ended even if
  // the call failed.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "A32.500000x");
  ASSERT_TRUE(ok);
  // Four of the five arguments were written, and the result counts those.
  EXPECT_EQ(result.value, 4u);
}

TEST_F(BuiltinFunctions, HeapBlocksOfTheInstance)
{
  SExpCell p;
  SExpCell result;
  ASSERT_TRUE(direct("malloc", {intCell(16)}, p));
  EXPECT_EQ(p.type, ExpBuiltins::voidPointerType());
  EXPECT_EQ(instance.allocations().size(), 1u);
  EXPECT_TRUE(direct("free", {p}, result));
  EXPECT_FALSE(direct("free", {p}, result)); // freed already
  EXPECT_FALSE(direct("free", {intCell(0)}, result)); // an int is no pointer
  EXPECT_TRUE(direct("free", {SExpCell{0, CK_OBJECT, p.type}}, result)); // a null pointer

  ASSERT_TRUE(direct("malloc", {intCell(16)}, p));
  SExpCell moved;
  // Growing from 16 bytes to 1 MiB makes it likely, though not certain, that the block moves.
  ASSERT_TRUE(direct("realloc", {p, intCell(1 << 20)}, moved));
  ASSERT_NE(moved.value, 0u);
  // Only a moved block makes the old address invalid. If it stayed in place, p and moved are the
  // same block, and freeing p here would take it away from the free below.
  if (moved.value != p.value)
  {
    EXPECT_FALSE(direct("free", {p}, result));
  }
  EXPECT_TRUE(direct("free", {moved}, result));
  EXPECT_TRUE(instance.allocations().empty());

  int outside = 0;
  // The address is valid but belongs to no block of the instance, so neither realloc nor free may
  // accept it.
  const SExpCell stranger{addressValue(&outside), CK_OBJECT, p.type};
  EXPECT_FALSE(direct("realloc", {stranger, intCell(8)}, result));
  EXPECT_FALSE(direct("free", {stranger}, result));
  ASSERT_TRUE(direct("malloc", {intCell(32)}, p)); // left for the instance to free
}
