#include "base/SmartPtr.h"

namespace
{
// Made before main (static initialisation) and never destroyed, so handles released by static
// destructors still find their mutex.
std::recursive_mutex* makeMutexes()
{
  static auto* mutexes = new std::recursive_mutex[SMART_MUTEX_COUNT];
  return mutexes;
}
std::recursive_mutex* g_pSmartMutexes = makeMutexes();
} // namespace

std::recursive_mutex& smartPtrMutex(int index)
{
  if (!g_pSmartMutexes)
    g_pSmartMutexes = makeMutexes();
  int slot = ((index % SMART_MUTEX_COUNT) + SMART_MUTEX_COUNT) % SMART_MUTEX_COUNT;
  return g_pSmartMutexes[slot];
}
