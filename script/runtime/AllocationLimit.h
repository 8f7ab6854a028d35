#pragma once

#include <cstdint>

// Bytes of live malloc/realloc blocks one execution instance may hold; a request beyond it gives
// the script a null pointer and one runtime message, so a script cannot exhaust the server's
// memory. 0 means no limit.
extern std::uint64_t g_expAllocationLimit;

constexpr std::uint64_t EXP_DEFAULT_ALLOCATION_LIMIT = std::uint64_t(64) << 20;
