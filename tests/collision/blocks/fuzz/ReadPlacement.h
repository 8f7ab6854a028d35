#pragma once
// Reads bytes as a channel-27 packet into a replica static block, then asks of it what the world
// asks afterwards (its health, its own packet, a ray through it): the path every input of the
// fuzzer and of the corpus replay takes.
#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
class CStaticBlock;
}

// The number of parts the block holds a level for after reading.
int readBlockPlacementBytes(SimulationSystem::CStaticBlock* block, const std::uint8_t* data, std::size_t size);
