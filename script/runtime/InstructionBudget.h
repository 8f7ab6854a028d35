#pragma once

#include <cstdint>

struct SVMContext;

// A run may execute at most this many instructions before it is ended with a runtime message,
// so a runaway script cannot hang the simulation thread. 0 means no limit.
extern std::int64_t g_expInstructionBudget;

// Starts a run's budget; the interpreter calls it when a run starts.
void beginInstructionBudget(SVMContext* context);

// Counts instructions at backward jumps and calls; false (reported) once the budget is spent.
bool spendInstructionBudget(SVMContext* context, std::int64_t instructions);
