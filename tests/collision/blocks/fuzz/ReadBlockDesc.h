#pragma once
// Reads bytes as a block's damage description and asks it what the damage rules ask: the path
// every input of the fuzzer and of the corpus replay takes.
#include <cstddef>
#include <cstdint>

// The number of parts the description names rules for; −1 when the bytes are no configuration.
int readBlockDescBytes(const std::uint8_t* data, std::size_t size);
