// Runtime errors of compiled scripts: each names its file and line and says what went wrong; a
// runaway loop ends on the budget whatever its length, and a script's memory is limited.
#include "ScriptRunner.h"
#include "script/runtime/AllocationLimit.h"
#include "script/runtime/InstructionBudget.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class RuntimeErrors : public testing::Test
{
protected:
  ~RuntimeErrors() override
  {
    g_expInstructionBudget = m_SavedBudget;
    g_expAllocationLimit = m_SavedLimit;
    std::remove("script_runner.log");
  }

  // The output, then every runtime message of the run.
  std::string run(const std::string& source)
  {
    CScriptRunner runner;
    if (!runner.compile(source))
      return "compile error: " + runner.messages;
    CScriptRunner::output().clear();
    CExeInst instance(&runner.module);
    CExpVM vm;
    vm.setLogPath("/dev/null");
    std::string text = vm.evaluate(&runner.module, &instance, nullptr) ? "" : "failed\n";
    text = CScriptRunner::output() + text;
    for (const std::string& message : vm.messages())
      text += message + "\n";
    return text;
  }

  std::int64_t m_SavedBudget = g_expInstructionBudget;
  std::uint64_t m_SavedLimit = g_expAllocationLimit;
};

// A loop body of n statements on file-level doubles, each a separate line after the loop's.
std::string runawayLoop(int statements)
{
  std::string source = "x = 0.5; y = 1.5;\nwhile (1) {\n";
  for (int i = 0; i < statements; ++i)
    source += i % 2 ? "  y = y + x;\n" : "  x = x * 1.0;\n";
  return source + "}\n";
}
} // namespace

TEST_F(RuntimeErrors, TextsNameTheFaultAndTheLine)
{
  const struct
  {
    const char* source;
    const char* expected;
  } cases[] = {
    {"a = 7; b = 0;\nprinti(a / b);", "failed\nmain.c (2): division by zero: int / int\n"},
    {"a = 7; b = 0;\nprinti(1);\nprinti(a % b);", "1\nfailed\nmain.c (3): division by zero: int % int\n"},
    {"auto f(d) { return 10 / d; }\nprinti(f(2));\nprinti(f(0));",
     "5\nfailed\nmain.c (1): division by zero: int / int\n"},
    {"d = 7.5;\nprinti(d % 0.5);", "failed\nmain.c (2): division by zero: double % double\n"},
    // The element operator's failure is an unsupported operator besides.
    {"a = array<TINT>[4]; i = 0;\nfor (i = 0; i < 6; i++)\n  a[i] = i;",
     "failed\nmain.c (3): index 4 is outside the array of 4 elements\nmain.c (3): unsupported operator: int [4] [ int\n"},
    {"a = array<TINT>[4];\nprinti(a[-1]);",
     "failed\nmain.c (2): index -1 is outside the array of 4 elements\nmain.c (2): unsupported operator: int [4] [ int\n"},
    {"auto f() { a = array<TINT>[2][3]; i = 3;\n  return a[1][i]; }\nprinti(f());",
     "failed\nmain.c (2): index 3 is outside the array of 3 elements\nmain.c (2): unsupported operator: int [3] [ int\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(c.source), c.expected) << c.source;
}

// The budget counts executed work: a loop of one statement and one of 200 both end with the
// budget's message at the loop's line.
TEST_F(RuntimeErrors, RunawayLoopsOfAnyLengthEndOnTheBudget)
{
  g_expInstructionBudget = 200000;
  const struct
  {
    int statements;
    const char* expected;
  } cases[] = {
    {1, "failed\nmain.c (2): instruction budget exceeded\n"},
    {200, "failed\nmain.c (2): instruction budget exceeded\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(runawayLoop(c.statements)), c.expected) << c.statements;
}

// A built-in call spends a unit of the budget per byte it formats, copies or scans (and per block
// an allocation's limit walks), so a runaway loop of calls ends as soon as one of plain statements
// would: here each turn handles 3000 bytes or more, and the budget ends the loop before the turn
// that would print. Short calls cost next to nothing.
TEST_F(RuntimeErrors, RunawayLoopsOfBuiltInCallsEndOnTheBudgetOfTheirWork)
{
  g_expInstructionBudget = 200000;
  const std::string setup = "b = array<TCHAR>[4000]; t = array<TCHAR>[4000]; sprintf(t, \"%3000d\", 1); n = 0;\n";
  const struct
  {
    const char* body;
    int turns; // more than the budget allows, for those that stop
    const char* call; // the call that stopped the run, or null
  } cases[] = {
    {"sprintf(b, \"%3000d\", 5);", 67, "sprintf(char * , const char * , int)"},
    {"memset(b, 65, 3000);", 67, "memset(char * , int, int)"},
    {"strlen(t);", 67, "strlen(char * )"},
    {"strcpy(b, t);", 34, "strcpy(char * , char * )"},
    // 633 allocations walk 200,000 blocks in all.
    {"malloc(1);", 640, "malloc(int)"},
    {"strlen(\"ab\");", 1000, nullptr},
  };
  for (const auto& c : cases)
  {
    const std::string turns = std::to_string(c.turns);
    const std::string source = setup + "while (n < " + turns + ") {\n  " + c.body +
                               "\n  n = n + 1;\n}\nif (n == " + turns + ") printi(n);\n";
    const std::string outcome = run(source);
    if (!c.call)
    {
      EXPECT_EQ(outcome, turns + "\n") << c.body;
      continue;
    }
    const std::string stopped = std::string("failed\nmain.c (3): instruction budget exceeded\n"
                                            "main.c (3): failed function call '") + c.call + "'\n";
    EXPECT_EQ(outcome.substr(0, stopped.size()), stopped) << c.body;
  }
}

// A script that asks for more than its instance may hold gets 0 and one message per line that
// asks; what it holds stays usable and the limit counts freed blocks out.
#define LIMIT_LINE(N) "main.c (" #N "): script memory limit of 1000 bytes reached: allocation refused\n"
TEST_F(RuntimeErrors, MallocBeyondTheLimitGivesZero)
{
  g_expAllocationLimit = 1000;
  const struct
  {
    const char* source;
    const char* expected;
  } cases[] = {
    {"p = malloc(-2);\nprinti(p == 0);", "1\n" LIMIT_LINE(1)},
    {"p = malloc(600); q = malloc(600);\nprinti(p != 0); printi(q == 0);", "1\n1\n" LIMIT_LINE(1)},
    {"p = malloc(600); free(p); q = malloc(600);\nprinti(q != 0);", "1\n"},
    {"p = malloc(600); q = realloc(p, 900);\nprinti(q != 0); r = realloc(q, 1200); printi(r == 0); free(q);",
     "1\n1\n" LIMIT_LINE(2)},
    {"p = malloc(1000);\nprinti(p != 0);", "1\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(c.source), c.expected) << c.source;

  CScriptRunner runner;
  ASSERT_TRUE(runner.compile("p = malloc(-2);\nq = malloc(-2);\n"));
  CExeInst instance(&runner.module);
  CExpVM vm;
  vm.setLogPath("/dev/null");
  EXPECT_TRUE(vm.evaluate(&runner.module, &instance, nullptr));
  ASSERT_EQ(vm.messages().size(), 2u);
  EXPECT_EQ(vm.messages()[0], "main.c (1): script memory limit of 1000 bytes reached: allocation refused");
  EXPECT_EQ(vm.messages()[1], "main.c (2): script memory limit of 1000 bytes reached: allocation refused");
  EXPECT_TRUE(instance.allocations().empty());
}
#undef LIMIT_LINE
