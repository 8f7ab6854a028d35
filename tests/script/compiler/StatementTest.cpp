#include "ScriptRunner.h"

#include <gtest/gtest.h>

namespace
{
class Statements : public testing::Test
{
protected:
  ~Statements() override { std::remove("script_runner.log"); }

  std::string run(const std::string& source)
  {
    if (!runner.compile(source))
      return "compile error: " + runner.messages;
    return runner.run();
  }

  CScriptRunner runner;
};
} // namespace

TEST_F(Statements, ControlFlowRuns)
{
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
    {"auto f(n) { if (n < 2) return n; return f(n - 1) + f(n - 2); } printi(f(10));", "55\n"},
    {"g = 1; void bump() { g = g + 1; } bump(); bump(); printi(g);", "3\n"},
    {"auto add(a, b = 10) { return a + b; } printi(add(1)); printi(add(1, 2));", "11\n3\n"},
    {"enum E { A, B = 5, C, }; printi(A); printi(B); printi(C);", "0\n5\n6\n"},
    {"{ a = {1, 2, 3}; printi(a[0] + a[1] + a[2]); }", "6\n"},
    {"a = {{1, 2}, {3, 4}}; printi(a[1][0]);", "3\n"},
    {"n = 0; auto next() { n = n + 1; return n; } a = {next(), 2}; printi(n); printi(a[0]);", "1\n1\n"},
    {"auto f(x) { s = 0; i = 0; for (i = 0; i < x; i = i + 1) s += i; return s; } printi(f(5));", "10\n"},
    {"c = 0; auto inc() { c++; return 1; } i = 0; for (i = 0; i < 3; i += inc()) { } printi(c);", "3\n"},
    {"c = 0; auto inc() { c++; return c; } x = 2; switch (x) { case 2: inc(); inc(); } printi(c);", "2\n"},
  };
  for (const auto& [source, expected] : cases)
    EXPECT_EQ(run(source), expected) << source;
}
