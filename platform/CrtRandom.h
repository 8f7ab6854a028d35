#pragma once
// The classic C run-time generator: 15-bit results (0..32767), seed 1 until seeded.
// Several computations depend on that range, so the whole process uses this one.
#include <cstdint>

constexpr int CRT_RAND_MAX = 0x7FFF;

int crtRand();
void crtSrand(std::uint32_t seed);

// Tests may replace the source; nullptr restores the generator.
using CrtRandSource = int (*)();
void crtSetRandSource(CrtRandSource source);
