#pragma once
// Where the commands the cockpit, latch and sound steps write every step sit in the body's command
// map, so each write costs a key check instead of a search. Entries move only when a command is added;
// a hint whose key no longer matches is found again.
#include "objects/PhysicsBody.h"

#include <array>
#include <cstdint>

namespace SimulationSystem
{
struct SCommandHints
{
  static constexpr int COCKPIT_GROUPS = 2000;
  static constexpr std::int32_t FIRST_LATCH = 2035;
  static constexpr int LATCH_WORDS = 8;
  // The sound variables the aircraft writes: 5001..5400.
  static constexpr std::int32_t FIRST_SOUND = 5001;
  static constexpr int SOUNDS = 400;

  // The index of key in the map (−1 when absent), trying the hint first and keeping what it found.
  static int locate(const CPhysicsBody::CCommandMap& commands, std::int32_t key, std::int32_t& hint)
  {
    if (hint >= 0 && hint < commands.size() && commands.keyAt(hint) == key)
      return hint;
    return hint = commands.find(key);
  }

  std::int32_t& cockpit(std::int32_t group) { return m_Cockpit[std::size_t(group)]; }
  std::int32_t& latch(std::int32_t command) { return m_Latches[std::size_t(command - FIRST_LATCH)]; }
  static bool isSound(std::int32_t command) { return command >= FIRST_SOUND && command < FIRST_SOUND + SOUNDS; }
  std::int32_t& sound(std::int32_t command) { return m_Sounds[std::size_t(command - FIRST_SOUND)]; }

  std::array<std::int32_t, COCKPIT_GROUPS> m_Cockpit{};
  std::array<std::int32_t, LATCH_WORDS> m_Latches{};
  std::array<std::int32_t, SOUNDS> m_Sounds{};
};
} // namespace SimulationSystem
