#include "script/compiler/ExpCompiler.h"
#include "script/runtime/BaseType.h"
#include "script/runtime/CodeModule.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/HashedName.h"
#include "script/runtime/InstructionBudget.h"
#include "script/runtime/ScalarTypes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The same programs run on lua5.4 by compare_lua.sh; ours are compiled from script source.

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
  explicit SProgram(const char* text)
    : compiler(text)
  {
    if (!compiler.compile("bench.c", module))
      compiler.flushMessages(&error);
  }

  CSourceCompiler compiler;
  CCodeModule module{&compiler};
  CExpVM vm;
  std::string error;
};

// The comparison runs without a budget, as Lua does.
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

// The value of the file-level variable r after the top-level code ran.
bool runTopLevel(SProgram& program, CExeInst& instance, std::int32_t& value)
{
  if (!program.vm.evaluate(&program.module, &instance, nullptr))
    return false;
  const auto key = std::uint32_t(makeHashedName("r").hash);
  for (const CExeInst::SInstanceRecord& record : instance.instances())
  {
    if (record.key != key || record.cell == nullptr)
      continue;
    SExpCell cell = *record.cell;
    if (cell.type != nullptr)
      cell.type->resolveAccess(nullptr, cell);
    value = cellToInt(cell);
    return true;
  }
  return false;
}

// Every run takes a fresh instance, as a new object would; its variables and arrays go with it.
void runProgram(benchmark::State& state, const char* text, std::int32_t expected)
{
  SNoBudget unlimited;
  SProgram program(text);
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
constexpr std::int32_t ARRAY_COUNT = 1000000;
const std::int32_t s_arraySum = std::int32_t(std::uint32_t(std::int64_t(ARRAY_COUNT) * (ARRAY_COUNT - 1) / 2));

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
  std::vector<std::int32_t> data(ARRAY_COUNT);
  PCBaseType pointer = makePointerType(makeIntType());
  const SExpCell args[2] = {{addressValue(data.data()), CK_OBJECT, pointer.get()},
                            {std::uint64_t(ARRAY_COUNT), CK_INT, nullptr}};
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

void BM_HandlerCalls1000(benchmark::State& state)
{
  SProgram program(s_handler);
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
}
// How long a runaway script runs before the default budget (10,000,000 units) stops it.
void runUntilStopped(benchmark::State& state, const std::string& text)
{
  SProgram program(text.c_str());
  program.vm.setLogPath("/dev/null");
  for (auto _ : state)
  {
    if (program.vm.evaluate(&program.module, &program.instance, nullptr))
    {
      state.SkipWithError("the runaway script was not stopped");
      return;
    }
    program.vm.flushErrors(false, nullptr);
  }
}

void BM_RunawayEmptyLoopStopped(benchmark::State& state)
{
  runUntilStopped(state, "source bench.c\nloop:\nJUMP @loop\n");
}

// The loop of BM_IntegerLoop10M without its end: 14 instructions per unit.
void BM_RunawayBodyLoopStopped(benchmark::State& state)
{
  std::string text = s_loop;
  text.replace(text.find("LDI_I 10000000"), 14, "LDI_I 2000000000");
  runUntilStopped(state, text);
}
} // namespace

BENCHMARK(BM_RunawayEmptyLoopStopped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunawayBodyLoopStopped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegerLoop10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileLevelLoop10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFillSum1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileLevelArray100x10K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandlerCalls1000)->Unit(benchmark::kMicrosecond);
