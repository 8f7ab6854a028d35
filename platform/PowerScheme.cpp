#include "platform/PowerScheme.h"

#include <mutex>

namespace
{
std::mutex g_PowerLock;
std::vector<std::string> g_PowerTrace;
std::function<void(const std::string&)> g_PowerLog;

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

BOOL EnumPwrSchemes(PowerSchemeEnumProc, void*)
{
  trace("EnumPwrSchemes");
  return TRUE;
}

BOOL SetActivePwrScheme(UINT index)
{
  trace("SetActivePwrScheme " + std::to_string(index));
  std::function<void(const std::string&)> log;
  {
    std::lock_guard lock(g_PowerLock);
    log = g_PowerLog;
  }
  if (log)
    log("NOTICE: No power schemes on this system, power settings left unchanged.");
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

void setPowerSchemeLog(std::function<void(const std::string& line)> log)
{
  std::lock_guard lock(g_PowerLock);
  g_PowerLog = std::move(log);
}
