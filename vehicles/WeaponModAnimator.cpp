/*
 * Turns selected weapon modes into animation records. init maps each mode to its argument from the
 * owner's configuration, selectModes collects the arguments matching a mask, and
 * appendAnimationArgs writes them out, so the calls belong in that order.
 */
#include "vehicles/WeaponModAnimator.h"

#include "interfaces/common/CfgReader.h"
#include "objects/Controlled.h"

#include <cstdlib>
#include <string_view>

namespace SimulationSystem
{
CWeaponModAnimator::~CWeaponModAnimator() = default;

bool CWeaponModAnimator::init(CFGREADER*, CControlled* owner)
{
  m_pOwner = owner;
  CFGREADER* config = owner ? owner->getConfig() : nullptr;
  // Having no configuration is no failure: the map just stays empty.
  if (!config)
    return true;
  for (int i = 0; i < config->GetAllBlocks(); ++i)
  {
    const CFGREADER* block = config->GetBlock(i);
    if (!block || std::string_view(block->GetName()) != "weaponmode")
      continue;
    const std::int32_t mode = std::int32_t(std::strtol(block->GetParam(), nullptr, 10));
    const std::int32_t argument = block->GetVarInt("planemodarg", -1);
    // A parameter that is not a number parses as 0 and is dropped here; a repeated mode takes the
    // later block's argument.
    if (mode > 0 && argument > 0)
      m_Modes[mode] = argument;
  }
  return true;
}

int CWeaponModAnimator::selectModes(std::uint32_t mask)
{
  int appended = 0;
  // Modes 32 apart share a bit: mask 2 selects both 1 and 33.
  for (const auto& [mode, argument] : m_Modes)
    if (mask & (1u << (mode % 32)))
    {
      m_Selected.push_back(argument);
      ++appended;
    }
  return appended;
}

bool CWeaponModAnimator::deinit()
{
  // Without an owner appendAnimationArgs adds nothing, though the selection itself is kept.
  m_pOwner = nullptr;
  return true;
}

void CWeaponModAnimator::appendAnimationArgs(CQuickVector<SAnimationVal>& list) const
{
  if (!m_pOwner)
    return;
  for (std::int32_t argument : m_Selected)
  {
    SAnimationVal record;
    record.m_iId = argument;
    record.setValue(1.0f);
    record.m_uFlags = ARGUMENT_FLAGS;
    list.push_back(record);
  }
}
} // namespace SimulationSystem
