#pragma once
// What the owner's and the image's gun set-up share: the flight model's "ASSERTE!" report and
// the weapon-mode block of a mode bit.
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <cstdlib>
#include <strings.h>

namespace SimulationSystem
{
inline void gunAssertion(int line, const char* method)
{
  TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, line, method, "ASSERTE!");
}

// The "WeaponMode" block labelled mode; a second one with that label, or none, is reported.
inline CFGREADER* findWeaponModeBlock(CFGREADER& config, int mode, const char* method)
{
  CFGREADER* found = nullptr;
  for (int i = 0; i < config.GetAllBlocks(); ++i)
  {
    CFGREADER* block = config.GetBlock(i);
    if (strcasecmp(block->GetName(), "WeaponMode") != 0 || std::atoi(block->GetParam()) != mode)
      continue;
    if (found)
      gunAssertion(__LINE__, method);
    else
      found = block;
  }
  if (!found)
    gunAssertion(__LINE__, method);
  return found;
}
} // namespace SimulationSystem
