/*
 * Times single operations of the script runtime: finding struct members and registered functions,
 * storing and converting cells, querying a derived type, allocating structs and calling a native
 * method. Each row prepares its types before the loop and hands results to DoNotOptimize, so that
 * the work is not removed. Only the bound method row creates a VM; the others pass a null context
 * or none. Cells that an operation changes are made anew in each iteration, so every pass starts
 * from the same input.
 */
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExeInst.h"
#include "script/runtime/ExpVM.h"
#include "script/runtime/MethodRef.h"
#include "script/runtime/ScalarTypes.h"
#include "script/runtime/Struct.h"
#include "script/runtime/Typedef.h"
#include "script/runtime/VMContext.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
std::shared_ptr<CCStruct> makeWideStruct(int members)
{
  auto type = std::make_shared<CCStruct>("wide");
  for (int i = 0; i < members; ++i)
    type->addField(makeIntType(), makeHashedName(("m" + std::to_string(i)).c_str()));
  return type;
}

void BM_FindMember(benchmark::State& state)
{
  auto type = makeWideStruct(int(state.range(0)));
  // Asks for the member added last: with 4 members that is m3, with 128 it is m127. The name is
  // hashed here, outside the timing.
  const SHashedName name = makeHashedName(("m" + std::to_string(state.range(0) - 1)).c_str());
  SVMContext* ctx = nullptr;
  for (auto _ : state)
  {
    SExpCell cell{0x1000, CK_OBJECT | CK_BYREF, type.get()};
    benchmark::DoNotOptimize(type->findMember(ctx, cell, name));
    benchmark::DoNotOptimize(cell);
  }
}
BENCHMARK(BM_FindMember)->Arg(4)->Arg(32)->Arg(128);

void BM_ScalarStoreAndLoad(benchmark::State& state)
{
  CCshort type;
  std::int16_t storage = 0;
  SExpCell source;
  setCellDouble(source, 1234.75);
  for (auto _ : state)
  {
    // The cell refers to storage by address. The same cell is the target of the store and then the
    // source of the load, so it has to be rebuilt for the next pass.
    SExpCell dest{addressValue(&storage), CK_OBJECT | CK_BYREF, &type};
    type.assignFromCell(nullptr, dest, source);
    type.resolveAccess(nullptr, dest);
    benchmark::DoNotOptimize(dest);
  }
}
BENCHMARK(BM_ScalarStoreAndLoad);

void BM_ConvertCellKind(benchmark::State& state)
{
  for (auto _ : state)
  {
    SExpCell cell;
    setCellDouble(cell, -1.5);
    convertCellKind(cell, CK_INT | CK_UNSIGNED);
    convertCellKind(cell, CK_FLOAT);
    benchmark::DoNotOptimize(cell);
  }
}
BENCHMARK(BM_ConvertCellKind);

void BM_DerivedTypeHashAndName(benchmark::State& state)
{
  auto type = std::make_shared<CCTypedef>(std::make_shared<CCTypedef>(makeIntType(), 4, false), 3, false);
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(type->getTypeHash());
    benchmark::DoNotOptimize(type->getName().size());
    benchmark::DoNotOptimize(type->getSize());
  }
}
BENCHMARK(BM_DerivedTypeHashAndName);

bool nativeNothing(SExpCell*, std::int32_t, SExpCell*, SVMContext*)
{
  return true;
}

void BM_RegistryFindFunction(benchmark::State& state)
{
  CBuiltinRegistry registry;
  for (int i = 0; i < 200; ++i)
    registry.registerFunction(("function" + std::to_string(i)).c_str(), nativeNothing, "");
  // Hashed once before the loop, so the row times the lookup among 200 functions and not the
  // hashing.
  const SHashedName name = makeHashedName("function150");
  for (auto _ : state)
    benchmark::DoNotOptimize(registry.findFunction(name));
}
BENCHMARK(BM_RegistryFindFunction);

void BM_AllocStruct(benchmark::State& state)
{
  auto type = makeWideStruct(8);
  const SExpCell describing{0, CK_OBJECT | CK_BYREF, type.get()};
  SVMContext* ctx = nullptr;
  auto inst = std::make_unique<CExeInst>();
  int count = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(inst->allocStruct(describing, false, ctx));
    // After 4,096 structs the instance is replaced with the clock stopped. This limits how much
    // memory a long run gathers and keeps the release of the old instance out of the result.
    if (++count == 4096)
    {
      state.PauseTiming();
      inst = std::make_unique<CExeInst>();
      count = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_AllocStruct);

struct SVec
{
  float x = 1;
  float sum(float a, float b) { return x + a + b; }
};

void BM_BoundMethodWithDefault(benchmark::State& state)
{
  CExpVM vm;
  SVMContext* ctx = vm.context();
  // The cell with 10 is the default for the second parameter. The call passes one argument, 2, so
  // sum returns 1 + 2 + 10 = 13.
  CDirectStructMethod<SVec, float, float, float> method("vec::sum", &SVec::sum, {SExpCell{10, CK_INT, nullptr}});
  SVec object;
  SExpCell arg;
  setCellFloat(arg, 2.0f);
  for (auto _ : state)
  {
    ctx->pushArgument(arg);
    ctx->pushObjectPointer(&object);
    SExpCell result;
    method.call(&ctx->m_Args[ctx->m_ArgTop + 1], 1, &result, ctx);
    // Gives back the slot of the pushed argument; without it each iteration would leave one more
    // on the argument stack.
    ++ctx->m_ArgTop;
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_BoundMethodWithDefault);
} // namespace
