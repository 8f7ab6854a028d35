#pragma once

#include <cstdint>

struct SVMContext;

// A run may execute at most this many instructions before it is ended with a runtime message,
// so a runaway script cannot hang the simulation thread. 0 means no limit.
extern std::int64_t g_expInstructionBudget;

// Starts a run's budget; the interpreter calls it when a run starts.
void beginInstructionBudget(SVMContext* context);

// Starts the budget when a function is entered straight from the host (its return record ends
// the run), so calls of entry points are limited even where the run start is not seen.
void beginInstructionBudgetAtEntry(SVMContext* context);

// Counts instructions at backward jumps and calls; false (reported) once the budget is spent.
bool spendInstructionBudget(SVMContext* context, std::int64_t instructions);
