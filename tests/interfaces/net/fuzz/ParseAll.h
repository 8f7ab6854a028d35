#pragma once
// Runs every parser of the hub protocol over one input; shared by the fuzzer and the corpus test.
#include <cstddef>
#include <cstdint>

// Returns the number of frames and records that decoded cleanly.
int netParseAll(const std::uint8_t* data, std::size_t size);
