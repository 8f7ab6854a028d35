#pragma once
// The sound variables of a turret gun by its sound number 0..9 (variable n is body command 5000 + n).
#include <array>
#include <cstdint>

namespace SimulationSystem
{
struct STurretSoundTables
{
  static constexpr int SOUND_NUMBERS = 10;
  using TTable = std::array<std::int32_t, SOUND_NUMBERS>;

  TTable m_A{};
  TTable m_B{};
  TTable m_C{};
  TTable m_D{};
  TTable m_E{};
  static constexpr TTable F{235, 238, 241, 244, 247, 250, 253, 256, 259, 0};
  static constexpr TTable G{237, 240, 243, 246, 249, 252, 255, 258, 261, 0};
};

// Tables A to E, filled by the first call of the process (safely for worlds on several threads)
// and never changed afterwards.
const STurretSoundTables& turretSoundTables();
} // namespace SimulationSystem
