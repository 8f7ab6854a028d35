#pragma once

#include <cstdint>

// Units a run may spend before it is ended with a runtime message, so a runaway script cannot hang
// the simulation thread: one unit per backward jump, call and return. Each run keeps its own
// countdown in its context, starting from this value; 0 means no limit.
extern std::int64_t g_expInstructionBudget;
