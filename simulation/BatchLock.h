#pragma once
// Batch records are taken from bodies' steps (on workers too) and from code that holds the world
// mutex already, so their allocation and the end-of-frame flush share a lock of their own.
#include <mutex>

namespace SimulationSystem
{
std::recursive_mutex& batchLock();
} // namespace SimulationSystem
