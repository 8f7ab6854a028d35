#pragma once
// Runs the configuration reader and every SDS reader over one input; shared by the fuzzer and the
// corpus test.
#include <cstddef>
#include <cstdint>

// Returns the number of variables the reader found.
int sdsParseAll(const std::uint8_t* data, std::size_t size);
