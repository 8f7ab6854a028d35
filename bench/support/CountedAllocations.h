#pragma once

#include <cstdint>

// Linking this replaces the program's global operator new and delete with malloc and free that
// count every allocation, so a benchmark can show that its loop makes none.
namespace BenchSupport
{
std::int64_t allocationCount();
} // namespace BenchSupport
