// File-level variables of every kind through the threaded form and through the execution table:
// both runs leave the same results, messages and variables, and the variables hold what the
// script says.
#include "script/runtime/HashedName.h"
#include "fuzz/PathRun.h"
#include "tests/script/support/PathDifferential.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
std::string scratchLog()
{
  return (std::filesystem::temp_directory_path() / "kalvex_path_differential.log").string();
}

template <class T>
std::string bytesOf(T value)
{
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  std::string text;
  char two[3];
  for (std::uint8_t b : bytes)
  {
    std::snprintf(two, sizeof(two), "%02x", b);
    text += two;
  }
  return text;
}

std::string keyOf(const char* name)
{
  char text[16];
  std::snprintf(text, sizeof(text), "%x", std::uint32_t(makeHashedName(name).hash));
  return text;
}

// The line of the variable name, or "" when the instance has no such record.
std::string globalLine(const SPathOutcome& outcome, const char* name)
{
  const std::string key = keyOf(name) + " ";
  for (const std::string& line : outcome.globals)
  {
    if (line.rfind(key, 0) == 0)
      return line.substr(key.size());
  }
  return "";
}

std::string doubleLine(double value)
{
  return "double kind 23 = " + bytesOf(value);
}

std::string intLine(std::int32_t value)
{
  return "int kind 23 = " + bytesOf(value);
}

struct SGlobalCase
{
  const char* source;
  int calls;
  std::vector<std::pair<const char*, std::string>> expected;
};

// The first runs through the threaded form and the second through the table must agree; both
// must leave the expected values.
void expectAlike(const SGlobalCase& test)
{
  CPathDifferential differential(100000, scratchLog());
  ASSERT_TRUE(differential.compile(test.source)) << test.source << "\n" << differential.compileMessages();
  const SPathOutcome threaded = differential.runThreaded(test.calls);
  const SPathOutcome table = differential.runTable(test.calls);
  EXPECT_EQ(threaded, table) << test.source << "\nthreaded:\n" << threaded.describe() << "table:\n" << table.describe();
  for (const auto& [name, line] : test.expected)
    EXPECT_EQ(globalLine(threaded, name), line) << test.source << " variable " << name;
}
} // namespace

// A fused record whose guard fails runs its first instruction alone: a file-level variable that
// is not an int is read and written as itself, never as the variable whose index the fused record
// keeps for its own use.
TEST(PathDifferential, FileLevelVariablesOfEveryKindOnTheFusedPath)
{
  const SGlobalCase cases[] = {
    {"a = 1.5; b = 2.5; c = 3.5; d = 4.5; b = 9.5; d = 8.5;",
     0,
     {{"a", doubleLine(1.5)}, {"b", doubleLine(9.5)}, {"c", doubleLine(3.5)}, {"d", doubleLine(8.5)}}},
    {"a = 1.5; b = 0; c = 0.0; c = a + 1;", 0, {{"a", doubleLine(1.5)}, {"b", intLine(0)}, {"c", doubleLine(2.5)}}},
    {"a = 0; b = 0; d = 4.5; r = 0; if (d < 5) r = 1; else r = 2;", 0, {{"d", doubleLine(4.5)}, {"r", intLine(1)}}},
    {"a = 0; d = 6.5; r = 0; while (d > 5) { d = d - 1; r = r + 1; }", 0, {{"d", doubleLine(4.5)}, {"r", intLine(2)}}},
    {"a = 0; b = 7; s = \"one\"; t = \"two\"; s = t; b = 8;", 0, {{"a", intLine(0)}, {"b", intLine(8)}}},
    {"a = 1; v = Vec3d(1, 2, 3); w = Vec3d(4, 5, 6); v = w; a = 2;", 0, {{"a", intLine(2)}}},
    {"a = 1; m = Matrix3d(); n = Matrix3d(); m = n; a = 3;", 0, {{"a", intLine(3)}}},
    {"speed = 1.0; heading = 2.0;\nexport void OnUpdate() { speed = speed + 1.5; }",
     3,
     {{"speed", doubleLine(5.5)}, {"heading", doubleLine(2.0)}}},
    {"a = 1; f = 0.0; i = 0; for (i = 0; i < 4; i++) f = f + 0.25; a = a + 1;",
     0,
     {{"a", intLine(2)}, {"f", doubleLine(1.0)}, {"i", intLine(4)}}},
    {"a = 1; b = 2.5; b++; a = b * 2;", 0, {{"b", doubleLine(3.5)}, {"a", intLine(7)}}},
  };
  for (const SGlobalCase& test : cases)
    expectAlike(test);
}

// += and -= as statements and as values, into int variables of every place and into other kinds:
// the threaded form stores what the table stores, wrapping at 32 bits.
TEST(PathDifferential, CompoundAssignmentsOfEveryTargetKind)
{
  const SGlobalCase cases[] = {
    {"n = 0; i = 0; for (i = 0; i < 5; i++) n += 2; m = 10; m -= 3;", 0, {{"n", intLine(10)}, {"m", intLine(7)}}},
    {"auto f() { n = 1; i = 0; for (i = 0; i < 4; i++) { n += i; n -= 1; } return n; }\nr = f();",
     0,
     {{"r", intLine(3)}}},
    {"a = array<TINT>[3]; a[1] += 5; a[1] -= 2; r = a[1];", 0, {{"r", intLine(3)}}},
    {"n = 2147483647; n += 1; m = -2147483647 - 1; m -= 1;",
     0,
     {{"n", intLine(-2147483647 - 1)}, {"m", intLine(2147483647)}}},
    {"n = 1; k = 4; n += k; n -= k + k;", 0, {{"n", intLine(-3)}}},
    {"n = 1; r = 0; r = (n += 4) + 1;", 0, {{"n", intLine(5)}, {"r", intLine(6)}}},
    {"d = 1.5; d += 2; d -= 0.25; n = 3; n += 1.5;", 0, {{"d", doubleLine(3.25)}, {"n", intLine(4)}}},
    {"v = Vec3d(1, 2, 3); w = Vec3d(1, 1, 1); v += w; a = 1; a += 1;", 0, {{"a", intLine(2)}}},
    {"s = \"x\"; n = 1; n += 1; s += 1;", 0, {{"n", intLine(2)}}},
    {"total = 0;\nexport void OnUpdate() { total += 3; total -= 1; }", 4, {{"total", intLine(8)}}},
  };
  for (const SGlobalCase& test : cases)
    expectAlike(test);
}

// Statements x = a OP b and x += v on locals, file-level variables and constants of int and double:
// the one-record form computes with the int column when both operands are ints, the double column
// otherwise, and stores as the target's type converts; what it cannot do runs as the table does.
TEST(PathDifferential, StatementsOfEveryOperandKind)
{
  const SGlobalCase cases[] = {
    {"a = 7; b = 3; c = 0; c = a * b; d = 0; d = a / b; e = 0; e = a % b; f = 0; f = a - 10;",
     0,
     {{"c", intLine(21)}, {"d", intLine(2)}, {"e", intLine(1)}, {"f", intLine(-3)}}},
    {"a = 5; b = 0; b = a < 6; c = 0; c = a << 3; d = 0; d = a && 0; e = 0; e = a ^ 3;",
     0,
     {{"b", intLine(1)}, {"c", intLine(40)}, {"d", intLine(0)}, {"e", intLine(6)}}},
    {"a = 2147483647; b = 0; b = a + 1; c = 0; c = a * 2;", 0, {{"b", intLine(-2147483647 - 1)}, {"c", intLine(-2)}}},
    {"d = 1.5; e = 0.0; e = d * 4; f = 0.0; f = 3 - d; g = 0.0; g = d / 0.5;",
     0,
     {{"e", doubleLine(6.0)}, {"f", doubleLine(1.5)}, {"g", doubleLine(3.0)}}},
    {"d = 2.75; n = 0; n = d + 1; m = 0; m = d * -1000000000000.0; k = 0; k = 7 / 2;",
     0,
     {{"n", intLine(3)}, {"m", intLine(-2147483647 - 1)}, {"k", intLine(3)}}},
    {"a = 1000000; d = 0.0; d = a * a; e = 0.0; e = a + 0.5;", 0, {{"d", doubleLine(1e12)}, {"e", doubleLine(1000000.5)}}},
    {"d = 1.0; z = 0.0; d = d / z; n = 4; m = 0; m = n / 0;", 0, {{"d", doubleLine(1.0 / 0.0)}, {"m", intLine(0)}}},
    {"d = 2.5; e = 0; e = d < 3; f = 0.0; f = d % 2;", 0, {{"e", intLine(1)}}},
    {"s = \"ab\"; n = 1; n = n + 1; t = 0; t = s + 1;", 0, {{"n", intLine(2)}}},
    {"v = Vec3d(1, 2, 3); w = Vec3d(0, 0, 1); n = 2; v = v + w; n = n + 1; v = w;", 0, {{"n", intLine(3)}}},
    {"auto f() { x = 1.5; y = 0; y = x * 2; n = 3; n = n + y; n += x; return n; }\nr = f();",
     0,
     {{"r", intLine(7)}}},
    {"auto f(p, q) { s = 0.0; s = p + q; s = s * 2; return s; }\nr = 0.0; r = f(1, 0.25);", 0, {{"r", doubleLine(2.5)}}},
    {"d = 1.0; n = 2; d += n; n += d; d -= 0.5; n -= 10;", 0, {{"d", doubleLine(2.5)}, {"n", intLine(-5)}}},
    {"a = 3; b = 0; b = 2 - a; c = 0; c = 10 / a; e = 0.0; e = 1.0 - a;",
     0,
     {{"b", intLine(-1)}, {"c", intLine(3)}, {"e", doubleLine(-2.0)}}},
    {"speed = 1.0; heading = 2;\nexport void OnUpdate() { speed = speed * 2; heading = heading + speed; heading += 1; }",
     3,
     {{"speed", doubleLine(8.0)}, {"heading", intLine(19)}}},
  };
  for (const SGlobalCase& test : cases)
    expectAlike(test);
}

// Expressions of several operators on doubles, ints mixed in, as statements, declarations,
// arguments and returns: the operand-stack forms work out + - * / with a double as the table's
// double column does, and a double variable takes its value as the assigning handler stores it.
TEST(PathDifferential, ExpressionsOfSeveralDoubleOperators)
{
  const SGlobalCase cases[] = {
    {"d = 1.5; e = 0.0; e = d * 0.5 + 1.0; f = 0.0; f = (d + 2) * (d - 1) / 4;",
     0,
     {{"e", doubleLine(1.75)}, {"f", doubleLine(0.4375)}}},
    {"auto f(x) { y = x * 0.5 + 1.0; z = y * y - x / 4; return z; }\nr = 0.0; r = f(3.0);", 0, {{"r", doubleLine(5.5)}}},
    {"a = 3; d = 0.5; e = 0.0; e = a * d + a / 2 + d * d;", 0, {{"e", doubleLine(2.75)}}},
    {"d = 0.0; e = 0.0; d = e = 2.25 * 2 + 0;", 0, {{"d", doubleLine(4.5)}, {"e", doubleLine(4.5)}}},
    {"d = 0.0; n = 7; d = n * 1; m = 0; m = d * 0.5 + 0.25;", 0, {{"d", doubleLine(7.0)}, {"m", intLine(3)}}},
    {"d = 1.0; z = 0.0; e = 0.0; e = d / z + 1; g = 0.0; g = (d - 1) * -2.0 - 0.0;",
     0,
     {{"e", doubleLine(1.0 / 0.0)}, {"g", doubleLine(-0.0)}}},
    {"auto f() { s = 0.0; i = 0; for (i = 0; i < 10; i++) s = s * 0.5 + i * 0.25; return s; }\nr = 0.0; r = f();",
     0,
     {{"r", doubleLine(4.0009765625)}}},
    {"d = 2.5; n = 0; n = d * 2 < 6 && d > 1; e = 0.0; e = d * d % 3 + 0.5;", 0, {{"n", intLine(1)}}},
    {"v = Vec3d(1, 2, 3); d = 0.5; e = 0.0; e = d * 2 + d; v = v * d + v;", 0, {{"e", doubleLine(1.5)}}},
    {"speed = 1.0;\nexport void OnUpdate() { speed = speed * 0.5 + 1.0 / speed; }", 3, {}},
    // Floats work in the float column, with a double in the double one.
    {"f = 1.5f; g = 0.0f; g = f * 3 - 0.25f / f; h = 0.0; h = f * 0.1; n = 0; n = f < 2 && g != 4.5f;\n"
     "auto k(x) { y = x * 2.5f + 1; return y; }\nq = 0.0f; q = k(f) + k(2);",
     0,
     {{"n", intLine(1)}}},
  };
  for (const SGlobalCase& test : cases)
    expectAlike(test);
}

// Switches and short-circuit conditions branch on an int they keep (a case's test, the left side
// of && and ||) as the table does; a double or a text tested runs as the table runs it.
TEST(PathDifferential, SwitchesAndShortCircuitConditions)
{
  const SGlobalCase cases[] = {
    {"auto f(v) { r = 0; switch (v) { case 0: r = 100; break; case 1: case 2: r = 200; case 3: r += 5; break;\n"
     "  case 10: r = 1000; break; case -4: r = -4; break; default: r = -1; } return r; }\n"
     "x = 0; x = f(0) + f(1) * 10 + f(3) * 100 + f(10) + f(-4) + f(7) * 1000 + f(-9);",
     0,
     {{"x", intLine(2645)}}},
    {"n = 0; i = 0; j = 5; while (i < 10 && j > 0) { i = i + 1; j = j - 1; n = n + 1; }\n"
     "k = 0; if (i > 100 || j == 0) k = 1; m = 7; m = i && j; q = 0; q = i || j; t = 0; t = j || i < 0;",
     0,
     {{"n", intLine(5)}, {"i", intLine(5)}, {"k", intLine(1)}, {"m", intLine(0)}, {"q", intLine(1)}, {"t", intLine(0)}}},
    {"d = 0.5; z = 0.0; a = 0; a = d && z; b = 0; b = z || d; s = \"x\"; c = 0; c = s && 1;", 0, {}},
    {"auto f() { n = 0; i = 0; for (i = 0; i < 40; i++) switch (i % 4) { case 0: n = n + 1; break; case 3: n = n + 100; } return n; }\n"
     "r = f();",
     0,
     {{"r", intLine(1010)}}},
  };
  for (const SGlobalCase& test : cases)
    expectAlike(test);
}

// A switch whose cases lie close together looks its value up in one step: every value in the
// range, in its holes, beside it and at the ends of the int range reaches the case the tests
// reach; a double or a text switched on, and cases far apart, run the tests as the table runs them.
TEST(PathDifferential, SwitchesLookUpTheirCases)
{
  const SGlobalCase cases[] = {
    {"auto f(v) { switch (v) { case -2: return 1; case 0: return 2; case 1: return 3; case 3: return 4; case 4: return 5;\n"
     "  case 6: return 6; case 7: return 7; } return 9; }\n"
     "x = 0; i = 0; for (i = -5; i < 11; i++) x = x * 3 + f(i); y = 0; y = f(65536 * 65536 + 3) * 10 + f(-65536 * 65536 - 2);\n"
     "z = 0; z = f(2147483647) + f(-2147483647 - 1) * 10;",
     0,
     {{"z", intLine(99)}}},
    {"auto g(v) { n = 0; switch (v) { case 10: n = 1; case 11: n = n + 2; break; case 13: n = 8; default: n = n + 16; case 12: n = n + 32; }\n"
     "  return n; }\nr = 0; i = 0; for (i = 8; i < 16; i++) r = r * 64 + g(i);",
     0,
     {}},
    {"auto h(a, b) { switch (a) { case 1: switch (b) { case 0: return 10; case 1: return 11; case 2: return 12; } return 19;\n"
     "  case 2: return 20; case 3: return 30; } return 0; }\ns = 0; i = 0; for (i = 0; i < 12; i++) s = s * 2 + h(i % 4, i % 3);",
     0,
     {}},
    // Cases too far apart for a table keep their tests.
    {"auto w(v) { switch (v) { case 1: return 1; case 1000: return 2; case 100000: return 3; case -70000: return 4; } return 0; }\n"
     "c = 0; c = w(1) + w(1000) * 10 + w(100000) * 100 + w(-70000) * 1000 + w(2) + w(999);",
     0,
     {{"c", intLine(4321)}}},
    {"d = 2.0; q = 0; switch (d) { case 1: q = 1; break; case 2: q = 2; break; case 3: q = 3; }\n"
     "t = \"b\"; u = 0; switch (t) { case 1: u = 1; break; case 2: u = 2; case 3: u = 3; }",
     0,
     {}},
  };
  for (const SGlobalCase& test : cases)
    expectAlike(test);
}

// A struct's member is found in one step, read and written as the table does it; a name the
// struct lacks and a member of a value that is no struct end the run with the table's message.
TEST(PathDifferential, StructMembersOnTheFastPath)
{
  const SGlobalCase cases[] = {
    {"struct { x = 0.0; y = 0.0; n = 0; } p;\n"
     "auto f() { i = 0; for (i = 0; i < 10; i++) { p.x = p.x + 0.5; p.y = p.x * 2 - p.y; p.n = p.n + 1; } return p.n; }\n"
     "r = 0; r = f(); d = 0.0; d = p.y; k = 0; k = p.n * 3 + p.x;",
     0,
     {{"r", intLine(10)}, {"d", doubleLine(5.0)}, {"k", intLine(35)}}},
    {"struct { a = 1; b = 2.5; } s; t = 0; t = s.c;", 0, {}},
    {"v = 3; t = 0; t = v.a;", 0, {}},
  };
  for (const SGlobalCase& test : cases)
    expectAlike(test);
}

// Loops whose body ends by going back to the test: a turn that goes on keeps the body's frame
// record when the body left it as it was, and otherwise drops and makes it again; bodies that
// declare, break, continue or return run as the table runs them.
TEST(PathDifferential, LoopsOfEveryBodyAndTest)
{
  const SGlobalCase cases[] = {
    {"auto f() { n = 0; i = 0; while (i < 10) { n = n + 3; i = i + 1; } return n; }\nr = f();", 0, {{"r", intLine(30)}}},
    {"auto f() { n = 0; i = 0; for (i = 0; i < 10; i++) { n = n + i; n = n * 2; } return n; }\nr = f();",
     0,
     {{"r", intLine(2026)}}},
    {"auto f(k) { n = 0; i = 0; for (i = 0; i < k; i++) n = n + 2; return n; }\nr = f(7);", 0, {{"r", intLine(14)}}},
    {"auto f() { n = 0; i = 0; for (i = 0; i < 6; i++) { j = i * 2; n = n + j; } return n; }\nr = f();",
     0,
     {{"r", intLine(30)}}},
    {"auto f() { n = 0; i = 0; for (i = 0; i < 9; i++) { if (i == 3) continue; if (i == 7) break; n = n + i; } return n; }\nr = f();",
     0,
     {{"r", intLine(18)}}},
    {"auto f() { n = 0; i = 0; for (i = 0; i < 9; i++) { n = n + i; if (n > 9) return n; } return 0; }\nr = f();",
     0,
     {{"r", intLine(10)}}},
    {"n = 0; i = 0; for (i = 0; i < 5; i++) n = n + 4; d = 0.0; j = 0; while (j < 4) { d = d + 0.5; j = j + 1; }",
     0,
     {{"n", intLine(20)}, {"i", intLine(5)}, {"d", doubleLine(2.0)}, {"j", intLine(4)}}},
    // The second loop runs until the budget stops it, at the same turn both ways.
    {"n = 0; i = 10; while (i > 0) { n = n + i; i -= 3; } k = 0; for (k = 5; k >= 5; k++) n = n + 1;",
     0,
     {{"i", intLine(-2)}}},
    {"auto f() { n = 0; i = 0; while (i >= 0) { n = n + 1; i = i + 1; } return n; }\nr = f();", 0, {}},
    {"auto f() { d = 0.0; e = 1.0; i = 0; for (i = 0; i < 8; i++) d = d + e; return d; }\nr = 0.0; r = f();",
     0,
     {{"r", doubleLine(8.0)}}},
    {"auto f() { n = 0; i = 0; j = 0; for (i = 0; i < 4; i++) for (j = 0; j < 3; j++) n += i; return n; }\nr = f();",
     0,
     {{"r", intLine(18)}}},
    {"i = 0; s = 0; for (i = 0; i != 5; i++) s -= i; t = 0; while (t <= 2) t += 1;",
     0,
     {{"s", intLine(-10)}, {"t", intLine(3)}}},
  };
  for (const SGlobalCase& test : cases)
    expectAlike(test);
}

// Elements at a local index and results on the stack stored into variables: ints inline, the rest
// (doubles, an index outside the array) as the table does them.
TEST(PathDifferential, ElementsAndStoredResults)
{
  const SGlobalCase cases[] = {
    {"auto f() { a = array<TINT>[3][4]; i = 0; j = 0; s = 0; for (i = 0; i < 3; i++) for (j = 0; j < 4; j++) "
     "a[i][j] = i * j; for (i = 0; i < 3; i++) for (j = 0; j < 4; j++) s = s + a[i][j]; return s; }\nr = f();",
     0,
     {{"r", intLine(18)}}},
    {"a = array<TINT>[4]; n = 0; i = 0; for (i = 0; i < 4; i++) a[i] = i + 1; g = 0; "
     "for (i = 0; i < 4; i++) g = g + a[i] * 2; n = a[3] - a[0];",
     0,
     {{"g", intLine(20)}, {"n", intLine(3)}}},
    {"auto f() { a = array<TINT>[2][2]; i = 1; j = 5; s = 0; s = s + a[i][j]; return s; }\nr = 7; r = f();",
     0,
     {{"r", intLine(7)}}},
    {"d = 1.5; n = 2; m = 0; m = n * d + 1; k = 0; k = n * n + n;", 0, {{"m", intLine(4)}, {"k", intLine(6)}}},
    {"auto f(p) { x = 3; y = 0; y = x * p - 1; return y; }\nr = 0; r = f(5);", 0, {{"r", intLine(14)}}},
  };
  for (const SGlobalCase& test : cases)
    expectAlike(test);
}

// Accesses with several subscripts from int locals, up to and beyond the most one record takes:
// stored, added up, used alone, through a pointer, and outside an extent at each level.
TEST(PathDifferential, ElementsOfSeveralSubscripts)
{
  const char* const loops3 = "for (i = 0; i < 2; i++) for (j = 0; j < 3; j++) for (k = 0; k < 4; k++) ";
  const std::string sum3 = std::string("auto f() { a = array<TINT>[2][3][4]; i = 0; j = 0; k = 0; s = 0; ") + loops3 +
                           "a[i][j][k] = i * 100 + j * 10 + k; " + loops3 + "s = s + a[i][j][k]; return s; }\nr = f();";
  const SGlobalCase cases[] = {
    {sum3.c_str(), 0, {{"r", intLine(1476)}}},
    {"auto f() { a = array<TINT>[3][3]; i = 0; j = 0; x = 0; for (i = 0; i < 3; i++) for (j = 0; j < 3; j++) "
     "a[i][j] = i - j; i = 1; j = 2; x = a[i][j] * 3; return x; }\nr = f();",
     0,
     {{"r", intLine(-3)}}},
    {"auto f() { a = array<TINT>[2][2][2][2][2]; i = 1; j = 0; k = 1; l = 0; m = 1; s = 0; a[i][j][k][l][m] = 7; "
     "s = s + a[i][j][k][l][m]; s = s + a[i][j][k][l][m]; return s; }\nr = f();",
     0,
     {{"r", intLine(14)}}},
    // A passed array arrives as a pointer to its elements' first level: the second subscript fails
    // both ways, before r is made.
    {"auto g(p) { i = 1; j = 2; s = 0; s = s + p[i][j]; return s; }\n"
     "auto f() { a = array<TINT>[2][3]; i = 1; j = 2; a[i][j] = 9; return g(a); }\nr = f();",
     0,
     {{"r", ""}}},
    // Outside an extent: at the second level stored and added, at the first used alone.
    {"auto f() { a = array<TINT>[2][3]; i = 1; j = 3; v = 4; a[i][j] = v; return 0; }\nr = 5; r = f();",
     0,
     {{"r", intLine(5)}}},
    {"auto f() { a = array<TINT>[2][3]; i = 0; j = -1; s = 0; s = s + a[i][j]; return s; }\nr = 5; r = f();",
     0,
     {{"r", intLine(5)}}},
    {"auto f() { a = array<TINT>[2][3]; i = 2; j = 0; x = 0; x = a[i][j] * 2; return x; }\nr = 5; r = f();",
     0,
     {{"r", intLine(5)}}},
    // Elements that are not ints, and a second subscript that is no int local.
    {"auto f() { a = array<TDOUBLE>[2][2]; i = 1; j = 1; d = 2.5; a[i][j] = d; s = 0.0; s = s + a[i][j]; n = 0; "
     "n = s * 2; return n; }\nr = f();",
     0,
     {{"r", intLine(5)}}},
    {"auto f() { a = array<TINT>[2][2]; i = 1; j = 1.0; a[i][j] = i; s = 0; s = s + a[i][j]; return s; }\nr = f();",
     0,
     {}},
  };
  for (const SGlobalCase& test : cases)
    expectAlike(test);
}

// Replays the differential fuzzer's corpus: every source that compiles runs alike both ways.
TEST(PathDifferential, CorpusRunsAlikeBothWays)
{
  int files = 0;
  int ran = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PATH_CORPUS_DIR))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string divergence;
    ran += pathRunAlike(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), divergence) == 2;
    EXPECT_EQ(divergence, "") << entry.path();
    ++files;
  }
  EXPECT_GE(files, 44);
  EXPECT_GE(ran, 44); // every seed compiles and runs
}
