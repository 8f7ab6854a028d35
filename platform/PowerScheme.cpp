/*
 * Answers scheme calls with fixed results and records each by name in one list that all threads
 * share under a mutex; the list grows until it is cleared.
 */
#include "platform/PowerScheme.h"

#include <mutex>

namespace
{
std::mutex g_PowerLock;
std::vector<std::string> g_PowerTrace;

void trace(std::string call)
{
  std::lock_guard lock(g_PowerLock);
  g_PowerTrace.push_back(std::move(call));
}
} // namespace

BOOL GetActivePwrScheme(UINT* index)
{
  trace("GetActivePwrScheme");
  if (index)
    *index = 0;
  return FALSE;
}

// TRUE without a single callback stands for an enumeration that succeeded and found nothing.
BOOL EnumPwrSchemes(PowerSchemeEnumProc, void*)
{
  trace("EnumPwrSchemes");
  return TRUE;
}

BOOL SetActivePwrScheme(UINT index)
{
  trace("SetActivePwrScheme " + std::to_string(index));
  return FALSE;
}

PowerGetActiveSchemeFn findPowerGetActiveScheme()
{
  trace("PowerGetActiveScheme?");
  return nullptr;
}

PowerSetActiveSchemeFn findPowerSetActiveScheme()
{
  trace("PowerSetActiveScheme?");
  return nullptr;
}

std::vector<std::string> powerSchemeTrace()
{
  std::lock_guard lock(g_PowerLock);
  return g_PowerTrace;
}

void clearPowerSchemeTrace()
{
  std::lock_guard lock(g_PowerLock);
  g_PowerTrace.clear();
}
