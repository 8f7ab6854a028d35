#pragma once
// Compiles one script source and runs it through the machine's threaded form and through the
// execution table on fresh instances of the module; shared by the fuzzer and the corpus test.
#include <cstddef>
#include <cstdint>
#include <string>

// 0 when the source did not compile, 1 when it makes raw pointers (whose target is the script
// author's) and was not run, 2 when it ran both ways; a divergence leaves both outcomes in
// divergence, which is emptied first.
int pathRunAlike(const std::uint8_t* data, std::size_t size, std::string& divergence);
