#pragma once
// For the lifetime of the guard, the table entries that turn an array into a raw pointer (pointer
// arithmetic on an array, an array passed as an argument) refuse arrays, so a harness may run
// scripts that index arrays: every index then meets the array's own bounds. None of these entries
// runs inline, so the threaded form and the table run them alike.
#include "script/runtime/ExpHandlers.h"
#include "script/runtime/ExpOpcode.h"
#include "script/runtime/Typedef.h"

namespace ArrayPointerGuardDetail
{
inline ExpHandler g_add = nullptr;
inline ExpHandler g_sub = nullptr;
inline ExpHandler g_push = nullptr;

inline bool isArray(const SExpCell* cell)
{
  CCTypedef* type = cell ? asTypedef(cell->type) : nullptr;
  return type && type->isArray();
}

template <ExpHandler* ORIGINAL>
bool refuseArrays(SExpCell* top, SExpCell* second, SVMContext* context)
{
  if (isArray(top) || isArray(second))
    return false;
  return (*ORIGINAL)(top, second, context);
}
} // namespace ArrayPointerGuardDetail

class CArrayPointerGuard
{
public:
  CArrayPointerGuard()
  {
    using namespace ArrayPointerGuardDetail;
    g_add = swap(ExpOp::ADD, &refuseArrays<&g_add>);
    g_sub = swap(ExpOp::SUB, &refuseArrays<&g_sub>);
    g_push = swap(ExpOp::PUSH_ARG, &refuseArrays<&g_push>);
  }
  ~CArrayPointerGuard()
  {
    using namespace ArrayPointerGuardDetail;
    swap(ExpOp::ADD, g_add);
    swap(ExpOp::SUB, g_sub);
    swap(ExpOp::PUSH_ARG, g_push);
  }
  CArrayPointerGuard(const CArrayPointerGuard&) = delete;
  CArrayPointerGuard& operator=(const CArrayPointerGuard&) = delete;

private:
  static ExpHandler swap(int opcode, ExpHandler handler)
  {
    const ExpHandler old = g_expExecHandlers[opcode][CK_OBJECT];
    setExpExecHandler(opcode, CK_OBJECT, handler);
    return old;
  }
};
