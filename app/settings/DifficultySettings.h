#pragma once
// The difficulty record SDifficultySettings: 31 switch bytes, the preset, the
// switch text, points per round and rounds per mission.
#include <cstdint>
#include <string>

class CFGREADER;

struct SDifficultySettings
{
  static constexpr int kSwitchCount = 31;
  // The TacviewRecord switch: recordings may export flight data.
  static constexpr int kTacviewSwitch = 30;

  std::uint8_t m_Switches[kSwitchCount] = {};
  std::uint8_t m_Preset = 0; // 0 custom, 1 normal, 2 expert
  char m_Text[64] = {};
  std::uint32_t m_PointsPerRound = 0;
  std::int32_t m_RoundsPerMission = 0;

  // Preset byte := p; switches 20 and 30 := 1; points per round 500; rounds per mission 1; for
  // p = 1 or 2 every other switch takes the preset's column, for any other p the rest stays.
  void applyPreset(int p);
  // The 31-character switch text ('1' for a non-zero switch), in switch order.
  const char* toText();

  // Reading at rotation time: the preset ("preset", default 1), the
  // TacviewRecord switch, the keys of a custom preset, the round values and their clamp.
  void readFromSds(const CFGREADER& reader);

  // The SDS key of switch i ("" for the fixed switches 7 and 20).
  static const char* keyOf(int index);
  // The value of switch i under preset 1 (normal) or 2 (expert).
  static std::uint8_t presetValue(int index, int preset);
};
