/*
 * Checks what applying a preset does to the switches, the scoring values and the preset number.
 * Presets 1 and 2 bring their own switch texts, while 0 and 3 keep the switches they find.
 */
#include "simulation/DifficultySettings.h"

#include <gtest/gtest.h>

namespace
{
TEST(DifficultySettingsTest, PresetsGiveTheirSwitchTexts)
{
  SDifficultySettings settings;
  settings.applyPreset(1);
  EXPECT_STREQ(settings.toText(), "1111110111101001000000011100111");
  settings.applyPreset(2);
  EXPECT_STREQ(settings.toText(), "0100000000100001000000001100010");
  EXPECT_EQ(settings.m_uPreset, 2);
  EXPECT_EQ(settings.m_uPointsPerRound, 500u);
  EXPECT_EQ(settings.m_iRoundsPerMission, 1);
}

TEST(DifficultySettingsTest, OtherPresetsKeepTheSwitchesButTheForcedOnes)
{
  SDifficultySettings settings;
  settings.applyPreset(0);
  EXPECT_EQ(settings.m_uPreset, 0);
  // Two switches come out on even though nothing had set them before.
  for (int i = 0; i < SDifficultySettings::DS_SWITCH_COUNT; ++i)
    EXPECT_EQ(settings.m_Switches[i], (i == 20 || i == 30) ? 1 : 0) << i;
  // Set by hand, so a preset that cleared the switches would show.
  settings.m_Switches[4] = 1;
  settings.applyPreset(3);
  EXPECT_EQ(settings.m_Switches[4], 1);
  EXPECT_EQ(settings.m_uPreset, 3);
}
} // namespace
