#pragma once

#include <cstdint>

// Units a run may spend before it is ended with a runtime message naming where it stopped, so a
// runaway script cannot hang the simulation thread. The units count executed work: a turn of a
// loop spends the instructions it spans when it jumps back, a call the length of the callee's
// body, a return one. Each run keeps its own countdown in its context, starting from this value;
// 0 means no limit.
extern std::int64_t g_expInstructionBudget;
