#pragma once
// Free host functions as natives: declared as plain C++ functions, their argument cells and result
// converted by the binding rules (ExpValue.h). A function whose first parameter is SVMContext*
// receives the running context there.
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/ExpValue.h"

template <class R, class... A>
bool callExpNative(R (*function)(A...), SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  if (count != std::int32_t(sizeof...(A)))
    return false;
  return invokeWithCells<R, A...>(args, result, ctx, function);
}

template <class R, class... A>
bool callExpNative(R (*function)(SVMContext*, A...), SExpCell* args, std::int32_t count, SExpCell* result,
                   SVMContext* ctx)
{
  if (count != std::int32_t(sizeof...(A)))
    return false;
  return invokeWithCells<R, A...>(args, result, ctx, function, ctx);
}

// The native of one C++ function: refuses another argument count.
template <auto FUNCTION>
bool expNative(SExpCell* args, std::int32_t count, SExpCell* result, SVMContext* ctx)
{
  return callExpNative(FUNCTION, args, count, result, ctx);
}

// Registers FUNCTION under name with its argument text; the function index, or -1.
template <auto FUNCTION>
std::int32_t registerExpNative(CBuiltinRegistry& registry, const char* name, const char* arguments)
{
  return registry.registerFunction(name, &expNative<FUNCTION>, arguments);
}
