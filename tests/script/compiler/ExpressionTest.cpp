/*
 * Checks how expressions become instructions, and that constants folded by the compiler equal what
 * the virtual machine computes. Sources go into the in-memory file main.c; compile takes the
 * messages at once, and listing turns the module's code into text that tests compare whole. Single
 * expressions skip the module: they are preprocessed from expr.c and handed as tokens to constant
 * evaluation or detached compilation. Other tests run modules, directly or after a save and load,
 * or probe scopes, directives and field limits.
 */
#include "MemorySources.h"
#include "script/runtime/BaseType.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpVM.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
using TLines = std::vector<std::string>;

bool nativeReturnsArgument(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext*)
{
  *result = count > 0 ? args[0] : SExpCell{};
  return true;
}

// A compiler with two native functions, "print" and "sin", compiling "main.c" from memory.
class Expressions : public testing::Test
{
protected:
  Expressions()
    : logName(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log")
    , compiler(logName.c_str())
    , module(&compiler)
  {
    compiler.registry()->registerFunction("print", nativeReturnsArgument, "...");
    compiler.registry()->registerFunction("sin", nativeReturnsArgument, "d");
  }
  ~Expressions() override { std::remove(logName.c_str()); }

  bool compile(const std::string& source)
  {
    compiler.sources.files["main.c"] = source;
    const bool ok = compiler.compile("main.c", module);
    messages = compiler.takeMessages();
    return ok;
  }

  // The module's code, one instruction a line: opcode name, then its operand or reference name.
  std::string listing() const
  {
    std::string text;
    for (const SExpInstruction& instruction : module.code())
    {
      // A reference's operand is the address of an object and could differ between runs, so its
      // name is printed instead. Zero operands are left out except for three load opcodes: LDI_I 0
      // is shown in full, while a call with operand 0 prints as a bare FUNC_CALL.
      const std::int32_t op = instruction.opcode();
      text += g_expOpcodeNames[op];
      if (op == ExpOp::REFERENCE)
        text += " " + reinterpret_cast<CExpReference*>(std::uintptr_t(instruction.arg))->name().text;
      else if (op == ExpOp::LDI_D)
        text += " " + std::to_string(std::bit_cast<double>(instruction.arg));
      else if (instruction.arg != 0 || op == ExpOp::LDI_I || op == ExpOp::LDS || op == ExpOp::LD_INST)
        text += " " + std::to_string(std::int64_t(instruction.arg));
      text += "\n";
    }
    return text;
  }

  std::string codeOf(const std::string& source)
  {
    EXPECT_TRUE(compile(source)) << source << "\n" << (messages.empty() ? "" : messages[0]);
    return listing();
  }

  // The tokens of a source, with the end token; returns preprocessFile's result.
  int preprocess(const std::string& text, CExpTokenBuffer& tokens)
  {
    compiler.sources.files["expr.c"] = text;
    compiler.preprocessor().reset();
    return compiler.preprocessor().preprocessFile("expr.c", "", &tokens, &compiler.sources, 0);
  }

  // The folded constant of an expression text, as the constant evaluation leaves it.
  CConstRef* fold(const std::string& text, SExpCell* value = nullptr)
  {
    // The last token is the end mark and is kept out of the evaluated range. The cell is handed
    // over even when evaluation fails; only the returned pointer tells success.
    CExpTokenBuffer tokens;
    EXPECT_EQ(preprocess(text + "\n", tokens), 1);
    SExpCell cell;
    CConstRef* constant = nullptr;
    const bool ok = compiler.evaluateConstant(tokens.tokens.data(), std::int32_t(tokens.tokens.size() - 1), cell,
                                              &constant);
    if (value != nullptr)
      *value = cell;
    return ok ? constant : nullptr;
  }

  std::string logName;
  CMemoryCompiler compiler;
  CCodeModule module;
  TLines messages;
};
} // namespace

TEST_F(Expressions, MessagesOfPreparation)
{
  const std::pair<const char*, const char*> cases[] = {
    {"a b;", "main.c (1): ';' is expected"},
    {"f(a;", "main.c (1): unmatched () braces"},
    {"a[1;", "main.c (1): unmatched [] braces"},
    {"a = 1; b = 1; a--b;", "main.c (1): incorrect operator usage '--'"},
    {"();", "main.c (1): unexpected ')'"},
    {"a = 1; b = 1; a ? b;", "main.c (1): ':' is expected"},
    {"a = 1; b = 1; a ? : b;", "main.c (1): unexpected ':'"},
    {"a = 1; b = 1; a : b;", "main.c (1): ';' expected before ':'"},
    {"y = z;", "main.c (1): identifier not found 'z'"},
    {"x = 1; 5 = x;", "main.c (1): lefthand is not lvalue"},
    {"x = sin + 1;", "main.c (1): '+': illegal operator usage: lefthand 'function'; righthand 'value'"},
    // A name of a native function means the function, also as an assignment's target.
    {"sin = 1;", "main.c (1): '=': illegal operator usage: righthand 'value'; lefthand 'function'"},
    {"x = -;", "main.c (1): incorrect operator usage '-'"},
  };
  for (const auto& [source, expected] : cases)
  {
    EXPECT_FALSE(compile(source)) << source;
    EXPECT_EQ(messages, TLines{expected}) << source;
  }
}

TEST_F(Expressions, OperatorsBindByLevelAndDirection)
{
  // The six assignments create variables in slots 0 to 5, so LD_INST 0 means a and LD_INST 5 means
  // p. No variable x exists yet, hence its REFERENCE.
  const char* const prefix = "a = 1; b = 2; c = 3; d = 4; e = 5; p = 6;\n";
  const std::string declarations = codeOf(prefix);
  // A jump's operand holds its distance times 65536, counted from the next instruction. In the
  // nested ?: the BRZ_ER at index 1 holds 131072 = 2 * 65536 and lands on 1 + 1 + 2 = 4, the load
  // of c; the JUMP at index 3 holds 458752 = 7 * 65536 and lands on 11, REFERENCE x. Unlike in C,
  // ^ does not bind tighter than |, so a & b | c ^ d is ((a & b) | c) ^ d.
  const std::pair<const char*, const char*> cases[] = {
    {"x = a - -b;", "LD_INST 0\nLD_INST 1\nNEG\nSUB 1\nREFERENCE x\nASSIGN 2\n"},
    {"x = *p * 2;", "LD_INST 5\nDEREF\nLDI_I 2\nMUL 1\nREFERENCE x\nASSIGN 2\n"},
    {"x = a & b | c ^ d;", "LD_INST 0\nLD_INST 1\nAND 1\nLD_INST 2\nOR 1\nLD_INST 3\nXOR 1\nREFERENCE x\nASSIGN 2\n"},
    {"a = b = c;", "LD_INST 2\nLD_INST 1\nASSIGN 1\nLD_INST 0\nASSIGN 2\n"},
    {"x = a ? b : c ? d : e;",
     "LD_INST 0\nBRZ_ER 131072\nLD_INST 1\nJUMP 458752\nLD_INST 2\nBRZ_ER 131072\nLD_INST 3\nJUMP 131072\n"
     "LD_INST 4\nNONE\nNONE\nREFERENCE x\nASSIGN 2\n"},
    // The comma inside the brackets separates arguments: the call takes two.
    {"print(a[1, 2]);", "REFERENCE print\nLD_INST 0\nLDI_I 1\nLDI_I 2\nARRAYRESOLVE 1\nFUNC_CALL 9\nADD_SP 2\n"},
    {"x = static_cast<a<b>(c);", "LD_INST 2\nLD_INST 0\nLD_INST 1\nLESS 1\nSCAST 1\nREFERENCE x\nASSIGN 2\n"},
    {"x = a && b || c;", "LD_INST 0\nBRZ_E 131072\nLD_INST 1\nLAND 1\nBRNZ_E 131072\nLD_INST 2\nLOR 1\n"
                         "REFERENCE x\nASSIGN 2\n"},
    {"x = a++;", "LD_INST 0\nPOST_INC\nREFERENCE x\nASSIGN 2\n"},
    {"x = ++a;", "LD_INST 0\nPRE_INC\nREFERENCE x\nASSIGN 2\n"},
  };
  for (const auto& [source, expected] : cases)
    EXPECT_EQ(codeOf(std::string(prefix) + source), declarations + expected) << source;
}

TEST_F(Expressions, StatementShapes)
{
  // Values that nothing uses leave little behind: 1 + 2 gives no code, the 5 before a comma is
  // dropped, and i++ as a statement becomes PRE_INC. A first assignment names its target by
  // REFERENCE and creates the variable; later uses go by slot. The value is loaded before the
  // target, so a[i] = v begins with LD_INST 1, which is v. The condition 0.5 counts as true and is
  // not cut to 0.
  const std::pair<const char*, const char*> cases[] = {
    {"x = 2 * 3 + 1;", "LDI_I 7\nREFERENCE x\nASSIGN 2\n"},
    {"y = 0.5 ? 1 : 2;", "LDI_I 1\nREFERENCE y\nASSIGN 2\n"},
    {"5, print(1);", "REFERENCE print\nLDI_I 1\nPUSH_ARG\nFUNC_CALL 5\nADD_SP 1\n"},
    {"1 + 2;", ""},
    {"i = 0; i++;", "LDI_I 0\nREFERENCE i\nASSIGN 2\nLD_INST 0\nPRE_INC 1\n"},
    {"s = 0; e = 1; s = s + e;", "LDI_I 0\nREFERENCE s\nASSIGN 2\nLDI_I 1\nREFERENCE e\nASSIGN 2\n"
                                 "LD_INST 0\nLD_INST 1\nADD 1\nLD_INST 0\nASSIGN 2\n"},
    {"a = 0; v = 1; i = 0; a[i] = v;", "LDI_I 0\nREFERENCE a\nASSIGN 2\nLDI_I 1\nREFERENCE v\nASSIGN 2\n"
                                       "LDI_I 0\nREFERENCE i\nASSIGN 2\n"
                                       "LD_INST 1\nLD_INST 0\nLD_INST 2\nARRAYRESOLVE 1\nASSIGN 2\n"},
    {"TINT().x;", "SP_STORE\nREFERENCE TINT\nFUNC_CALL\nREFERENCE x\nMEMBER_ACCESS 2\nSP_RESTORE\n"},
    {"print(), 5;", "REFERENCE print\nFUNC_CALL\nLDI_I 5\nCOMMA 2\n"},
    {"x = (print(), (print(), 5));",
     "REFERENCE print\nFUNC_CALL\nREFERENCE print\nFUNC_CALL\nLDI_I 5\nCOMMA 1\nCOMMA 1\nREFERENCE x\nASSIGN 2\n"},
  };
  for (const auto& [source, expected] : cases)
    EXPECT_EQ(codeOf(source), expected) << source;
}

TEST_F(Expressions, FoldedConstantsHaveTheirTextsAndKinds)
{
  struct SCase
  {
    const char* expression;
    const char* text;
    std::uint8_t kind;
  };
  // The kind of a result decides its text: 'a' + 1 is 97 + 1 = 98 as an int, 0x10 + 1 is 17 and
  // prints as 0x11 because it is unsigned, and a float keeps its f. The quotient of -5 / 2 drops
  // the fraction and gives -2.
  const SCase cases[] = {
    {"'a' + 1", "98", CK_INT},
    {"0x10 + 1", "0x11", CK_INT | CK_UNSIGNED},
    {"1.5 * 2", "3.000000", CK_DOUBLE},
    {"1.5f * 2", "3.000000f", CK_FLOAT},
    {"2 * 3 + 1", "7", CK_INT},
    {"-5 / 2", "-2", CK_INT},
    {"1 ? 2 : 3", "2", CK_INT},
    {"(1, 2)", "2", CK_INT},
  };
  for (const SCase& item : cases)
  {
    CConstRef* constant = fold(item.expression);
    ASSERT_NE(constant, nullptr) << item.expression;
    EXPECT_EQ(constant->name().text, item.text) << item.expression;
    EXPECT_EQ(constant->m_Value.kind, item.kind) << item.expression;
  }
  // The evaluation keeps a result beyond 32 bits; division by zero is left to run time.
  SExpCell value;
  ASSERT_NE(fold("2147483647 + 1", &value), nullptr);
  EXPECT_EQ(value.value, 2147483648u);
  EXPECT_EQ(fold("1 / 0"), nullptr);
  EXPECT_EQ(fold("\"text\""), nullptr);
}

// A folded result must not change what another constant of the same text holds.
TEST_F(Expressions, FoldedResultsKeepTheirOwnValue)
{
  // With six decimals 1.0 / 3 prints as 0.333333, the text of the first constant, so sharing
  // constants by text alone would mix the two. Each assignment takes three instructions, which
  // puts the loads at 0 and 3.
  ASSERT_TRUE(compile("a = 0.333333; b = 1.0 / 3;"));
  ASSERT_EQ(module.code().size(), 6u);
  EXPECT_EQ(std::bit_cast<double>(module.code()[0].arg), 0.333333);
  EXPECT_EQ(std::bit_cast<double>(module.code()[3].arg), 1.0 / 3);
}

TEST_F(Expressions, WideIntegerResultsAreLeftToRunTime)
{
  // 2147483647 + 1 is 2147483648, one more than a signed 32-bit int holds, so both operands and
  // the ADD stay in the code.
  EXPECT_EQ(codeOf("x = 2147483647 + 1;"), "LDI_I 2147483647\nLDI_I 1\nADD 1\nREFERENCE x\nASSIGN 2\n");
  EXPECT_EQ(codeOf("x = 0xFFFFFFFF << 32;"), "LDI_DW 4294967295\nLDI_I 32\nASL 1\nREFERENCE x\nASSIGN 2\n");
}

// The same expressions folded by the compiler and computed by the virtual machine through
// file-level variables give equal cells, also after the module is saved and loaded again.
TEST_F(Expressions, FoldingAgreesWithRunTime)
{
  // The right column puts the operands into variables, which leaves the operators on them to run
  // time. Pairs such as 65536 * 65536 = 4294967296 go past 32 bits, where a difference in width
  // would show.
  const char* const cases[][2] = {
    {"2147483647 + 1", "i = 2147483647; j = 1; x = i + j;"},
    {"-2147483647 - 2", "i = -2147483647; j = 2; x = i - j;"},
    {"65536 * 65536", "i = 65536; j = 65536; x = i * j;"},
    {"1 << 33", "i = 1; j = 33; x = i << j;"},
    {"1 << 65", "i = 1; j = 65; x = i << j;"},
    {"-8 >> 33", "i = -8; j = 33; x = i >> j;"},
    {"0x80000000 >> 4", "i = 0x80000000; j = 4; x = i >> j;"},
    {"0xFFFFFFFF + 1", "i = 0xFFFFFFFF; j = 1; x = i + j;"},
    {"0x10 * 3", "i = 0x10; j = 3; x = i * j;"},
    {"1.5f * 2", "i = 1.5f; j = 2; x = i * j;"},
    {"1.5f + 0.25", "i = 1.5f; j = 0.25; x = i + j;"},
    {"7 / 2.0", "i = 7; j = 2.0; x = i / j;"},
    {"-7 % 3", "i = -7; j = 3; x = i % j;"},
    {"3 < 2.5", "i = 3; j = 2.5; x = i < j;"},
    {"2 == 2.0f", "i = 2; j = 2.0f; x = i == j;"},
    {"'a' + 'b'", "i = 'a'; j = 'b'; x = i + j;"},
    {"~0x0F", "i = 0x0F; x = ~i;"},
    {"-'a'", "i = 'a'; x = -i;"},
    {"!0.0", "i = 0.0; x = !i;"},
    {"5 & 3 | 8 ^ 1", "i = 5; j = 3; x = i & j | 8 ^ 1;"},
  };
  auto runAndRead = [&](const std::string& source, bool reload) {
    SExpCell cell;
    EXPECT_TRUE(compile(source)) << source << (messages.empty() ? "" : messages[0]);
    CCodeModule* target = &module;
    // Declared outside the branch because target may point to it until the instance and the
    // virtual machine are done.
    CCodeModule loaded(&compiler);
    if (reload)
    {
      const std::string path = logName + ".scb";
      EXPECT_TRUE(module.saveFile(path, 0));
      EXPECT_TRUE(loaded.loadFile(path, 0)) << loaded.loadError();
      std::remove(path.c_str());
      target = &loaded;
    }
    CExeInst instance(target);
    CExpVM vm;
    EXPECT_TRUE(vm.evaluate(target, &instance, nullptr)) << source;
    const auto& globals = instance.instances();
    EXPECT_FALSE(globals.empty()) << source;
    // x is the last name assigned in every source, so its cell is the last of the instances. It is
    // copied and resolved while the instance still lives.
    if (!globals.empty() && globals.back().cell != nullptr)
    {
      cell = *globals.back().cell;
      if (cell.type != nullptr)
        cell.type->resolveAccess(nullptr, cell);
    }
    return cell;
  };
  for (const auto& item : cases)
  {
    const std::string folded = std::string("x = ") + item[0] + ";";
    for (bool reload : {false, true})
    {
      const SExpCell constant = runAndRead(folded, reload);
      const SExpCell computed = runAndRead(item[1], reload);
      // Whole 64-bit values are compared, so differing upper halves fail too. CK_BYREF is masked
      // out, so a reference and a plain value can still match.
      EXPECT_EQ(constant.value, computed.value) << item[0] << (reload ? " reloaded" : "");
      EXPECT_EQ(constant.kind & ~CK_BYREF, computed.kind & ~CK_BYREF) << item[0] << (reload ? " reloaded" : "");
    }
  }
}

TEST_F(Expressions, ScopesAndSlots)
{
  // File-level variables take slots from 0 upwards, while the local x in body gives -2 and hides
  // the outer x at 0; y is still found at 1. An unknown name gives -10001.
  compiler.declareVariable("x");
  compiler.declareVariable("y");
  compiler.pushScope("body");
  compiler.declareVariable("x");
  EXPECT_EQ(compiler.findVariableSlot("x"), -2);
  EXPECT_EQ(compiler.findVariableSlot("y"), 1);
  EXPECT_EQ(compiler.findVariableSlot("z"), -10001);
  // Unnamed scopes are numbered from _0; the named scope body used up no number.
  for (const char* name : {"_0", "_1", "_2", "_3"})
  {
    compiler.pushScope("");
    EXPECT_EQ(compiler.scopes().back().name, name);
  }
}

TEST_F(Expressions, ConditionalDirectives)
{
  // An undefined name does not stop the evaluation: without B, the condition B > 1 is false and
  // only y is compiled. With B as 3, B * 2 is 6 and the branch is kept.
  const std::pair<const char*, const char*> cases[] = {
    {"#define A\n#if defined(A) && B > 1\nx = 1;\n#endif\ny = 2;\n", "LDI_I 2\nREFERENCE y\nASSIGN 2\n"},
    {"#define B 3\n#if B * 2 == 6\nx = 1;\n#endif\n", "LDI_I 1\nREFERENCE x\nASSIGN 2\n"},
    {"#if 0\nx = 1;\n#elif 1\nx = 2;\n#else\nx = 3;\n#endif\n", "LDI_I 2\nREFERENCE x\nASSIGN 2\n"},
  };
  for (const auto& [source, expected] : cases)
    EXPECT_EQ(codeOf(source), expected) << source;
  // An expression the evaluation cannot reduce leaves the branch active.
  CExpTokenBuffer tokens;
  EXPECT_EQ(preprocess("#if \"s\"\nx;\n#endif\n", tokens), 0);
  EXPECT_EQ(compiler.takeMessages(), TLines{"expr.c (1): const value is expected"});
  ASSERT_EQ(tokens.tokens.size(), 3u);
  EXPECT_EQ(tokens.tokens[0].kind, ETN_ID);
}

TEST_F(Expressions, DetachedBlocksCarryTheirCallSites)
{
  ASSERT_TRUE(compile(""));
  SFunctionRecord& g = module.functions["g"];
  g.name = "g";
  g.returnsValue = 1;
  CExpTokenBuffer tokens;
  ASSERT_EQ(preprocess("g() + 1\n", tokens), 1);
  compiler.setModuleReferences(&module);
  // Three filler instructions make offsets visible: the call site is 0 inside the block and 3 + 0
  // = 3 once the block is appended.
  module.editCode().resize(3);
  SCodeBlock block;
  ASSERT_TRUE(compiler.compileDetached(block, tokens.tokens.data(), std::int32_t(tokens.tokens.size() - 1)));
  EXPECT_EQ(module.code().size(), 3u);
  EXPECT_TRUE(g.callSites.empty());
  EXPECT_EQ(block.callSites["g"], std::vector<std::int32_t>{0});
  EXPECT_EQ(block.info.valueClass, SOperandInfo::VC_VALUE);
  compiler.spliceDetached(block);
  EXPECT_EQ(module.code().size(), 3u + block.code.size());
  EXPECT_EQ(g.callSites, std::vector<std::int32_t>{3});
  // The fixture destroys the module before the compiler, so the compiler must not keep the link.
  compiler.setModuleReferences(nullptr);
}

// Fields the instruction set fixes: five bits of argument count, sixteen of jump distance.
TEST_F(Expressions, InstructionFieldLimits)
{
  // Builds the list 1, 2 and so on up to 32. Cutting at the last comma leaves 31 arguments, the
  // largest count five bits can hold, so 32 are refused.
  std::string arguments = "1";
  for (int i = 2; i <= 32; ++i)
    arguments += ", " + std::to_string(i);
  EXPECT_TRUE(compile("print(" + arguments.substr(0, arguments.rfind(',')) + ");"));
  EXPECT_FALSE(compile("print(" + arguments + ");"));
  EXPECT_EQ(messages, TLines{"main.c (1): 'print': function does not take 32 arguments"});

  ASSERT_TRUE(compile(""));
  module.editCode().resize(40000);
  module.editCode()[0].desc = opcodeDesc(ExpOp::BRZ_E);
  // The distance is counted from the instruction after the jump: target 32768 gives 32768 - 0 - 1
  // = 32767, the largest signed 16-bit value, stored shifted left by 16. One step further does not
  // fit.
  EXPECT_TRUE(compiler.patchJump(0, 32768, "&&"));
  EXPECT_EQ(module.code()[0].arg, std::uint64_t(32767) << 16);
  EXPECT_FALSE(compiler.patchJump(0, 32769, "&&"));
  EXPECT_EQ(compiler.takeMessages(), TLines{"main.c (0): syntax error '&&'"});
}
