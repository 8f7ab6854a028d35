#pragma once
// Reads bytes as a channel-27 packet into a forest body, then asks of it what the world asks
// afterwards (a step, a gathering and a ray among the trees, its own packet): the path every input
// of the fuzzer and of the corpus replay takes.
#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
class CForestBody;
}

// The number of broken and moving trees the forest holds after reading.
int readForestPlacementBytes(SimulationSystem::CForestBody* forest, const std::uint8_t* data, std::size_t size);
