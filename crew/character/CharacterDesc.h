#pragma once
// The mission's description of an animated crew member: which hand weapons it may use and which
// of them never run out.
#include "crew/bot/BotDesc.h"

#include <cstdint>

namespace SimulationSystem
{
struct SCharacterDesc : SBotDesc
{
  std::uint16_t m_uWeaponMask = 0;
  std::uint16_t m_uUnlimitedMask = 0;
};
} // namespace SimulationSystem
