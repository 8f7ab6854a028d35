#include "script/runtime/InstructionBudget.h"

// Enough for a million turns of a counting loop (7 instructions each); a runaway loop is stopped
// within about 10 ms when it is empty and about 85 ms when each turn runs 200 statements on
// file-level doubles (Release build), its slowest ordinary work.
std::int64_t g_expInstructionBudget = 8000000;
