#pragma once
// Plays bytes as a world track, and as a camera track, in a world of replay bodies: the path
// every input of the fuzzer and of the corpus replay takes.
#include <cstddef>
#include <cstdint>

// The number of ticks played; -1 when the bytes were refused as a world track.
int playTrackBytes(const std::uint8_t* data, std::size_t size);
