#pragma once
// Reads bytes as a collision object file with its companion and keyframe file and, when they make
// an object, places it, animates it and queries it: the path every input of the fuzzer and of the
// corpus replay takes. The three files are separated by lines "====".
#include <cstddef>
#include <cstdint>

// True when the bytes made an object.
bool readCollisionBytes(const std::uint8_t* data, std::size_t size);
