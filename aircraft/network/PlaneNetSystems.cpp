// =================================================================================================
// PLACEHOLDERS: the on-board systems a network image calls before their issues land, each at its
// least and marked with what it waits for.
// =================================================================================================
#include "aircraft/object/Plane.h"

#include "interfaces/common/CfgReader.h"

#include <cstdlib>

namespace SimulationSystem
{
// The guns a fitted weapon mode's [WeaponMode i] block lists under "Guns" count as present until
// the owner builds its guns; a mask bit without a block adds nothing.
void CPlane::markWeaponModeGuns(std::uint32_t mask)
{
  CFGREADER* config = getConfig();
  for (int i = 1; config; ++i)
  {
    CFGREADER* block = config->GetBlock("WeaponMode", i);
    if (!block)
      break;
    const int mode = std::atoi(block->GetParam());
    if (mode < 0 || mode >= 32 || !((mask >> mode) & 1u))
      continue;
    if (const CFGVARIABLE* guns = block->GetVar("Guns"))
      for (int k = 0; k < guns->valueCount(); ++k)
        if (const int gun = guns->getInt(k); gun >= 0 && gun < MAX_GUNS)
          m_Guns[gun].m_bExists = 1;
  }
}

// The mask the owner's guns are built from (initGunsAndAmmunition) and its images set theirs up
// from; the owner marks the "Guns" lists too.
void CPlane::setWeaponMods(std::int32_t mask)
{
  static constexpr std::uint16_t REPLICATED = 2;
  m_Options.m_iWeaponMods = mask;
  if (isNetworkReplica())
    return;
  markWeaponModeGuns(std::uint32_t(mask));
  setCommandI(NET_CMD_WEAPON_MODES, std::uint32_t(mask), REPLICATED);
}
} // namespace SimulationSystem
