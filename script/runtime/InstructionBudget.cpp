#include "script/runtime/InstructionBudget.h"

// A loop of a few instructions spends its 10,000,000 units in well under a second.
std::int64_t g_expInstructionBudget = 10000000;
