#include "script/compiler/ExpCompiler.h"
#include "script/runtime/BaseType.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/HashedName.h"
#include "script/runtime/InstructionBudget.h"
#include "script/runtime/MathRegistry.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/VectorTypes.h"

#include "MinStatistic.h"
#include "bench/support/CountedAllocations.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>


// The same programs run on lua5.4 in LuaBench.cpp; ours are compiled from script source.

namespace
{
const char* const s_fib = R"(
auto fib(n)
{
  if (n < 2)
    return n;
  return fib(n - 1) + fib(n - 2);
}
r = fib(27);
)";

// s = s + i % 7 for i in 0 .. 9999999, in a function (stack variables)...
const char* const s_loop = R"(
auto loop()
{
  s = 0;
  i = 0;
  for (i = 0; i < 10000000; i++)
    s = s + i % 7;
  return s;
}
r = loop();
)";

// ... and at file level, where object scripts keep their state (instance variables).
const char* const s_fileLoop = R"(
s = 0;
i = 0;
for (i = 0; i < 10000000; i++)
  s = s + i % 7;
r = s;
)";

// arr(p, n): p[i] = i for every i, then the sum of p[0 .. n-1]. Functions that only the host
// calls are exported, or the link step removes them.
const char* const s_array = R"(
export auto arr(p, n)
{
  i = 0;
  s = 0;
  for (i = 0; i < n; i++)
    p[i] = i;
  for (i = 0; i < n; i++)
    s = s + p[i];
  return s;
}
)";

// An instance keeps variables of at most 64 KiB: 10,000 elements filled and summed 100 times.
const char* const s_fileArray = R"(
a = array<TINT>[10000];
i = 0;
s = 0;
k = 0;
for (k = 0; k < 100; k++)
{
  for (i = 0; i < 10000; i++)
    a[i] = i;
  for (i = 0; i < 10000; i++)
    s = s + a[i];
}
r = s;
)";

// A small handler as the game calls them: h(a, b) returns a + b.
const char* const s_handler = R"(
export auto h(a, b)
{
  return a + b;
}
)";

// a = a + b * 0.5; d = a * b; for 1,000,000 turns on Vec3d values.
const char* const s_vectors = R"(
auto vectors()
{
  a = Vec3d(1, 2, 3);
  b = Vec3d(0.5, 0.25, 0.125);
  d = 0.0;
  i = 0;
  for (i = 0; i < 1000000; i++)
  {
    a = a + b * 0.5;
    d = a * b;
  }
  return d;
}
r = vectors();
)";

// Runaway scripts: an empty endless loop, and the loop of BM_IntegerLoop10M without its end.
const char* const s_runawayEmpty = R"(
while (1)
{
}
)";

const char* const s_runawayBody = R"(
auto spin()
{
  s = 0;
  i = 0;
  for (i = 0; i >= 0; i++)
    s = s + i % 7;
  return s;
}
r = spin();
)";

// The loop shapes, each beside the same program in programs.lua ("shape" + the row's name there):
// ordinary loops as scripts write them, not shapes the machine was tuned to.
struct SShape
{
  const char* name;
  const char* source;
  std::int32_t expected;
};

const SShape s_shapes[] = {
  {"ForCompound", R"(
auto f() { n = 0; i = 0; for (i = 0; i < 1000000; i++) n += 2; return n; }
r = f();
)", 2000000},
  {"ForPlus", R"(
auto f() { n = 0; i = 0; for (i = 0; i < 1000000; i++) n = n + 2; return n; }
r = f();
)", 2000000},
  {"WhileTwo", R"(
auto f() { n = 0; i = 0; while (i < 1000000) { n = n + 3; i = i + 1; } return n; }
r = f();
)", 3000000},
  {"Nested2D", R"(
auto f()
{
  a = array<TINT>[50][50];
  i = 0; j = 0; k = 0; s = 0;
  for (i = 0; i < 50; i++)
    for (j = 0; j < 50; j++)
      a[i][j] = i + j;
  for (k = 0; k < 400; k++)
    for (i = 0; i < 50; i++)
      for (j = 0; j < 50; j++)
        s = s + a[i][j];
  return s;
}
r = f();
)", 49000000},
  {"CallInLoop", R"(
auto add(a, b) { return a + b; }
auto f() { s = 0; i = 0; for (i = 0; i < 1000000; i++) s = add(s, 1); return s; }
r = f();
)", 1000000},
  {"FileDouble", R"(
d = 0.0;
i = 0;
for (i = 0; i < 1000000; i++)
  d = d + 0.5;
r = d;
)", 500000},
  {"FileVector", R"(
v = Vec3d(0, 0, 0);
w = Vec3d(1, 2, 3);
i = 0;
for (i = 0; i < 1000000; i++)
  v = v + w;
r = v.z;
)", 3000000},
  {"DoubleMix", R"(
auto f()
{
  d = 0.0;
  v = 0.0;
  i = 0;
  for (i = 0; i < 1000000; i++)
  {
    v = v * 0.5 + (3.0 - d) * 0.25 + i % 3 * 0.125;
    d = d + v / 8.0 - 0.01;
  }
  return d * 1000;
}
r = f();
)", 3338},
  {"Switch", R"(
auto f()
{
  s = 0;
  i = 0;
  for (i = 0; i < 1000000; i++)
  {
    switch (i % 5)
    {
    case 0: s = s + 3; break;
    case 1: s = s - 1; break;
    case 2: s = s + 7; break;
    case 3: s = s * 1; break;
    default: s = s + 1;
    }
  }
  return s;
}
r = f();
)", 2000000},
  {"WhileAnd", R"(
auto f()
{
  n = 0;
  i = 0;
  j = 0;
  for (j = 0; j < 1000; j++)
  {
    i = 0;
    while (i < 1000 && n >= 0)
    {
      n = n + 1;
      i = i + 1;
    }
  }
  return n;
}
r = f();
)", 1000000},
  {"StructMembers", R"(
struct { x = 0.0; y = 0.0; n = 0; } p;
auto f()
{
  i = 0;
  for (i = 0; i < 1000000; i++)
  {
    p.x = p.x + 0.5;
    p.y = p.x * 2 - p.y;
    p.n = p.n + 1;
  }
  return p.n;
}
r = f();
)", 1000000},
  {"FunctionPointers", R"(
auto inc(v) { return v + 1; }
auto dec(v) { return v - 1; }
auto f()
{
  p = &inc;
  q = &dec;
  s = 0;
  i = 0;
  for (i = 0; i < 1000000; i++)
  {
    s = p(s);
    if (i % 4 == 3)
      s = q(s);
  }
  return s;
}
r = f();
)", 750000},
  {"StructArrays", R"(
struct { x = array<TDOUBLE>[100]; v = array<TDOUBLE>[100]; n = array<TINT>[100]; } b;
auto f()
{
  i = 0;
  k = 0;
  for (i = 0; i < 100; i++)
    b.v[i] = i * 0.01;
  for (k = 0; k < 10000; k++)
    for (i = 0; i < 100; i++)
    {
      b.x[i] = b.x[i] + b.v[i];
      b.n[i] = b.n[i] + 1;
    }
  return b.n[7] * 100 + b.x[50];
}
r = f();
)", 1005000},
  {"StringBuild", R"(
b = array<TCHAR>[32];
n = 0;
i = 0;
for (i = 0; i < 100000; i++)
{
  sprintf(b, "%d", i);
  n = n + strlen(b);
}
r = n;
)", 488890},
};

// A compiler that takes its one source from memory.
class CSourceCompiler : public CExpCompiler
{
public:
  explicit CSourceCompiler(const char* text)
    : CExpCompiler("bench_script_vm.log")
    , m_Text(text)
  {
  }
  std::istream* openSource(const std::string&) override { return new std::istringstream(m_Text); }
  void closeSource(std::istream* stream) override { delete stream; }
  std::uint32_t sourceStamp(const std::string&) override { return 1; }

private:
  std::string m_Text;
};

struct SProgram
{
  // A library's natives are merged into the compiler's registry before the source names them.
  explicit SProgram(const char* text, const CBuiltinRegistry* library = nullptr)
    : compiler(text)
  {
    if (library)
      compiler.registry()->mergeFrom(*library);
    if (!compiler.compile("bench.c", module))
      compiler.flushMessages(&error);
  }

  CSourceCompiler compiler;
  CCodeModule module{&compiler};
  CExpVM vm;
  std::string error;
};

// Long loops would spend the default budget; the comparison runs without one, as Lua does.
struct SNoBudget
{
  SNoBudget()
    : saved(g_expInstructionBudget)
  {
    g_expInstructionBudget = 0;
  }
  ~SNoBudget() { g_expInstructionBudget = saved; }
  std::int64_t saved;
};

// The file-level variable r of an instance whose top-level code ran.
bool readResult(const CExeInst& instance, SExpCell& value)
{
  const auto key = std::uint32_t(makeHashedName("r").hash);
  for (const CExeInst::SInstanceRecord& record : instance.instances())
  {
    if (record.key != key || record.cell == nullptr)
      continue;
    value = *record.cell;
    if (value.type != nullptr)
      value.type->resolveAccess(nullptr, value);
    return true;
  }
  return false;
}

// The value of the file-level variable r after the top-level code ran.
bool runTopLevel(SProgram& program, CExeInst& instance, std::int32_t& value)
{
  SExpCell cell;
  if (!program.vm.evaluate(&program.module, &instance, nullptr) || !readResult(instance, cell))
    return false;
  value = cellToInt(cell);
  return true;
}

// Every run takes a fresh instance, as a new object would; its variables and arrays go with it.
void runCompiled(benchmark::State& state, SProgram& program, std::int32_t expected)
{
  SNoBudget unlimited;
  if (!program.error.empty())
  {
    state.SkipWithError(program.error.c_str());
    return;
  }
  for (auto _ : state)
  {
    CExeInst instance(&program.module);
    std::int32_t value = 0;
    if (!runTopLevel(program, instance, value) || value != expected)
    {
      state.SkipWithError("wrong result");
      return;
    }
  }
}

void runProgram(benchmark::State& state, const char* text, std::int32_t expected)
{
  SProgram program(text);
  runCompiled(state, program, expected);
}

void BM_Fib27(benchmark::State& state)
{
  runProgram(state, s_fib, 196418);
}

void BM_IntegerLoop10M(benchmark::State& state)
{
  runProgram(state, s_loop, 29999994);
}

void BM_FileLevelLoop10M(benchmark::State& state)
{
  runProgram(state, s_fileLoop, 29999994);
}

// The sum wraps in an int, as the script's int does.
constexpr std::int32_t SCRIPT_VM_ARRAY_COUNT = 1000000;
const std::int32_t s_arraySum = std::int32_t(std::uint32_t(std::int64_t(SCRIPT_VM_ARRAY_COUNT) * (SCRIPT_VM_ARRAY_COUNT - 1) / 2));

void BM_ArrayFillSum1M(benchmark::State& state)
{
  SNoBudget unlimited;
  SProgram program(s_array);
  if (!program.error.empty())
  {
    state.SkipWithError(program.error.c_str());
    return;
  }
  CExeInst instance(&program.module);
  std::vector<std::int32_t> data(SCRIPT_VM_ARRAY_COUNT);
  PCBaseType pointer = makePointerType(makeIntType());
  const SExpCell args[2] = {{addressValue(data.data()), CK_OBJECT, pointer.get()},
                            {std::uint64_t(SCRIPT_VM_ARRAY_COUNT), CK_INT, nullptr}};
  const std::int32_t entry = program.module.findFunction("arr", 2);
  for (auto _ : state)
  {
    SExpCell result;
    if (!program.vm.call(&instance, entry, &result, args, 2) || std::int32_t(result.value) != s_arraySum)
    {
      state.SkipWithError("wrong result");
      return;
    }
  }
}

void BM_FileLevelArray100x10K(benchmark::State& state)
{
  runProgram(state, s_fileArray, std::int32_t(std::uint32_t(std::int64_t(100) * 10000 * 9999 / 2)));
}

// The handler of s_handler in a module that holds 40 more functions, as an object script holds
// its other handlers beside the one called.
std::string largeModule()
{
  std::string text = s_handler;
  for (int f = 0; f < 40; ++f)
  {
    text += "export auto other" + std::to_string(f) + "(p, n)\n{\n  s = 0;\n  i = 0;\n"
            "  for (i = 0; i < n; i++)\n    s = s + p[i] * " + std::to_string(f + 2) + ";\n"
            "  if (s > 100)\n    s = s - n;\n  return s;\n}\n";
  }
  return text;
}

void handlerCalls(benchmark::State& state, const char* text)
{
  SProgram program(text);
  if (!program.error.empty())
  {
    state.SkipWithError(program.error.c_str());
    return;
  }
  CExeInst instance(&program.module);
  const std::int32_t entry = program.module.findFunction("h", 2);
  for (auto _ : state)
  {
    std::int64_t sum = 0;
    for (int i = 0; i < 1000; ++i)
    {
      const SExpCell args[2] = {{std::uint64_t(i), CK_INT, nullptr}, {std::uint64_t(sum), CK_INT, nullptr}};
      SExpCell result;
      if (!program.vm.call(&instance, entry, &result, args, 2))
      {
        state.SkipWithError("call failed");
        return;
      }
      sum = std::int64_t(result.value);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["instructions_in_module"] = double(program.module.code().size());
}

void BM_HandlerCalls1000(benchmark::State& state)
{
  handlerCalls(state, s_handler);
}

void BM_HandlerCalls1000LargeModule(benchmark::State& state)
{
  const std::string text = largeModule();
  handlerCalls(state, text.c_str());
}

// Handlers called from the host with arguments of one kind each, as the game passes the values it
// has: h adds its two numbers, hb counts the calls whose flag is set.
const char* const s_kindHandlers = R"(
export auto h(a, b)
{
  return a + b;
}
export auto hb(a, b)
{
  if (a)
    return b + 1;
  return b;
}
export auto hv(v, b)
{
  return b + v.x + v.y + v.z;
}
)";

// 1,000 calls of the handler, each with the argument cells makeArgs gives for i and the sum so far
// (the last call's result); the final sum must be expected.
template <class MakeArgs>
void kindCalls(benchmark::State& state, const char* name, MakeArgs makeArgs, double expected)
{
  SProgram program(s_kindHandlers);
  if (!program.error.empty())
  {
    state.SkipWithError(program.error.c_str());
    return;
  }
  CExeInst instance(&program.module);
  const std::int32_t entry = program.module.findFunction(name, 2);
  for (auto _ : state)
  {
    SExpCell sum = makeArgs(0, SExpCell{}).second;
    for (int i = 0; i < 1000; ++i)
    {
      const auto [first, second] = makeArgs(i, sum);
      const SExpCell args[2] = {first, second};
      if (!program.vm.call(&instance, entry, &sum, args, 2))
      {
        state.SkipWithError("call failed");
        return;
      }
    }
    if (cellToDouble(sum) != expected)
    {
      state.SkipWithError("wrong result");
      return;
    }
  }
}

std::pair<SExpCell, SExpCell> doubleArgs(int i, const SExpCell& sum)
{
  SExpCell half;
  setCellDouble(half, i * 0.5);
  SExpCell total;
  setCellDouble(total, cellToDouble(sum));
  return {half, total};
}

std::pair<SExpCell, SExpCell> floatArgs(int i, const SExpCell& sum)
{
  SExpCell half;
  setCellFloat(half, float(i) * 0.5f);
  SExpCell total;
  setCellFloat(total, cellToFloat(sum));
  return {half, total};
}

std::pair<SExpCell, SExpCell> boolArgs(int i, const SExpCell& sum)
{
  // A bool travels as an unsigned char.
  return {SExpCell{std::uint64_t(i & 1), CK_CHAR | CK_UNSIGNED, nullptr}, SExpCell{std::uint64_t(cellToInt(sum)), CK_INT, nullptr}};
}

// The game's vector, passed as the object it is.
std::pair<SExpCell, SExpCell> vectorArgs(int i, const SExpCell& sum)
{
  static Math::Vector<3, double> s_value;
  s_value = Math::Vector<3, double>{double(i), 0.5, -0.5};
  SExpCell total;
  setCellDouble(total, cellToDouble(sum));
  return {SExpCell{addressValue(&s_value), CK_OBJECT | CK_BYREF, vectorType<3, double>()}, total};
}

void BM_HandlerCalls1000Double(benchmark::State& state)
{
  kindCalls(state, "h", doubleArgs, 249750.0);
}

void BM_HandlerCalls1000Float(benchmark::State& state)
{
  kindCalls(state, "h", floatArgs, 249750.0);
}

void BM_HandlerCalls1000Vector(benchmark::State& state)
{
  kindCalls(state, "hv", vectorArgs, 499500.0);
}

void BM_HandlerCalls1000Bool(benchmark::State& state)
{
  kindCalls(state, "hb", boolArgs, 500.0);
}

// The same arithmetic in C++, for the expected result.
double vectorLoopResult()
{
  double a[3] = {1, 2, 3};
  const double b[3] = {0.5, 0.25, 0.125};
  double d = 0;
  for (int turn = 0; turn < 1000000; ++turn)
  {
    for (int i = 0; i < 3; ++i)
      a[i] = a[i] + b[i] * 0.5;
    d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  }
  return d;
}

void BM_Vec3dLoop1M(benchmark::State& state)
{
  SNoBudget unlimited;
  SProgram program(s_vectors, &mathRegistry());
  if (!program.error.empty())
  {
    state.SkipWithError(program.error.c_str());
    return;
  }
  const double expected = vectorLoopResult();
  std::int64_t allocations = 0;
  for (auto _ : state)
  {
    CExeInst instance(&program.module);
    SExpCell value;
    const std::int64_t before = BenchSupport::allocationCount();
    const bool ok = program.vm.evaluate(&program.module, &instance, nullptr);
    allocations += BenchSupport::allocationCount() - before;
    if (!ok || !readResult(instance, value) || cellValueKind(value) != CK_DOUBLE ||
        cellDoubleBits(value) != expected)
    {
      state.SkipWithError("wrong result");
      return;
    }
  }
  // The instance's own records and storage are made once per run, outside the loop.
  state.counters["heap_allocations_per_run"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}

// How long a runaway script runs before the default budget stops it.
void runUntilStopped(benchmark::State& state, const char* text)
{
  SProgram program(text);
  if (!program.error.empty())
  {
    state.SkipWithError(program.error.c_str());
    return;
  }
  program.vm.setLogPath("/dev/null");
  for (auto _ : state)
  {
    CExeInst instance(&program.module);
    if (program.vm.evaluate(&program.module, &instance, nullptr))
    {
      state.SkipWithError("the runaway script was not stopped");
      return;
    }
    program.vm.flushErrors(false, nullptr);
  }
}

void BM_RunawayEmptyLoopStopped(benchmark::State& state)
{
  runUntilStopped(state, s_runawayEmpty);
}

void BM_RunawayBodyLoopStopped(benchmark::State& state)
{
  runUntilStopped(state, s_runawayBody);
}

// Runaway loops of built-in calls on long texts and blocks: the budget counts the bytes each call
// handles, so they stop about as soon as the plain loops.
void BM_RunawaySprintfLoopStopped(benchmark::State& state)
{
  runUntilStopped(state, "b = array<TCHAR>[4000];\nwhile (1)\n  sprintf(b, \"%3000d\", 5);\n");
}

void BM_RunawayMemsetLoopStopped(benchmark::State& state)
{
  runUntilStopped(state, "b = array<TCHAR>[16384];\nwhile (1)\n  memset(b, 65, 16000);\n");
}

void BM_RunawayStrlenLoopStopped(benchmark::State& state)
{
  runUntilStopped(state, "b = array<TCHAR>[4000];\nsprintf(b, \"%3000d\", 5);\nwhile (1)\n  strlen(b);\n");
}

// A runaway loop of 200 statements on file-level doubles: the budget counts its work, so it stops
// about as soon as the empty one.
std::string runaway200()
{
  std::string text = "x = 0.5; y = 1.5;\nwhile (1)\n{\n";
  for (int i = 0; i < 200; ++i)
    text += i % 2 ? "  y = y + x;\n" : "  x = x * 1.0;\n";
  return text + "}\n";
}

void BM_Runaway200StatementLoopStopped(benchmark::State& state)
{
  static const std::string s_text = runaway200();
  runUntilStopped(state, s_text.c_str());
}

void registerVmShapes()
{
  for (const SShape& shape : s_shapes)
  {
    benchmark::RegisterBenchmark((std::string("BM_Shape") + shape.name).c_str(),
                                 [shape](benchmark::State& state) {
                                   SProgram program(shape.source, &mathRegistry());
                                   runCompiled(state, program, shape.expected);
                                 })
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", fastestRun);
  }
}
const bool s_vmShapesRegistered = (registerVmShapes(), true);
} // namespace

KALVEX_VM_BENCHMARK(BM_Runaway200StatementLoopStopped, kMillisecond);
KALVEX_VM_BENCHMARK(BM_RunawayEmptyLoopStopped, kMillisecond);
KALVEX_VM_BENCHMARK(BM_RunawayBodyLoopStopped, kMillisecond);
KALVEX_VM_BENCHMARK(BM_RunawaySprintfLoopStopped, kMillisecond);
KALVEX_VM_BENCHMARK(BM_RunawayMemsetLoopStopped, kMillisecond);
KALVEX_VM_BENCHMARK(BM_RunawayStrlenLoopStopped, kMillisecond);
KALVEX_VM_BENCHMARK(BM_Vec3dLoop1M, kMillisecond);
KALVEX_VM_BENCHMARK(BM_Fib27, kMillisecond);
KALVEX_VM_BENCHMARK(BM_IntegerLoop10M, kMillisecond);
KALVEX_VM_BENCHMARK(BM_FileLevelLoop10M, kMillisecond);
KALVEX_VM_BENCHMARK(BM_ArrayFillSum1M, kMillisecond);
KALVEX_VM_BENCHMARK(BM_FileLevelArray100x10K, kMillisecond);
KALVEX_VM_BENCHMARK(BM_HandlerCalls1000, kMicrosecond);
KALVEX_VM_BENCHMARK(BM_HandlerCalls1000LargeModule, kMicrosecond);
KALVEX_VM_BENCHMARK(BM_HandlerCalls1000Double, kMicrosecond);
KALVEX_VM_BENCHMARK(BM_HandlerCalls1000Float, kMicrosecond);
KALVEX_VM_BENCHMARK(BM_HandlerCalls1000Bool, kMicrosecond);
KALVEX_VM_BENCHMARK(BM_HandlerCalls1000Vector, kMicrosecond);
