#pragma once
// Reads bytes as a channel-27 packet into a blocks array, then asks of it what the world asks
// afterwards (a step, a ray through the village, its own packet): the path every input of the
// fuzzer and of the corpus replay takes.
#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
class CBlocksArray;
}

// The size of the packet the array writes back.
int readArrayPlacementBytes(SimulationSystem::CBlocksArray* array, const std::uint8_t* data, std::size_t size);
