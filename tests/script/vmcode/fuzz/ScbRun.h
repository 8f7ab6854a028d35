#pragma once
// Loads one compiled script file from bytes and runs what the loader accepts under a small
// instruction budget; shared by the fuzzer and the corpus test.
#include <cstddef>
#include <cstdint>

class CCodeModule;

// Whether the module makes raw pointers as C does; what such code reads or writes is its author's,
// so the harnesses load it but do not run it.
bool makesRawPointers(const CCodeModule& module);

// Runs the top-level code and then every function once under an instruction budget of budget, on a
// fresh instance, with arrays kept from turning into pointers; the run's messages are dropped.
void runUnderBudget(CCodeModule& module, std::int64_t budget);

// 0 when the loader refused the file, 1 when it loaded, 2 when its code also ran.
int scbLoadAndRun(const std::uint8_t* data, std::size_t size);
