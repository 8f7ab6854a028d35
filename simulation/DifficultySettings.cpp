/*
 * Fills the realism switches from a preset and turns them into text.
 */
#include "simulation/DifficultySettings.h"

#include <cstring>

namespace
{
constexpr std::uint8_t g_NormalPreset[SDifficultySettings::DS_SWITCH_COUNT] = {
  1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1};
constexpr std::uint8_t g_ExpertPreset[SDifficultySettings::DS_SWITCH_COUNT] = {
  0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1};
// Maps text position to switch index: character 5 shows switch 6, which is '1' under the normal
// preset and '0' under expert.
constexpr int g_TextOrder[SDifficultySettings::DS_SWITCH_COUNT] = {
  0, 1, 2, 3, 4, 6, 9, 22, 11, 23, 20, 21, 24, 10, 25, 26, 15, 14, 17, 13, 12, 18, 19, 8, 7, 30, 5, 16, 27, 28, 29};
} // namespace

void SDifficultySettings::applyPreset(std::uint8_t preset)
{
  m_uPreset = preset;
  if (preset == 1 || preset == 2)
    std::memcpy(m_Switches, preset == 1 ? g_NormalPreset : g_ExpertPreset, sizeof(m_Switches));
  // Applied after the copy, so custom settings get these switches and the round values too.
  m_Switches[DS_SWITCH_ALWAYS_ON] = 1;
  m_Switches[DS_SWITCH_TACVIEW] = 1;
  m_uPointsPerRound = 500;
  m_iRoundsPerMission = 1;
}

const char* SDifficultySettings::toText()
{
  // Zeroing all 64 bytes terminates the 31 characters. The next call overwrites the returned
  // buffer.
  std::memset(m_sText, 0, sizeof(m_sText));
  for (int i = 0; i < DS_SWITCH_COUNT; ++i)
    m_sText[i] = m_Switches[g_TextOrder[i]] ? '1' : '0';
  return m_sText;
}
