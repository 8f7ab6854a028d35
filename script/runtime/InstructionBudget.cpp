#include "script/runtime/InstructionBudget.h"

// A runaway script is stopped after about 40 ms when its loop is empty and about 320 ms when the
// loop body has 14 instructions (Release build); a longer body runs longer in proportion.
std::int64_t g_expInstructionBudget = 10000000;
