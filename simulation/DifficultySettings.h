#pragma once
// Realism switches and preset that the controller hands to the simulation before each mission.
#include <cstdint>

struct SDifficultySettings
{
  static constexpr int DS_SWITCH_COUNT = 31;
  static constexpr int DS_TEXT_SIZE = 64;
  // Switches that every preset forces on.
  static constexpr int DS_SWITCH_ALWAYS_ON = 20;
  static constexpr int DS_SWITCH_AUTOPILOT = 11;
  static constexpr int DS_SWITCH_TACVIEW = 30;

  std::uint8_t m_Switches[DS_SWITCH_COUNT] = {};
  // 0 custom, 1 normal, 2 expert.
  std::uint8_t m_uPreset = 0;
  char m_sText[DS_TEXT_SIZE] = {};
  std::uint32_t m_uPointsPerRound = 0;
  std::int32_t m_iRoundsPerMission = 0;

  // Presets 1 and 2 set every switch; other values keep the switches but 20 and 30.
  void applyPreset(std::uint8_t preset);
  // The switches as '0'/'1' characters in the order the web services read them.
  const char* toText();
};
