#pragma once
// Where the commands the cockpit, latch and sound steps write every step sit in the body's command
// map, so each write costs a key check instead of a search. Entries move only when a command is added;
// a hint whose key no longer matches is found again. The cockpit groups, most of the writes, are kept
// as their entries while the map keeps its storage and count, each checked by the id it carries.
#include "objects/PhysicsBody.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace SimulationSystem
{
struct SCommandHints
{
  static constexpr int COCKPIT_GROUPS = 2000;
  // The step's words 2000..2099: engine state, ground trail, the latched damage bytes.
  static constexpr std::int32_t FIRST_WORD = 2000;
  static constexpr int WORDS = 100;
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

  // The cockpit group's entry (null before its command is made). Valid only while the map is the one
  // the last keepCockpitEntries saw: each is then inside the map's storage, and is checked against
  // its key, which every entry carries as its id.
  SAnimationVal* cockpitEntry(CPhysicsBody::CCommandMap& commands, std::int32_t key, std::int32_t group)
  {
    SAnimationVal*& entry = m_CockpitEntries[std::size_t(group)];
    if (entry && entry->m_iId == key)
      return entry;
    const int at = commands.find(key);
    return entry = at < 0 ? nullptr : &commands.valueAt(at);
  }
  // Whether the cockpit entries kept are still inside the map's storage.
  bool holdsCockpitEntries(const CPhysicsBody::CCommandMap& commands) const
  {
    const SAnimationVal* values = commands.empty() ? nullptr : &commands.valueAt(0);
    return values == m_pCockpitValues && commands.size() == m_iCockpitCount;
  }
  // Forgets the entries kept (the cockpit groups' and the latch words') once the map gained a
  // command (its entries may have moved).
  void keepCockpitEntries(CPhysicsBody::CCommandMap& commands)
  {
    if (holdsCockpitEntries(commands))
      return;
    m_CockpitEntries.fill(nullptr);
    m_WriteEntries.fill(nullptr);
    m_LatchWordEntries.fill(nullptr);
    m_pCockpitValues = commands.empty() ? nullptr : &commands.valueAt(0);
    m_iCockpitCount = commands.size();
  }
  // A latch word's entry at its place (null before its command is made), kept as the cockpit
  // entries are: valid only while the map is the one the last keepCockpitEntries saw.
  SAnimationVal* latchWordEntry(CPhysicsBody::CCommandMap& commands, std::int32_t command, int place)
  {
    SAnimationVal*& entry = m_LatchWordEntries[std::size_t(place)];
    if (entry && entry->m_iId == command)
      return entry;
    const int at = commands.find(command);
    return entry = at < 0 ? nullptr : &commands.valueAt(at);
  }
  // Marks a cockpit group the step writes other than by clearing a table row's slots; the count of
  // groups marked changes with each new one.
  void markWritten(std::int32_t group)
  {
    if (m_WrittenGroups[std::size_t(group)])
      return;
    m_WrittenGroups[std::size_t(group)] = true;
    ++m_uWrittenGroups;
  }
  std::int32_t& word(std::int32_t command) { return m_Words[std::size_t(command - FIRST_WORD)]; }
  // As the body's setCommandBits, the word found through its hint: set again as it was, and already
  // unchanged, it stays clean.
  void setWordBits(CPhysicsBody& body, std::int32_t command, std::uint32_t setBits, std::uint32_t clearBits,
                   std::uint16_t flags)
  {
    CPhysicsBody::CCommandMap& commands = body.getCommands();
    const int at = locate(commands, command, word(command));
    if (at < 0)
    {
      body.setCommandBits(command, setBits, clearBits, flags);
      return;
    }
    SAnimationVal& entry = commands.valueAt(at);
    const std::uint32_t old = entry.m_uValue;
    const std::uint32_t value = setBits | (old & ~clearBits);
    if (value != old || entry.m_uPrevValue != old)
    {
      entry.m_uPrevValue = old;
      entry.m_uValue = value;
    }
  }
  static bool isSound(std::int32_t command) { return command >= FIRST_SOUND && command < FIRST_SOUND + SOUNDS; }
  std::int32_t& sound(std::int32_t command) { return m_Sounds[std::size_t(command - FIRST_SOUND)]; }

  std::array<SAnimationVal*, COCKPIT_GROUPS> m_CockpitEntries{};
  // The entries of the groups the cockpit steps write one at a time, side by side by the place of
  // the write: each is kept only once its group is marked written, and forgotten with the others.
  static constexpr int WRITE_PLACES = 32;
  std::array<SAnimationVal*, WRITE_PLACES> m_WriteEntries{};
  // The damage latches' published words, in their order.
  static constexpr int LATCH_WORDS = 8;
  std::array<SAnimationVal*, LATCH_WORDS> m_LatchWordEntries{};
  const SAnimationVal* m_pCockpitValues = nullptr;
  int m_iCockpitCount = 0;
  std::bitset<COCKPIT_GROUPS> m_WrittenGroups;
  std::uint32_t m_uWrittenGroups = 0;
  std::array<std::int32_t, WORDS> m_Words{};
  std::array<std::int32_t, SOUNDS> m_Sounds{};
};
} // namespace SimulationSystem
