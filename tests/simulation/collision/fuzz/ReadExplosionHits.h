#pragma once
// Reads bytes as a message-51 record (its 32-bit explosion count, then the stream) and walks what
// was read: the path every input of the fuzzer and of the corpus replay takes.
#include <cstddef>
#include <cstdint>

// The number of hits read, or −1 when the stream was refused.
int readExplosionHitBytes(const std::uint8_t* data, std::size_t size);
