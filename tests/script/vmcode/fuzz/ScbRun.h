#pragma once
// Loads one compiled script file from bytes and runs what the loader accepts under a small
// instruction budget; shared by the fuzzer and the corpus test.
#include <cstddef>
#include <cstdint>

// 0 when the loader refused the file, 1 when it loaded, 2 when its code also ran.
int scbLoadAndRun(const std::uint8_t* data, std::size_t size);
