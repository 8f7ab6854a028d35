#include "bench/support/CountedAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<std::int64_t> s_allocations{0};

void* countedAllocation(std::size_t size) noexcept
{
  s_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
} // namespace

std::int64_t BenchSupport::allocationCount()
{
  return s_allocations.load(std::memory_order_relaxed);
}

// Every form that frees through the plain delete allocates here too, so each block pairs malloc
// with free (the library's temporary buffers use the non-throwing form); the array and aligned
// forms keep their own pairs.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size)
{
  if (void* block = countedAllocation(size))
    return block;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  return countedAllocation(size);
}

void operator delete(void* block) noexcept
{
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
  std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
  std::free(block);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
