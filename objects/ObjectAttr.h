#pragma once
// Attributes given to every world object's init.
#include <cstdint>

namespace SimulationSystem
{
struct SObjectAttr
{
  std::int16_t m_CountryID = 0;
  std::int32_t m_BelongsToID = -1;
  // Bit 0: no attached objects and no command monitor; bit 1: no sound object.
  std::uint8_t m_Flags0 = 0;
  std::uint8_t m_Flags1 = 0;
  std::uint8_t m_CustomData = 0;
};
static_assert(sizeof(SObjectAttr) == 12, "scripts read the record directly");
} // namespace SimulationSystem
