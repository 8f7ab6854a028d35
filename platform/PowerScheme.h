#pragma once
// Power schemes of the Windows power management in POSIX terms: a Linux server has none, so
// the enumeration finds no scheme, activation quietly changes nothing, and the newer functions
// are not found by name. Every call is traced in order so tests can check the sequence.
#include "platform/WinTypes.h"

#include <string>
#include <vector>

struct SUserPowerPolicy
{
  BYTE m_uThrottlePolicyAc = 0;
  BYTE m_uThrottlePolicyDc = 0;
};

struct SPowerPolicy
{
  SUserPowerPolicy m_User;
};

struct SPowerGuid
{
  std::uint32_t m_uData1 = 0;
  std::uint16_t m_uData2 = 0;
  std::uint16_t m_uData3 = 0;
  std::uint8_t m_uData4[8] = {};
};

// The published high-performance scheme {8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}.
constexpr SPowerGuid GUID_HIGH_PERFORMANCE = {0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};

// Called once per scheme; returning FALSE stops the enumeration.
using PowerSchemeEnumProc = BOOL (*)(UINT index, const SPowerPolicy& policy, void* context);

BOOL GetActivePwrScheme(UINT* index);
BOOL EnumPwrSchemes(PowerSchemeEnumProc callback, void* context);
BOOL SetActivePwrScheme(UINT index);

// The newer functions, looked up by name at run time ("powrprof.dll"); null when missing,
// which they always are here.
using PowerGetActiveSchemeFn = DWORD (*)(void* rootKey, SPowerGuid** scheme);
using PowerSetActiveSchemeFn = DWORD (*)(void* rootKey, const SPowerGuid* scheme);
PowerGetActiveSchemeFn findPowerGetActiveScheme();
PowerSetActiveSchemeFn findPowerSetActiveScheme();

// The calls made since the last clear, in order ("GetActivePwrScheme", "EnumPwrSchemes",
// "SetActivePwrScheme 3", "PowerGetActiveScheme?", "PowerSetActiveScheme?").
std::vector<std::string> powerSchemeTrace();
void clearPowerSchemeTrace();
