/*
 * Whole scripts are compiled from memory and judged by what they print, by the exact compile
 * messages, by the instructions produced, or by the functions left after linking. The fixture
 * holds one runner per test, and every script is compiled as main.c into the same module, so the
 * cases in a table also show that one script leaves nothing behind for the next. Helpers that read
 * the module's code or functions describe the latest compilation, so they must be called after it.
 */
#include "ScriptRunner.h"

#include <gtest/gtest.h>

namespace
{
class Statements : public testing::Test
{
protected:
  // The runner's compiler is given this log name; the file is removed so that tests leave nothing
  // in the working directory.
  ~Statements() override { std::remove("script_runner.log"); }

  std::string run(const std::string& source)
  {
    // A failed compilation comes back as text too, so a table of expected outputs shows the
    // messages instead of an empty result, and a test can expect the failure itself.
    if (!runner.compile(source))
      return "compile error: " + runner.messages;
    return runner.run();
  }

  CScriptRunner runner;
};
} // namespace

TEST_F(Statements, ControlFlowRuns)
{
  // Each printi adds one line, so the expected text shows both values and order. With continue at
  // 2 and break at 4 the loop prints 0, 1 and 3. A switch on 2 enters at case 2 and runs on
  // through case 3 until its break. Scripts that count calls check that an expression runs once:
  // next() inside an array list leaves n at 1, and i += inc() over three turns leaves c at 3.
  const std::pair<const char*, const char*> cases[] = {
    {"x = 3; if (x > 2) printi(1); else printi(2);", "1\n"},
    {"x = 1; if (x > 2) printi(1); else printi(2); printi(3);", "2\n3\n"},
    {"i = 0; while (i < 3) { printi(i); i++; }", "0\n1\n2\n"},
    {"i = 0; while (i < 3) i++; printi(i);", "3\n"},
    {"i = 0; for (i = 0; i < 3; i++) printi(i);", "0\n1\n2\n"},
    {"i = 0; do { printi(i); i++; } while (i < 2);", "0\n1\n"},
    {"i = 0; for (i = 0; i < 10; i++) { if (i == 2) continue; if (i == 4) break; printi(i); }", "0\n1\n3\n"},
    {"x = 2; switch (x) { case 1: printi(1); case 2: printi(2); case 3: printi(3); break; default: printi(9); }",
     "2\n3\n"},
    {"x = 7; switch (x) { case 1: printi(1); break; default: printi(9); }", "9\n"},
    {"x = 5; switch (x) { case 1: case 2: case 3: printi(1); } printi(0);", "0\n"},
    {"x = -3; switch (x) { case -9: printi(9); case -3: printi(3); break; case 4: printi(4); } printi(0);",
     "3\n0\n"},
    {"auto f(n) { if (n < 2) return n; return f(n - 1) + f(n - 2); } printi(f(10));", "55\n"},
    {"g = 1; void bump() { g = g + 1; } bump(); bump(); printi(g);", "3\n"},
    {"auto add(a, b = 10) { return a + b; } printi(add(1)); printi(add(1, 2));", "11\n3\n"},
    {"enum E { A, B = 5, C, }; printi(A); printi(B); printi(C);", "0\n5\n6\n"},
    {"struct { a = 1; b = 2.5; } s; s.a = 4; printi(s.a); printd(s.b);", "4\n2.500000\n"},
    {"const k = 3; printi(k * 2);", "6\n"},
    // Both branches return: the rest of the block is not compiled, and nothing is missing a return.
    {"auto f(a) { if (a) return 1; else return 2; zz = nowhere; } printi(f(0));", "2\n"},
    {"extern v, v; printi(1);", "1\n"},
    {"x = 0; while (x < 5) x++; do x--; while (x > 2); printi(x);", "2\n"},
    {"{ a = {1, 2, 3}; printi(a[0] + a[1] + a[2]); }", "6\n"},
    {"a = {{1, 2}, {3, 4}}; printi(a[1][0]);", "3\n"},
    {"a = array<TINT>[10]; i = 0; s = 0; for (i = 0; i < 10; i++) a[i] = i; for (i = 0; i < 10; i++) s = s + a[i];"
     " printi(s);",
     "45\n"},
    {"void f() { a = array<TINT>[2][3]; a[1][2] = 7; printi(a[1][2] + a[0][0]); } f();", "7\n"},
    {"n = 0; auto next() { n = n + 1; return n; } a = {next(), 2}; printi(n); printi(a[0]);", "1\n1\n"},
    {"auto f(x) { s = 0; i = 0; for (i = 0; i < x; i = i + 1) s += i; return s; } printi(f(5));", "10\n"},
    {"c = 0; auto inc() { c++; return 1; } i = 0; for (i = 0; i < 3; i += inc()) { } printi(c);", "3\n"},
    {"c = 0; auto inc() { c++; return c; } x = 2; switch (x) { case 2: inc(); inc(); } printi(c);", "2\n"},
  };
  for (const auto& [source, expected] : cases)
    EXPECT_EQ(run(source), expected) << source;
}

TEST_F(Statements, Messages)
{
  // Each script must fail with exactly this text, so an additional message would fail the case as
  // well. Some refusals differ from C: continue inside a switch is illegal even within a loop, and
  // so is a case label in a nested block. Assigning to an unknown name declares it at the top
  // level, but not as the unbraced body of an if, which gives "identifier not found". Assigning a
  // list to a name that already exists outside the block is a redefinition, not a new inner
  // variable.
  const std::pair<const char*, const char*> cases[] = {
    {"auto f(a) { if (a) return 1; }", "main.c (1): 'f': not all control paths return a value\n"},
    {"break;", "main.c (1): illegal break\n"},
    {"else x = 1;", "main.c (1): else without if\n"},
    {"x = 1; switch (x) { case 1: case 1: x = 2; }", "main.c (1): case value '1' already used\n"},
    {"x = 1; while (x) { switch (x) { case 1: continue; } }", "main.c (1): illegal continue\n"},
    {"x = 1; switch (x) { case 1: { case 2: x = 3; } }", "main.c (1): illegal case\n"},
    {"x = 1; switch (x) { default: default: x = 3; }", "main.c (1): more than one default\n"},
    {"x = 1; switch (x) { case 1.5: x = 3; }", "main.c (1): expression is not integral\n"},
    {"return;", "main.c (1): unexpected 'return'\n"},
    {"void f() { return 1; }", "main.c (1): 'void' function returning a value\n"},
    {"auto f() { return; }", "main.c (1): function must return a value\n"},
    {"void f(a, a) { }", "main.c (1): duplicate argument 'a'\n"},
    {"void f() { }\nvoid f() { }", "main.c (2): redefinition of 'f'\n"},
    {"void f(a) { }\nvoid f(b);", "main.c (2): redefinition of 'f'\n"},
    {"void f(a, b = 1, c) { }", "main.c (1): 'f': missing default parameter for argument 3\n"},
    {"enum E { A = 1.5 };", "main.c (1): expression is not integral\n"},
    {"enum E { A }; enum E { B };", "main.c (1): redefinition of 'E'\n"},
    {"void voidf() { } x = voidf();", "main.c (1): '=': illegal operator usage: righthand 'void'; lefthand 'value'\n"},
    {"auto f(a, b, c) { return a; } f(1, 2);", "main.c (1): 'f': function does not take 2 arguments\n"},
    {"auto f(); f();", "main.c (1): undefined identifier 'f'\n"},
    {"void v() { } x = 0; if (v()) x = 1;", "main.c (1): conditional expression of type 'void' is illegal\n"},
    {"void f() { extern v; }", "main.c (1): nested extern identifiers are not alloweded 'v'\n"},
    {"void f() { void g() { } }", "main.c (1): nested functions are not alloweded\n"},
    {"x = 1; if (x) y = 2;", "main.c (1): identifier not found 'y'\n"},
    {"x = 1; if (x) a = {1};", "main.c (1): can not create an array 'a'\n"},
    // Without an accepted dimension the statement cannot create the array either.
    {"a = array<TINT>[0];", "main.c (1): invalid array subscript\nmain.c (1): can not create an array 'a'\n"},
    {"a = array<TINT>[1.5];", "main.c (1): expression is not integral\nmain.c (1): can not create an array 'a'\n"},
    {"n = 2; a = array<TINT>[n];", "main.c (1): const value is expected\nmain.c (1): can not create an array 'a'\n"},
    {"a = array<TINT>[1][1][1][1][1][1][1][1][1];", "main.c (1): can not create an array 'a'\n"},
    {"x = 1; { x = {1, 2}; }", "main.c (1): redefinition of 'x'\n"},
  };
  for (const auto& [source, expected] : cases)
  {
    EXPECT_FALSE(runner.compile(source)) << source;
    EXPECT_EQ(runner.messages, expected) << source;
  }
  // A parameter list of more than 31 names does not fit the frame's operand byte.
  std::string parameters = "p0";
  // p0 and the 31 names added here make 32 parameters, one more than fits.
  for (int i = 1; i < 32; ++i)
    parameters += ", p" + std::to_string(i);
  EXPECT_FALSE(runner.compile("void wide(" + parameters + ") { }"));
  EXPECT_EQ(runner.messages, "main.c (1): syntax error 'wide'\n");
  // Declared with a default and then defined, the definition misses the default of its first
  // parameter: kept as it is.
  EXPECT_FALSE(runner.compile("void f(a, b = 1);\nvoid f(a, b = 1) { }"));
  EXPECT_EQ(runner.messages, "main.c (2): 'f': missing default parameter for argument 1\n");
}

// The code before the tidy step: a syntax error at the end keeps the constant references.
TEST_F(Statements, Shapes)
{
  // Turns a script into one line per instruction. The closing brace added to the source makes the
  // compilation fail on purpose, so its result is ignored and only the module's code is read.
  auto listing = [this](const std::string& source) {
    runner.compile(source + "\n}");
    std::string text;
    for (const SExpInstruction& instruction : runner.module.code())
    {
      const std::int32_t op = instruction.opcode();
      text += g_expOpcodeNames[op];
      // The argument of REFERENCE is the address of a reference object, so this works only while
      // those objects exist; the name is printed because addresses change from run to run.
      if (op == ExpOp::REFERENCE)
        text += " " + reinterpret_cast<CExpReference*>(std::uintptr_t(instruction.arg))->name().text;
      else if (op == ExpOp::DATA)
      {
        char word[32];
        // Sixteen hexadecimal digits show how constants are packed. In 0000000200000001 the lower
        // half is the first int, 1, and the upper half the second, 2. Doubles fill a word each:
        // 0x10 beside 1.5 becomes 16.0, printed as 4030000000000000. The buffer holds the blank,
        // the digits and the ending null with room to spare.
        std::snprintf(word, sizeof(word), " %016llx", static_cast<unsigned long long>(instruction.arg));
        text += word;
      }
      else if (instruction.arg != 0)
        text += " " + std::to_string(std::int64_t(instruction.arg));
      // An argument of zero is left out, so a lone LDI_I loads 0 and a lone LD_INST has argument
      // 0.
      text += "\n";
    }
    return text;
  };
  // Jump distances sit above the lower 16 bits and count from the next instruction. JUMP 786432 is
  // 12 times 65536 and passes the twelve instructions of f. In the last case BRZ_ER 327680 goes 5
  // ahead, past the loop, and JUMP 4294508544 is -7 in 32 bits, back to the LD_INST that reads x.
  // A break first undoes the blocks it leaves, hence SP_RESTORE 2 before its jump. COPY_DATA
  // counts bytes: three ints give 12, three doubles 24. Dimensions are loaded last first, so
  // [2][3] loads 3 and then 2.
  const std::pair<const char*, const char*> cases[] = {
    {"void f() { a = {1, 2.5f, 3.0}; }",
     "JUMP 786432\nSP_STORE_LEVEL\nREFERENCE 3.0\nREFERENCE a\nLDI_I 3\nCREATE_ARRAY 1\nLDS 1\nCOPY_DATA 24\n"
     "DATA 3ff0000000000000\nDATA 4004000000000000\nDATA 4008000000000000\nSP_RESTORE\nRET\n"},
    {"const a = array<TINT>[2][3];", "REFERENCE TINT\nREFERENCE a\nLDI_I 3\nLDI_I 2\nCREATE_ARRAY 258\n"},
    {"a = {{1, 2}, {3}};", "REFERENCE 1\nREFERENCE a\nLDI_I 2\nLDI_I 2\nCREATE_ARRAY 2\nLD_INST\n"
                           "COPY_DATA 12\nDATA 0000000200000001\nDATA 0000000000000003\n"},
    {"a = {1, {2, 3}};", "REFERENCE 1\nREFERENCE a\nLDI_I 2\nLDI_I 2\nCREATE_ARRAY 2\nLD_INST\n"
                         "COPY_DATA 16\nDATA 0000000000000001\nDATA 0000000300000002\n"},
    {"a = {0x10, 1.5};", "REFERENCE 1.5\nREFERENCE a\nLDI_I 2\nCREATE_ARRAY 1\nLD_INST\nCOPY_DATA 16\n"
                         "DATA 4030000000000000\nDATA 3ff8000000000000\n"},
    {"x = 1; a = {x, 2};", "REFERENCE 1\nREFERENCE x\nASSIGN 2\nLD_INST\nREFERENCE a\nLDI_I 2\nCREATE_ARRAY 1\n"
                           "LD_INST\nLD_INST 1\nLDI_I\nARRAYRESOLVE 1\nASSIGN 514\n"
                           "REFERENCE 2\nLD_INST 1\nLDI_I 1\nARRAYRESOLVE 1\nASSIGN 514\n"},
    {"struct { a = 1; b = 2; } s;",
     "SP_STORE\nREFERENCE 1\nREFERENCE a\nASSIGN 2\nREFERENCE 2\nREFERENCE b\nASSIGN 2\nREFERENCE \"s\"\n"
     "STRUCT_BEGIN 2\nREFERENCE \"b\"\nSTRUCT_MEM 1\nREFERENCE \"a\"\nSTRUCT_MEM 2\nSTRUCT_END\n"
     "LDS 1\nLD_INST\nREFERENCE b\nMEMBER_ACCESS 1\nCOPY 2\nLDS 2\nLD_INST\nREFERENCE a\nMEMBER_ACCESS 1\nCOPY 2\n"
     "SP_RESTORE\n"},
    {"x = 1; while (x) { { break; } }", "REFERENCE 1\nREFERENCE x\nASSIGN 2\nLD_INST\nBRZ_ER 458752\nSP_STORE\n"
                                        "SP_STORE\nSP_RESTORE 2\nJUMP 196608\nSP_RESTORE\nSP_RESTORE\nJUMP 4294377472\n"},
    // An unbraced loop body is a block of its own, so its temporaries go every turn.
    {"x = 1; while (x) x--;", "REFERENCE 1\nREFERENCE x\nASSIGN 2\nLD_INST\nBRZ_ER 327680\nSP_STORE\nLD_INST\n"
                              "PRE_DEC 1\nSP_RESTORE\nJUMP 4294508544\n"},
  };
  for (const auto& [source, expected] : cases)
    EXPECT_EQ(listing(source), expected) << source;
}

// COPY_DATA's count reads back as a signed 16-bit number: more constant data than 32767 bytes
// is initialised element by element.
TEST_F(Statements, LargeConstantListsGoElementByElement)
{
  // Builds a list of count doubles, 0.5, 1.5, 2.5 and so on, and a loop that adds them up. The sum
  // is count * count / 2, so a lost or misplaced element changes the printed number.
  auto source = [](int count) {
    std::string list = "0.5";
    for (int i = 1; i < count; ++i)
      list += ", " + std::to_string(i) + ".5";
    return "a = {" + list + "}; s = 0.0; i = 0; for (i = 0; i < " + std::to_string(count) +
           "; i++) s += a[i]; printd(s);";
  };
  // Counts an opcode in the code of the latest compilation, so the script must be run first.
  auto countOf = [this](std::int32_t opcode) {
    int found = 0;
    for (const SExpInstruction& instruction : runner.module.code())
      found += instruction.opcode() == opcode ? 1 : 0;
    return found;
  };
  // 4095 doubles take 32760 bytes, which still fits the signed count; their sum is 16769025 / 2 =
  // 8384512.5.
  EXPECT_EQ(run(source(4095)), "8384512.500000\n");
  EXPECT_EQ(countOf(ExpOp::COPY_DATA), 1);
  // 4100 doubles take 32800 bytes, over the limit. The sum is still right, but the code below must
  // hold neither a COPY_DATA nor any DATA words.
  EXPECT_EQ(run(source(4100)), "8405000.000000\n");
  EXPECT_EQ(countOf(ExpOp::COPY_DATA), 0);
  EXPECT_EQ(countOf(ExpOp::DATA), 0);
}

TEST_F(Statements, LinkRemovesFunctionsNothingReaches)
{
  // Lists the functions left in the module, each followed by a blank. They are sorted so that the
  // result does not depend on the order in which the module keeps them.
  auto functions = [this] {
    std::string names;
    std::vector<std::string> sorted;
    for (const auto& entry : runner.module.functions)
      sorted.push_back(entry.first);
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& name : sorted)
      names += name + " ";
    return names;
  };
  // c is never called: its jump and body go, and everything after it moves down.
  EXPECT_EQ(run("auto b() { return 2; } auto c() { return 3; } auto a() { return b() + 1; } printi(a());"), "3\n");
  EXPECT_EQ(functions(), "a b ");
  // c stood before a in the code, so removing it must also move the stored entry of a. The entry
  // is checked by the instruction it points to, the SP_STORE_LEVEL that starts a function body.
  const std::int32_t entryOfA = runner.module.functions.at("a").entry;
  EXPECT_EQ(runner.module.code()[std::size_t(entryOfA)].opcode(), ExpOp::SP_STORE_LEVEL);
  // Nothing unreached: a pair that only calls each other stays.
  EXPECT_EQ(run("auto p(n) { return n > 0 ? q(n - 1) : 0; } auto q(n) { return p(n); } printi(1);"), "compile error: "
            "main.c (1): identifier not found 'q'\n");
  // The forward declaration makes q known inside p. Without it the script above fails to compile.
  EXPECT_EQ(run("auto q(n); auto p(n) { return n > 0 ? q(n - 1) : 0; } auto q(n) { return p(n); } printi(1);"),
            "1\n");
  EXPECT_EQ(functions(), "p q ");
  // The unused u() is the only difference from the script before, and it is enough to make the
  // step run; p and q are then not reached from the top-level code and go with it.
  EXPECT_EQ(run("auto q(n); auto p(n) { return n > 0 ? q(n - 1) : 0; } auto q(n) { return p(n); } void u() { }"
                " printi(1);"),
            "1\n");
  EXPECT_EQ(functions(), "");
  // Exported functions, functions taken as values and called externs stay; an uncalled extern goes.
  EXPECT_EQ(run("extern void e(); extern void f(); export void x() { } auto v() { return 1; } void g() { f(); }"
                " w = &v; void u() { } printi(2);"),
            "2\n");
  EXPECT_EQ(functions(), "f v x ");
  // Once the step runs, a function called only from its own body goes too.
  EXPECT_EQ(run("auto self(n) { return n > 0 ? self(n - 1) : 0; } void u() { } printi(4);"), "4\n");
  EXPECT_EQ(functions(), "");
}
