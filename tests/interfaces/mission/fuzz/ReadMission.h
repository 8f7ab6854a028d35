#pragma once
// Reads bytes as a mission file and, when they are one, builds its landscape and runs its
// scenario a few steps: the path every input of the fuzzer and of the corpus replay takes.
#include <cstddef>
#include <cstdint>

// True when the bytes were accepted as a mission.
bool readMissionBytes(const std::uint8_t* data, std::size_t size);
