#pragma once
// Compiles one script source with our compiler and runs what it accepts under a small instruction
// budget; shared by the fuzzer and the corpus test.
#include <cstddef>
#include <cstdint>

// 0 when the source did not compile, 1 when it compiled but makes raw pointers and was not run,
// 2 when its code also ran.
int compileAndRun(const std::uint8_t* data, std::size_t size);
