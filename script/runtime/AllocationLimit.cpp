/*
 * Holds the process-wide allocation limit, which starts at 67108864 bytes.
 */
#include "script/runtime/AllocationLimit.h"

std::uint64_t g_expAllocationLimit = EXP_DEFAULT_ALLOCATION_LIMIT;
