// The machine runs a threaded form of each module, with groups of instructions fused into one
// record. Compiled programs must give the same outputs, messages, positions and stacks through it
// as through the execution table one instruction at a time.
#include "ScriptRunner.h"
#include "script/runtime/ExpHandlers.h"
#include "script/runtime/InstructionBudget.h"
#include "script/runtime/ThreadedCode.h"
#include "tests/script/support/TablePath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// What a run leaves; local-area addresses as offsets so that two machines compare, other
// addresses left out.
struct SOutcome
{
  bool ok = false;
  std::string output;
  std::vector<std::string> messages;
  std::int32_t ip = 0;
  std::int32_t pos = 0;
  std::int32_t argTop = 0;
  std::int32_t localTop = 0;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> operands;

  bool operator==(const SOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SOutcome& o)
{
  out << "ok " << o.ok << " ip " << o.ip << " pos " << o.pos << " argTop " << o.argTop << " localTop " << o.localTop
      << " operands " << o.operands.size() << "\n"
      << o.output;
  for (const std::string& message : o.messages)
    out << "message: " << message << "\n";
  return out;
}

SOutcome runOnce(CScriptRunner& runner)
{
  CScriptRunner::output().clear();
  CExeInst instance(&runner.module);
  CExpVM vm;
  SOutcome outcome;
  outcome.ok = vm.evaluate(&runner.module, &instance, nullptr);
  outcome.output = CScriptRunner::output();
  outcome.messages = vm.messages();
  const SVMContext& ctx = *vm.context();
  outcome.ip = ctx.m_IP;
  outcome.pos = ctx.m_Pos;
  outcome.argTop = ctx.m_ArgTop;
  outcome.localTop = ctx.m_LocalTop;
  const auto local = std::uint64_t(reinterpret_cast<std::uintptr_t>(ctx.m_Local));
  for (std::int32_t i = 0; i < ctx.m_OperandCount; ++i)
  {
    std::uint64_t value = ctx.m_Operands[i].value;
    if (value >= local && value < local + SVMContext::LOCAL_BYTES)
      value -= local;
    else if (cellValueKind(ctx.m_Operands[i]) >= CK_REF)
      value = 0; // an instance's storage lies elsewhere in every run
    outcome.operands.emplace_back(value, ctx.m_Operands[i].kind);
  }
  return outcome;
}

std::string threadedReadText(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class ThreadedCode : public testing::Test
{
protected:
  ~ThreadedCode() override { std::remove("script_runner.log"); }

  // Runs the compiled program through the threaded form, then through the table, then once more
  // through the threaded form, which must have been rebuilt.
  void expectSameBothWays(const std::string& source, const std::string& what)
  {
    CScriptRunner runner;
    const std::string folder = KALVEX_SCRIPT_PROGRAMS;
    runner.compiler.sources.files["differential.h"] = threadedReadText(folder + "/differential.h");
    ASSERT_TRUE(runner.compile(source)) << what << "\n" << runner.messages;
    const SOutcome threaded = runOnce(runner);
    SOutcome table;
    CTablePath::forwarded() = 0;
    {
      const CTablePath path(g_expInlinedEntries, std::size_t(g_expInlinedEntryCount));
      table = runOnce(runner);
    }
    EXPECT_GT(CTablePath::forwarded(), 0) << what;
    EXPECT_EQ(threaded, table) << what;
    EXPECT_EQ(runOnce(runner), threaded) << what;
  }
};
} // namespace

TEST_F(ThreadedCode, ProgramsRunAlikeThroughTheTable)
{
  const std::string folder = KALVEX_SCRIPT_PROGRAMS;
  for (const char* name : {"arithmetic.c", "control.c", "functions.c", "arrays.c", "builtins.c"})
    expectSameBothWays(threadedReadText(folder + "/" + name), name);
}

// Runtime errors inside fused groups: the group's first instruction runs alone and the table's
// handler reports at its own position.
TEST_F(ThreadedCode, ErrorsAndPositionsAlikeThroughTheTable)
{
  const char* const sources[] = {
    "auto f(d) { s = 0; i = 0; for (i = 0; i < 5; i++)\n s = s + 10 / (d - i); return s; }\nprinti(f(3));",
    "auto f(d) { s = 0; i = 0; for (i = 0; i < 5; i++)\n s = s + i % d; return s; }\nprinti(f(0));",
    "a = array<TINT>[4]; i = 0;\nfor (i = 0; i < 6; i++)\n  a[i] = i;\nprinti(a[3]);",
    "i = 0; s = 0;\nfor (i = 0; i < 4; i++)\n s = s + i;\nprinti(s); printi(i);",
    "auto g(n) { return n + 1; }\nauto f(n) { if (n < 2) return n; return f(n - 1) + g(n - 2); }\nprinti(f(12));",
    "x = 1.5; i = 0;\nfor (i = 0; i < 3; i++)\n x = x + i;\nprintd(x);",
    // x = x + (y OP k): a fault of either operator, and an accumulator that is not an int.
    "auto f(d) { s = 0; i = 0; for (i = 0; i < 9; i++)\n s = s + i % 7; s = s + (i < d); return s; }\nprinti(f(20));",
    "auto f(d) { s = d; i = 0; for (i = 0; i < 5; i++)\n s = s + i / 0; return s; }\nprinti(f(1));",
    "s = 2147483647; i = 3;\ns = s + i * 1;\nprinti(s);",
    "x = 1.5; i = 0;\nfor (i = 0; i < 3; i++)\n x = x + i * 2;\nprintd(x);",
    "auto f(n) { a = array<TINT>[4]; i = 0; s = 0; for (i = 0; i < 4; i++) a[i] = i + 5;\n"
    "  for (i = 0; i < n; i++)\n s = s + a[i]; return s; }\nprinti(f(4));\nprinti(f(6));",
    "auto f(a, b) { c = a; d = b; if (c == d) return 1; return c < d; }\nprinti(f(2, 2)); printi(f(1, 3));",
    // Elements of a local array and of an array passed as a pointer, in and out of bounds.
    "auto g(p, n) { s = 0; i = 0; for (i = 0; i < n; i++)\n s = s + p[i]; return s; }\n"
    "auto f(n) { a = array<TINT>[4]; i = 0; v = 0; for (i = 0; i < n; i++) { v = i * 3;\n a[i] = v; }\n"
    "  return g(a, 4); }\nprinti(f(4));\nprinti(f(6));",
    // Deeper than the frame save records: the call into the frame store ends as the table ends it.
    "auto d(n) { if (n == 0) return 0; return 1 + d(n - 1); }\nprinti(d(100));\nprinti(d(300));",
    // A loop turn that tests its own counter: each comparison, a bound that is a constant, an int
    // local or a double, and an element out of bounds on the last turn.
    "auto f(n) { a = array<TINT>[8]; i = 0; for (i = 0; i <= n; i++)\n a[i] = i; return a[n]; }\n"
    "printi(f(7));\nprinti(f(8));",
    "auto f(p, n) { s = 0; i = 0; for (i = 0; i != n; i++)\n s = s + p[i]; return s; }\n"
    "auto g() { a = array<TINT>[4]; i = 0; for (i = 3; i >= 0; i--) a[i] = i * 5; return f(a, 4) + f(a, 5); }\n"
    "printi(g());",
    "auto f(n) { s = 0; i = 0; for (i = 0; i < n; i++)\n s = s + i % 3; return s; }\nprinti(f(5));\nprinti(f(4.5));",
    "auto f(n) { s = 0; i = 0; for (i = n; i > 2; i++)\n s = s + i * 2; for (i = 0; i == 0; i++)\n s = s + i;\n"
    "  for (i = 0; i < 6; i++)\n s = s + i; return s; }\nprinti(f(1));",
  };
  for (const char* source : sources)
    expectSameBothWays(source, source);
}

// A spent budget ends the run at the backward jump of the fused increment, as it would there.
TEST_F(ThreadedCode, BudgetEndsAlikeThroughTheTable)
{
  const std::int64_t saved = g_expInstructionBudget;
  g_expInstructionBudget = 40;
  expectSameBothWays("i = 0; s = 0;\nfor (i = 0; i < 100; i++)\n  s = s + i;\nprinti(s);", "budget");
  expectSameBothWays("auto f(n) { if (n < 2) return n; return f(n - 1) + f(n - 2); }\nprinti(f(15));", "budget");
  expectSameBothWays("auto f() { s = 0; i = 0; for (i = 0; i < 100; i++)\n s = s + i % 7; return s; }\nprinti(f());",
                     "budget");
  expectSameBothWays("auto f(n) { a = array<TINT>[100]; i = 0; for (i = 0; i < n; i++)\n a[i] = i; return a[5]; }\n"
                     "printi(f(100));",
                     "budget");
  g_expInstructionBudget = saved;
}

// A table entry replaced after the first run is called from then on, and the built-in one runs
// inline again once it is back; a changed instruction is honoured as well.
TEST_F(ThreadedCode, ChangesAfterTheFirstRunAreHonoured)
{
  CScriptRunner runner;
  ASSERT_TRUE(runner.compile("s = 0; i = 0; for (i = 0; i < 10; i++) s = s + i * 2; printi(s);"));
  EXPECT_EQ(runOnce(runner).output, "90\n");

  static constexpr SInlinedEntry multiply[] = {{ExpOp::MUL, CK_INT}};
  CTablePath::forwarded() = 0;
  {
    const CTablePath path(multiply, 1);
    EXPECT_EQ(runOnce(runner).output, "90\n");
  }
  EXPECT_EQ(CTablePath::forwarded(), 10);
  CTablePath::forwarded() = 0;
  EXPECT_EQ(runOnce(runner).output, "90\n");
  EXPECT_EQ(CTablePath::forwarded(), 0);

  for (SExpInstruction& instruction : runner.module.editCode())
  {
    if (instruction.opcode() == ExpOp::LDI_I && instruction.arg == 2)
      instruction.arg = 3;
  }
  EXPECT_EQ(runOnce(runner).output, "135\n");
}

// A switch looks its case up only while its tests' entries are the built-in ones: a replaced
// entry is called wherever the tests reach it (the default's drop here), and the look-up is back
// once the entry is.
TEST_F(ThreadedCode, ReplacedSwitchTestsAreCalled)
{
  CScriptRunner runner;
  ASSERT_TRUE(runner.compile("n = 0; i = 0; for (i = 0; i < 10; i++) switch (i % 4) { case 0: n = n + 1; break;\n"
                             "case 1: n = n + 10; break; case 2: n = n + 100; } printi(n);"));
  EXPECT_EQ(runOnce(runner).output, "233\n");
  static constexpr SInlinedEntry drop[] = {{ExpOp::REDUCE_EP, 0}};
  CTablePath::forwarded() = 0;
  {
    const CTablePath path(drop, 1);
    EXPECT_EQ(runOnce(runner).output, "233\n");
  }
  EXPECT_EQ(CTablePath::forwarded(), 2);
  CTablePath::forwarded() = 0;
  EXPECT_EQ(runOnce(runner).output, "233\n");
  EXPECT_EQ(CTablePath::forwarded(), 0);
}

// A replaced double column is called wherever a statement computes with a double, before and
// after the first run; ints beside it stay inline.
TEST_F(ThreadedCode, ReplacedDoubleColumnsAreCalledFromStatements)
{
  struct SCase
  {
    SInlinedEntry entry;
    const char* source;
    const char* output;
    int calls;
  };
  const SCase cases[] = {
    {{ExpOp::ADD, CK_DOUBLE},
     "d = 0.5; n = 0; i = 0; for (i = 0; i < 10; i++) { d = d + n; n = n + 1; } printd(d); printi(n);",
     "45.500000\n10\n",
     10},
    {{ExpOp::ADD, CK_DOUBLE}, "d = 0.5; i = 0; for (i = 0; i < 4; i++) d += 2; printd(d);", "8.500000\n", 4},
    {{ExpOp::SUB, CK_DOUBLE}, "d = 1.0; n = 3; i = 0; while (i < 3) { n = 1 - d; i = i + 1; } printi(n);", "0\n", 3},
    {{ExpOp::MUL, CK_DOUBLE},
     "auto f() { d = 1.5; s = 0.0; i = 0; for (i = 0; i < 5; i++) s = d * i; return s; }\nprintd(f());",
     "6.000000\n",
     5},
  };
  for (const SCase& test : cases)
  {
    CScriptRunner runner;
    ASSERT_TRUE(runner.compile(test.source)) << test.source << "\n" << runner.messages;
    EXPECT_EQ(runOnce(runner).output, test.output) << test.source;
    CTablePath::forwarded() = 0;
    {
      const CTablePath path(&test.entry, 1);
      EXPECT_EQ(runOnce(runner).output, test.output) << test.source;
    }
    EXPECT_EQ(CTablePath::forwarded(), test.calls) << test.source;
    CTablePath::forwarded() = 0;
    EXPECT_EQ(runOnce(runner).output, test.output) << test.source;
    EXPECT_EQ(CTablePath::forwarded(), 0) << test.source;
  }
}

// A change inside a function that a host call or a call from the script enters after the first
// run is honoured there too.
TEST_F(ThreadedCode, ChangesInsideFunctionsAreHonouredWhenEntered)
{
  CScriptRunner runner;
  ASSERT_TRUE(runner.compile("auto twice(n) { return n * 2; }\nexport auto g(a) { return twice(a) + 1; }\n"
                             "printi(twice(5));"));
  CExeInst instance(&runner.module);
  CExpVM vm;
  const std::int32_t entry = runner.module.findFunction("g", 1);
  ASSERT_GE(entry, 0);
  const SExpCell argument{4, CK_INT, nullptr};
  auto callG = [&]() {
    SExpCell result;
    EXPECT_TRUE(vm.call(&instance, entry, &result, &argument, 1));
    return std::int32_t(result.value);
  };
  EXPECT_EQ(runOnce(runner).output, "10\n");
  EXPECT_EQ(callG(), 9);

  // An entry that only the called function runs inline.
  static constexpr SInlinedEntry multiply[] = {{ExpOp::MUL, CK_INT}};
  CTablePath::forwarded() = 0;
  {
    const CTablePath path(multiply, 1);
    EXPECT_EQ(callG(), 9);
    EXPECT_EQ(runOnce(runner).output, "10\n");
  }
  EXPECT_EQ(CTablePath::forwarded(), 2);
  CTablePath::forwarded() = 0;
  EXPECT_EQ(callG(), 9);
  EXPECT_EQ(CTablePath::forwarded(), 0);

  // Constants changed in the callee, then in the function the host calls.
  auto setConstant = [&](std::int64_t from, std::int64_t to) {
    for (SExpInstruction& instruction : runner.module.editCode())
    {
      if (instruction.opcode() == ExpOp::LDI_I && std::int64_t(instruction.arg) == from)
        instruction.arg = std::uint64_t(to);
    }
  };
  setConstant(2, 3);
  EXPECT_EQ(callG(), 13);
  EXPECT_EQ(runOnce(runner).output, "15\n");
  setConstant(1, 7);
  EXPECT_EQ(callG(), 19);
}

namespace
{
// A native that changes every "2" constant of the running module into "3", and moves the code
// to new storage as a growing edit would.
bool patchTwos(SExpCell*, std::int32_t, SExpCell* result, SVMContext* context)
{
  std::vector<SExpInstruction>& code = context->m_Module->editCode();
  code.reserve(code.capacity() * 2 + 1);
  for (SExpInstruction& instruction : code)
  {
    if (instruction.opcode() == ExpOp::LDI_I && instruction.arg == 2)
      instruction.arg = 3;
  }
  setCellInt(*result, 0);
  return true;
}
} // namespace

// Code changed by a native in the middle of a run is honoured from the native's return on, in
// the same function and in a function called afterwards, as the table path honours it.
TEST_F(ThreadedCode, ChangesDuringARunAreHonouredAfterTheChange)
{
  const char* const source = "auto twice(n) { return n * 2; }\n"
                             "s = 0; i = 0; for (i = 0; i < 3; i++) s = s + i * 2;\n"
                             "patch();\n"
                             "t = 0; for (i = 0; i < 3; i++) t = t + i * 2;\n"
                             "printi(s); printi(t); printi(twice(5));";
  for (const bool table : {false, true})
  {
    CScriptRunner runner;
    runner.compiler.registry()->registerFunction("patch", patchTwos, "");
    ASSERT_TRUE(runner.compile(source)) << runner.messages;
    SOutcome outcome;
    if (table)
    {
      const CTablePath path(g_expInlinedEntries, std::size_t(g_expInlinedEntryCount));
      outcome = runOnce(runner);
    }
    else
    {
      outcome = runOnce(runner);
    }
    EXPECT_TRUE(outcome.ok) << outcome;
    EXPECT_EQ(outcome.output, "6\n9\n15\n") << (table ? "table" : "threaded");
  }
}

// A host call copies its arguments into the parameters' locals as the table does, whatever their
// kinds: an argument that is not an int leaves the copies from it on to the plain path.
TEST_F(ThreadedCode, HostCallsCopyParametersAsTheTableDoes)
{
  CScriptRunner runner;
  ASSERT_TRUE(runner.compile("export auto f(a, b, c) { printd(a + b * 10 + c * 100); return c + a; }\n"));
  const std::int32_t entry = runner.module.findFunction("f", 3);
  ASSERT_GE(entry, 0);
  auto intArg = [](std::int64_t v) { return SExpCell{std::uint64_t(v), CK_INT, nullptr}; };
  auto realArg = [](double v) {
    SExpCell cell;
    setCellDouble(cell, v);
    return cell;
  };
  struct SCase
  {
    SExpCell args[3];
    const char* output;
  };
  const SCase cases[] = {
    {{intArg(1), intArg(2), intArg(3)}, "321.000000\n"},
    {{realArg(0.5), intArg(2), intArg(3)}, "320.500000\n"},
    {{intArg(1), realArg(2.5), intArg(3)}, "326.000000\n"},
    {{intArg(1), intArg(2), realArg(3.25)}, "346.000000\n"},
  };
  for (const SCase& test : cases)
  {
    auto callOnce = [&]() {
      CScriptRunner::output().clear();
      CExeInst instance(&runner.module);
      CExpVM vm;
      SExpCell result;
      const bool ok = vm.call(&instance, entry, &result, test.args, 3);
      return std::make_tuple(ok, CScriptRunner::output(), vm.messages(), vm.context()->m_ArgTop,
                             vm.context()->m_LocalTop, cellValueKind(result), result.value);
    };
    const auto threaded = callOnce();
    decltype(callOnce()) table;
    {
      const CTablePath path(g_expInlinedEntries, std::size_t(g_expInlinedEntryCount));
      table = callOnce();
    }
    EXPECT_TRUE(std::get<0>(threaded)) << test.output;
    EXPECT_EQ(std::get<1>(threaded), test.output);
    EXPECT_EQ(threaded, table) << test.output;
  }
}

// Once the threaded form is built, a host call with scalar arguments (int, double, float, bool or
// char, short, signed or not; or none) makes the entry's frame and the parameters' locals itself, as
// a script's call and declarations of such values do; the frame, the locals' bytes and everything
// the run leaves are the table's. An argument of another kind after scalars stops that entry
// half-way: the plain entry then makes the frame again.
TEST_F(ThreadedCode, HostCallsWithScalarArgumentsMakeTheFrameAsTheTableDoes)
{
  CScriptRunner runner;
  ASSERT_TRUE(runner.compile("auto twice(n) { return n * 2; }\n"
                             "export auto f(a, b, c) { s = a + b; t = twice(c); printi(s * 100 + t); return s - t; }\n"
                             "export auto g() { u = 5; v = 0.25; w = u * v; printi(twice(w * 8)); return u; }\n"
                             "export auto k(a, b, c) { n = 0; if (a) n = n + 1; if (b) n = n + 10; if (c) n = n + 100;\n"
                             "  printi(n); return n; }\n"));
  const std::int32_t withThree = runner.module.findFunction("f", 3);
  const std::int32_t flags = runner.module.findFunction("k", 3);
  ASSERT_GE(flags, 0);
  const std::int32_t withNone = runner.module.findFunction("g", 0);
  ASSERT_GE(withThree, 0);
  ASSERT_GE(withNone, 0);
  auto intArg = [](std::int64_t v) { return SExpCell{std::uint64_t(v), CK_INT, nullptr}; };
  auto realArg = [](double v) {
    SExpCell cell;
    setCellDouble(cell, v);
    return cell;
  };
  auto floatArg = [](float v) {
    SExpCell cell;
    setCellFloat(cell, v);
    return cell;
  };
  auto smallArg = [](std::uint8_t kind, std::int64_t v) { return SExpCell{std::uint64_t(v), kind, nullptr}; };
  SExpCell text;
  makeConstCharPtrCell("x", &text);
  // The run's outcome with the frame's cells (local-area addresses as offsets) and the local
  // area's first bytes.
  using SFrameOutcome = std::tuple<bool, std::string, std::vector<std::string>, std::vector<std::int32_t>,
                                   std::vector<std::tuple<std::uint64_t, std::uint8_t, const void*>>,
                                   std::vector<std::uint8_t>, std::uint8_t, std::uint64_t>;
  auto callOnce = [&](std::int32_t entry, const SExpCell* args, std::int32_t count) {
    CScriptRunner::output().clear();
    CExeInst instance(&runner.module);
    CExpVM vm;
    SExpCell result;
    const bool ok = vm.call(&instance, entry, &result, args, count);
    const SVMContext& ctx = *vm.context();
    const auto local = std::uint64_t(reinterpret_cast<std::uintptr_t>(ctx.m_Local));
    const SVMSave& save = ctx.m_Saves[1];
    std::vector<std::int32_t> tops{ctx.m_IP,       ctx.m_Pos,     ctx.m_ArgTop,      ctx.m_LocalTop,
                                   ctx.m_SaveDepth, save.argTop,  save.localTop,     save.argPtrTop,
                                   save.level,      ctx.m_OperandCount};
    std::vector<std::tuple<std::uint64_t, std::uint8_t, const void*>> cells;
    for (std::int32_t slot = SVMContext::ARG_CELLS - 12; slot < SVMContext::ARG_CELLS; ++slot)
    {
      const SExpCell& cell = ctx.m_Args[slot];
      const std::uint64_t value = cell.value >= local && cell.value < local + SVMContext::LOCAL_BYTES
                                    ? cell.value - local
                                    : cell.value;
      cells.emplace_back(value, cell.kind, cell.type);
    }
    return SFrameOutcome{ok, CScriptRunner::output(), vm.messages(), tops, cells,
                         std::vector<std::uint8_t>(ctx.m_Local, ctx.m_Local + 64), cellValueKind(result),
                         result.value};
  };
  const SExpCell warm[] = {intArg(0), intArg(0), intArg(0)};
  struct SCase
  {
    std::int32_t entry;
    std::int32_t count;
    SExpCell args[3];
    const char* output;
  };
  const SCase cases[] = {
    {withThree, 3, {intArg(1), intArg(2), intArg(3)}, "306\n"},
    {withThree, 3, {intArg(-5), intArg(7), intArg(100)}, "400\n"},
    {withThree, 3, {intArg(4), realArg(2.5), intArg(3)}, "656\n"},
    {withThree, 3, {intArg(4), intArg(6), realArg(3.25)}, "1006\n"},
    {withThree, 3, {realArg(1.5), floatArg(2.25f), realArg(-3.0)}, "369\n"},
    {withThree, 3, {floatArg(0.5f), smallArg(CK_CHAR | CK_UNSIGNED, 1), smallArg(CK_SHORT, 7)}, "164\n"},
    {withThree, 3, {smallArg(CK_INT | CK_UNSIGNED, 9), smallArg(CK_CHAR, -2), intArg(1)}, "702\n"},
    {withThree, 3, {intArg(1), realArg(2.0), text}, ""},
    // Flags tested as they are: the bytes of a bool, a char, a float or a double (-0.0 is not zero).
    {flags, 3, {smallArg(CK_CHAR | CK_UNSIGNED, 1), smallArg(CK_CHAR, 0), floatArg(0.5f)}, "101\n"},
    {flags, 3, {smallArg(CK_CHAR | CK_UNSIGNED, 0), smallArg(CK_SHORT | CK_UNSIGNED, 2), realArg(-0.0)}, "110\n"},
    {flags, 3, {realArg(0.0), floatArg(0.0f), smallArg(CK_CHAR, -1)}, "100\n"},
    {withNone, 0, {}, "20\n"},
  };
  for (const SCase& test : cases)
  {
    callOnce(withThree, warm, 3); // builds the threaded form
    EXPECT_EQ(runner.module.threadedCode().at(withThree)->parameters, 3);
    EXPECT_EQ(runner.module.threadedCode().at(withNone)->parameters, 0);
    const SFrameOutcome threaded = callOnce(test.entry, test.args, test.count);
    SFrameOutcome table;
    {
      const CTablePath path(g_expInlinedEntries, std::size_t(g_expInlinedEntryCount));
      table = callOnce(test.entry, test.args, test.count);
    }
    EXPECT_EQ(std::get<0>(threaded), *test.output != 0) << test.output;
    EXPECT_EQ(std::get<1>(threaded), test.output);
    EXPECT_EQ(threaded, table) << test.output;
  }
}

// A machine keeps the registry's tables between runs; natives registered after a run, which move
// those tables, are called from their new place by the next run on the same machine.
TEST_F(ThreadedCode, NativesRegisteredBetweenRunsAreFound)
{
  CScriptRunner runner;
  CExpVM vm;
  auto runOn = [&](const std::string& source) {
    CScriptRunner::output().clear();
    EXPECT_TRUE(runner.compile(source)) << runner.messages;
    CExeInst instance(&runner.module);
    EXPECT_TRUE(vm.evaluate(&runner.module, &instance, nullptr));
    return CScriptRunner::output();
  };
  EXPECT_EQ(runOn("printi(7);\n"), "7\n");
  CBuiltinRegistry& registry = *runner.compiler.registry();
  const ExpNativeFunction printDouble = registry.handlers()[std::size_t(registry.findFunction(makeHashedName("printd")))];
  const auto grownFrom = registry.handlers().capacity();
  for (int i = 0; std::size_t(i) <= grownFrom; ++i)
    ASSERT_GE(registry.registerFunction(("later" + std::to_string(i)).c_str(), printDouble, "d"), 0);
  ASSERT_GE(registry.registerFunction("laterPrint", printDouble, "d"), 0);
  EXPECT_EQ(runOn("printi(8);\nlaterPrint(2.5);\n"), "8\n2.500000\n");
}
