#include "script/runtime/InstructionBudget.h"

#include "script/runtime/ExpOpcode.h"
#include "script/runtime/VMContext.h"

#include <vector>

std::int64_t g_expInstructionBudget = 10000000;

namespace
{
// Runs never overlap on one thread's context, so one record per thread is enough.
struct SRunBudget
{
  const SVMContext* context = nullptr;
  const void* instance = nullptr;
  const void* module = nullptr;
  std::int64_t left = 0;
};

thread_local SRunBudget t_budget;
} // namespace

void beginInstructionBudget(SVMContext* context)
{
  t_budget.context = context;
  t_budget.instance = context->m_Instance;
  t_budget.module = context->m_Module;
  t_budget.left = g_expInstructionBudget;
}

bool spendInstructionBudget(SVMContext* context, std::int64_t instructions)
{
  if (g_expInstructionBudget <= 0)
    return true;
  // A run of another instance or module is another run; its budget starts afresh.
  if (t_budget.context != context || t_budget.instance != context->m_Instance ||
      t_budget.module != context->m_Module)
    beginInstructionBudget(context);
  t_budget.left -= instructions;
  if (t_budget.left >= 0)
    return true;
  context->reportError(VME_TEXT, "instruction budget exceeded");
  t_budget.left = g_expInstructionBudget; // a later run starts afresh
  return false;
}
