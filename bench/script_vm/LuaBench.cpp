// The programs of programs.lua run on lua5.4 through its C API in the same process as ours: the
// in-script programs with one call each, and the host calls as 1,000 lua_pcall calls from C.
#include "MinStatistic.h"

#include <lua.hpp>

#include <string>

namespace
{
// One Lua state with the table of programs.lua at the top of its stack.
class CLuaPrograms
{
public:
  CLuaPrograms()
    : m_pState(luaL_newstate())
  {
    luaL_openlibs(m_pState);
    if (luaL_dofile(m_pState, KALVEX_LUA_PROGRAMS) != LUA_OK)
    {
      m_sError = lua_tostring(m_pState, -1);
      lua_pop(m_pState, 1);
    }
    else if (!lua_istable(m_pState, -1))
    {
      m_sError = "programs.lua returned no table";
    }
  }
  ~CLuaPrograms() { lua_close(m_pState); }
  CLuaPrograms(const CLuaPrograms&) = delete;
  CLuaPrograms& operator=(const CLuaPrograms&) = delete;

  lua_State* state() const { return m_pState; }
  const std::string& error() const { return m_sError; }

  // Pushes the program of that name.
  bool push(const char* name)
  {
    lua_getfield(m_pState, -1, name);
    if (lua_isfunction(m_pState, -1))
      return true;
    lua_pop(m_pState, 1);
    m_sError = std::string("no program ") + name;
    return false;
  }

private:
  lua_State* m_pState;
  std::string m_sError;
};

// Calls the program without arguments once per iteration and checks its integer result.
void runLua(benchmark::State& state, const char* name, lua_Integer expected)
{
  CLuaPrograms lua;
  lua_State* L = lua.state();
  for (auto _ : state)
  {
    if (!lua.error().empty() || !lua.push(name) || lua_pcall(L, 0, 1, 0) != LUA_OK)
    {
      state.SkipWithError(lua.error().empty() ? lua_tostring(L, -1) : lua.error().c_str());
      return;
    }
    const lua_Integer result = lua_tointeger(L, -1);
    lua_pop(L, 1);
    if (result != expected)
    {
      state.SkipWithError("wrong result");
      return;
    }
  }
}

void BM_Lua_Fib27(benchmark::State& state)
{
  runLua(state, "fib", 196418);
}

void BM_Lua_IntegerLoop10M(benchmark::State& state)
{
  runLua(state, "loop", 29999994);
}

void BM_Lua_FileLevelLoop10M(benchmark::State& state)
{
  runLua(state, "fileLoop", 29999994);
}

// Lua's integers do not wrap at 32 bits as the script's int does.
constexpr lua_Integer ARRAY_COUNT = 1000000;

void BM_Lua_ArrayFillSum1MGrowing(benchmark::State& state)
{
  runLua(state, "array", ARRAY_COUNT * (ARRAY_COUNT - 1) / 2);
}

// A table of a million slots made once by the host and filled by every run, as ours fills the
// host's buffer.
void BM_Lua_ArrayFillSum1M(benchmark::State& state)
{
  CLuaPrograms lua;
  lua_State* L = lua.state();
  lua_createtable(L, int(ARRAY_COUNT), 0);
  const int table = lua_gettop(L);
  lua_pushvalue(L, table - 1); // the programs back on top
  for (auto _ : state)
  {
    if (!lua.error().empty() || !lua.push("arrayInto"))
    {
      state.SkipWithError(lua.error().c_str());
      return;
    }
    lua_pushvalue(L, table);
    lua_pushinteger(L, ARRAY_COUNT);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK || lua_tointeger(L, -1) != ARRAY_COUNT * (ARRAY_COUNT - 1) / 2)
    {
      state.SkipWithError("wrong result");
      return;
    }
    lua_pop(L, 1);
  }
}

void BM_Lua_FileLevelArray100x10K(benchmark::State& state)
{
  runLua(state, "fileArray", lua_Integer(100) * 10000 * 9999 / 2);
}

// h(a, b) called from the inside of a Lua loop.
void BM_Lua_HandlerCalls1000InScript(benchmark::State& state)
{
  runLua(state, "handlers", 499500);
}

// h(i, sum) called 1,000 times from C, as the game calls its handlers.
void BM_Lua_HandlerCalls1000(benchmark::State& state)
{
  CLuaPrograms lua;
  lua_State* L = lua.state();
  if (!lua.error().empty() || !lua.push("h"))
  {
    state.SkipWithError(lua.error().c_str());
    return;
  }
  const int h = lua_gettop(L);
  for (auto _ : state)
  {
    lua_Integer sum = 0;
    for (int i = 0; i < 1000; ++i)
    {
      lua_pushvalue(L, h);
      lua_pushinteger(L, i);
      lua_pushinteger(L, sum);
      if (lua_pcall(L, 2, 1, 0) != LUA_OK)
      {
        state.SkipWithError("call failed");
        return;
      }
      sum = lua_tointeger(L, -1);
      lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(sum);
  }
}

// 1,000 lua_pcall calls of the program with the arguments push gives for i and the sum so far; the
// final sum must be expected. Lua has no single floats: the float row calls with doubles too.
template <class PushArgs>
void luaKindCalls(benchmark::State& state, const char* name, PushArgs push, double expected)
{
  CLuaPrograms lua;
  lua_State* L = lua.state();
  if (!lua.error().empty() || !lua.push(name))
  {
    state.SkipWithError(lua.error().c_str());
    return;
  }
  const int handler = lua_gettop(L);
  for (auto _ : state)
  {
    lua_Number sum = 0;
    for (int i = 0; i < 1000; ++i)
    {
      lua_pushvalue(L, handler);
      push(L, i, sum);
      if (lua_pcall(L, 2, 1, 0) != LUA_OK)
      {
        state.SkipWithError("call failed");
        return;
      }
      sum = lua_tonumber(L, -1);
      lua_pop(L, 1);
    }
    if (sum != expected)
    {
      state.SkipWithError("wrong result");
      return;
    }
  }
}

void pushHalves(lua_State* L, int i, lua_Number sum)
{
  lua_pushnumber(L, i * 0.5);
  lua_pushnumber(L, sum);
}

void BM_Lua_HandlerCalls1000Double(benchmark::State& state)
{
  luaKindCalls(state, "h", pushHalves, 249750.0);
}

void BM_Lua_HandlerCalls1000Float(benchmark::State& state)
{
  luaKindCalls(state, "h", pushHalves, 249750.0);
}

// The vector is a table of three fields, made once and filled before each call.
void BM_Lua_HandlerCalls1000Vector(benchmark::State& state)
{
  luaKindCalls(state, "hv", [](lua_State* L, int i, lua_Number sum) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, "vector") != LUA_TTABLE)
    {
      lua_pop(L, 1);
      lua_createtable(L, 0, 3);
      lua_pushvalue(L, -1);
      lua_setfield(L, LUA_REGISTRYINDEX, "vector");
    }
    lua_pushnumber(L, i);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, 0.5);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, -0.5);
    lua_setfield(L, -2, "z");
    lua_pushnumber(L, sum);
  }, 499500.0);
}

void BM_Lua_HandlerCalls1000Bool(benchmark::State& state)
{
  luaKindCalls(state, "hb", [](lua_State* L, int i, lua_Number sum) {
    lua_pushboolean(L, i & 1);
    lua_pushinteger(L, lua_Integer(sum));
  }, 500.0);
}

// The loop shapes, with the results of bench_script_vm's rows of the same names.
void registerShapes()
{
  static const struct
  {
    const char* name;
    lua_Integer expected;
  } s_shapes[] = {
    {"ForCompound", 2000000}, {"ForPlus", 2000000},   {"WhileTwo", 3000000},   {"Nested2D", 49000000},
    {"CallInLoop", 1000000},  {"FileDouble", 500000}, {"FileVector", 3000000}, {"StringBuild", 488890},
    {"DoubleMix", 3338},      {"Switch", 2000000},    {"WhileAnd", 1000000},   {"StructMembers", 1000000},
    {"FunctionPointers", 750000}, {"StructArrays", 1005000},
  };
  for (const auto& shape : s_shapes)
  {
    const std::string program = std::string("shape") + shape.name;
    const lua_Integer expected = shape.expected;
    benchmark::RegisterBenchmark((std::string("BM_Lua_Shape") + shape.name).c_str(),
                                 [program, expected](benchmark::State& state) {
                                   runLua(state, program.c_str(), expected);
                                 })
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", fastestRun);
  }
}
const bool s_shapesRegistered = (registerShapes(), true);
} // namespace

KALVEX_VM_BENCHMARK(BM_Lua_Fib27, kMillisecond);
KALVEX_VM_BENCHMARK(BM_Lua_IntegerLoop10M, kMillisecond);
KALVEX_VM_BENCHMARK(BM_Lua_FileLevelLoop10M, kMillisecond);
KALVEX_VM_BENCHMARK(BM_Lua_ArrayFillSum1M, kMillisecond);
KALVEX_VM_BENCHMARK(BM_Lua_ArrayFillSum1MGrowing, kMillisecond);
KALVEX_VM_BENCHMARK(BM_Lua_FileLevelArray100x10K, kMillisecond);
KALVEX_VM_BENCHMARK(BM_Lua_HandlerCalls1000, kMicrosecond);
KALVEX_VM_BENCHMARK(BM_Lua_HandlerCalls1000InScript, kMicrosecond);
KALVEX_VM_BENCHMARK(BM_Lua_HandlerCalls1000Double, kMicrosecond);
KALVEX_VM_BENCHMARK(BM_Lua_HandlerCalls1000Float, kMicrosecond);
KALVEX_VM_BENCHMARK(BM_Lua_HandlerCalls1000Bool, kMicrosecond);
KALVEX_VM_BENCHMARK(BM_Lua_HandlerCalls1000Vector, kMicrosecond);
