#include "script/runtime/InstructionBudget.h"

// A runaway script is stopped after about 60 ms when its loop is empty and about 330 ms when the
// loop computes s = s + i % 7 (Release build); a longer body runs longer in proportion.
std::int64_t g_expInstructionBudget = 10000000;
