#include "script/runtime/CodeModule.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/InstructionBudget.h"
#include "script/runtime/ScalarTypes.h"
#include "tests/script/support/ScriptAssembler.h"
#include "tests/script/support/TestCompiler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// The same programs run on lua5.4 by compare_lua.sh.

namespace
{
const char* const s_fib = R"(
source bench.c
  LDI_I 27
  PUSH_ARG
  CALL fib
  ADD_SP 1
  JUMP @end
func fib n +ret
  LDS 2
  LDI_I 2
  LESS drop=1
  BRZ_ER @recurse
  LDS 2
  SP_RESTORE 0
  RET 1
recurse:
  LDS 2
  LDI_I 1
  SUB drop=1
  PUSH_ARG
  CALL fib
  ADD_SP 1
  LDS 2
  LDI_I 2
  SUB drop=1
  PUSH_ARG
  CALL fib
  ADD_SP 1
  ADD drop=1
  SP_RESTORE 0
  RET 1
end
end:
)";

// s = s + i % 7 for i in 0 .. 9999999
const char* const s_loop = R"(
source bench.c
  SP_STORE
  LDI_I 0
  REFERENCE local s
  ASSIGN drop=2 init
  LDI_I 0
  REFERENCE local i
  ASSIGN drop=2 init
loop:
  LDS 1
  LDI_I 10000000
  LESS drop=1
  BRZ_ER @done
  LDS 2
  LDS 1
  LDI_I 7
  MOD drop=1
  ADD drop=1
  LDS 2
  ASSIGN drop=2
  LDS 1
  PRE_INC drop=1
  JUMP @loop
done:
  LDS 2
)";

// arr(p, n): p[i] = i for every i, then the sum of p[0 .. n-1]
const char* const s_array = R"(
source bench.c
  JUMP @end
func arr p n +ret
  LDI_I 0
  REFERENCE local i
  ASSIGN drop=2 init
  LDI_I 0
  REFERENCE local s
  ASSIGN drop=2 init
fill:
  LDS 2
  LDS 5
  LESS drop=1
  BRZ_ER @filled
  LDS 2
  LDS 4
  LDS 2
  ARRAYRESOLVE drop=1
  ASSIGN drop=2
  LDS 2
  PRE_INC drop=1
  JUMP @fill
filled:
  LDI_I 0
  LDS 2
  ASSIGN drop=2
sum:
  LDS 2
  LDS 5
  LESS drop=1
  BRZ_ER @done
  LDS 1
  LDS 4
  LDS 2
  ARRAYRESOLVE drop=1
  ADD drop=1
  LDS 1
  ASSIGN drop=2
  LDS 2
  PRE_INC drop=1
  JUMP @sum
done:
  LDS 1
  SP_RESTORE 0
  RET 1
end
end:
)";

// A small handler as the game calls them: h(a, b) returns a + b.
const char* const s_handler = R"(
source bench.c
  JUMP @end
func h a b +ret
  LDS 2
  LDS 3
  ADD drop=1
  SP_RESTORE 0
  RET 1
end
end:
)";

struct SProgram
{
  explicit SProgram(const char* text)
  {
    if (!assembleModule(module, text, &error))
      module.code.clear();
  }

  CTestCompiler compiler;
  CCodeModule module{&compiler};
  CExeInst instance{&module};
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

void runTopLevel(benchmark::State& state, const char* text, std::int64_t expected)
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
    SExpCell result;
    if (!program.vm.evaluate(&program.module, &program.instance, &result) ||
        std::int64_t(result.value) != expected)
    {
      state.SkipWithError("wrong result");
      return;
    }
  }
}

void BM_Fib27(benchmark::State& state)
{
  runTopLevel(state, s_fib, 196418);
}

void BM_IntegerLoop10M(benchmark::State& state)
{
  runTopLevel(state, s_loop, 29999994);
}

void BM_ArrayFillSum1M(benchmark::State& state)
{
  SNoBudget unlimited;
  SProgram program(s_array);
  const std::int32_t count = 1000000;
  std::vector<std::int32_t> data(count);
  PCBaseType pointer = makePointerType(makeIntType());
  const SExpCell args[2] = {{addressValue(data.data()), CK_OBJECT, pointer.get()},
                            {std::uint64_t(count), CK_INT, nullptr}};
  const std::int32_t entry = program.module.findFunction("arr", 2);
  const std::int64_t expected = std::int64_t(count) * (count - 1) / 2;
  for (auto _ : state)
  {
    SExpCell result;
    // The sum wraps in an int, as the script's int does.
    if (!program.vm.call(&program.instance, entry, &result, args, 2) ||
        std::int32_t(result.value) != std::int32_t(std::uint32_t(expected)))
    {
      state.SkipWithError("wrong result");
      return;
    }
  }
}

void BM_HandlerCalls1000(benchmark::State& state)
{
  SProgram program(s_handler);
  const std::int32_t entry = program.module.findFunction("h", 2);
  for (auto _ : state)
  {
    std::int64_t sum = 0;
    for (int i = 0; i < 1000; ++i)
    {
      const SExpCell args[2] = {{std::uint64_t(i), CK_INT, nullptr}, {std::uint64_t(sum), CK_INT, nullptr}};
      SExpCell result;
      if (!program.vm.call(&program.instance, entry, &result, args, 2))
      {
        state.SkipWithError("call failed");
        return;
      }
      sum = std::int64_t(result.value);
    }
    benchmark::DoNotOptimize(sum);
  }
}
} // namespace

BENCHMARK(BM_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegerLoop10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFillSum1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandlerCalls1000)->Unit(benchmark::kMicrosecond);
