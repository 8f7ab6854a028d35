/*
 * Fills a record of 31 switch bytes from a preset's column or, for preset 0, from single keys, and
 * renders it as a text of ones and zeros. readFromSds calls applyPreset first, so the values set
 * there act as defaults for the keys read afterwards. One switch number indexes kSwitches,
 * m_Switches and the entries of kTextOrder, so renumbering a switch means changing all three
 * together with the literal indices in readFromSds.
 */
#include "app/settings/DifficultySettings.h"

#include "interfaces/common/CfgReader.h"

#include <cstring>

namespace
{
// The position of a row is its switch number, and the two value columns belong to presets 1 and 2.
struct SSwitchRow
{
  const char* key;
  std::uint8_t normal;
  std::uint8_t expert;
};

const SSwitchRow kSwitches[SDifficultySettings::kSwitchCount] = {
    {"objectIcons", 1, 0},             // 0
    {"navigationIcons", 1, 1},         // 1
    {"objectIcons", 1, 0},             // 2 (second copy)
    {"simpleDevices", 1, 0},           // 3
    {"aimingHelp", 1, 0},              // 4
    {"courseWeaponsAimingHelp", 0, 0}, // 5
    {"padlock", 1, 0},                 // 6
    {"", 1, 1},                        // 7 (set to 1)
    {"allowSpectator", 1, 0},          // 8
    {"autoCoordination", 0, 0},        // 9
    {"easyFlight", 0, 0},              // 10
    {"autoPilot", 1, 0},               // 11
    {"noWind", 0, 0},                  // 12
    {"noMoment", 0, 0},                // 13
    {"noBreak", 0, 0},                 // 14
    {"invulnerability", 0, 0},         // 15
    {"simplePhysiology", 0, 0},        // 16
    {"noMisfire", 0, 0},               // 17
    {"unlimitAmmo", 0, 0},             // 18
    {"unlimitFuel", 0, 0},             // 19
    {"", 1, 1},                        // 20 (set to 1)
    {"autoThrottle", 0, 0},            // 21
    {"autoMix", 1, 0},                 // 22
    {"autoRadiator", 1, 0},            // 23
    {"autoThrottleLimit", 1, 0},       // 24
    {"engineNoStop", 0, 0},            // 25
    {"hotEngine", 1, 1},               // 26
    {"alterVisibility", 1, 0},         // 27
    {"techChatMessages", 1, 1},        // 28
    {"techChatAdvices", 1, 0},         // 29
    {"TacviewRecord", 1, 1},           // 30
};

// Order of the switch text.
const int kTextOrder[SDifficultySettings::kSwitchCount] = {0,  1,  2,  3,  4,  6,  9,  22, 11, 23, 20,
                                                           21, 24, 10, 25, 26, 15, 14, 17, 13, 12, 18,
                                                           19, 8,  7,  30, 5,  16, 27, 28, 29};
} // namespace

const char* SDifficultySettings::keyOf(int index)
{
  return index >= 0 && index < kSwitchCount ? kSwitches[index].key : "";
}

// Only preset 2 picks the expert column; any other value, 0 included, gives the normal one. An
// index outside the table gives 0.
std::uint8_t SDifficultySettings::presetValue(int index, int preset)
{
  if (index < 0 || index >= kSwitchCount)
    return 0;
  return preset == 2 ? kSwitches[index].expert : kSwitches[index].normal;
}

void SDifficultySettings::applyPreset(int p)
{
  m_Preset = std::uint8_t(p);
  m_Switches[20] = 1;
  m_Switches[30] = 1;
  m_PointsPerRound = 500;
  m_RoundsPerMission = 1;
  // For any other p the remaining switches keep what the record held before, and readFromSds then
  // uses those values as defaults.
  if (p == 1 || p == 2)
    for (int i = 0; i < kSwitchCount; ++i)
      if (i != 20 && i != 30)
        m_Switches[i] = presetValue(i, p);
}

// Character i shows switch kTextOrder[i]: character 5 shows switch 6 and character 7 shows switch
// 22. The pointer leads into the record itself, so the next call rewrites the text.
const char* SDifficultySettings::toText()
{
  // Clearing all 64 bytes leaves the zero that ends the string after 31 characters.
  std::memset(m_Text, 0, sizeof(m_Text));
  for (int i = 0; i < kSwitchCount; ++i)
    m_Text[i] = m_Switches[kTextOrder[i]] ? '1' : '0';
  return m_Text;
}

void SDifficultySettings::readFromSds(const CFGREADER& reader)
{
  applyPreset(reader.GetVarInt("preset", 1));
  // Read for every preset; applyPreset has just set this switch, so a missing key leaves it on.
  m_Switches[30] = reader.GetVarBoolean("TacviewRecord", m_Switches[30] != 0) ? 1 : 0;
  if (m_Preset == 0)
  {
    auto read = [&](int index, const char* key) {
      m_Switches[index] = reader.GetVarBoolean(key, m_Switches[index] != 0) ? 1 : 0;
    };
    read(4, "aimingHelp");
    read(5, "courseWeaponsAimingHelp");
    read(9, "autoCoordination");
    read(22, "autoMix");
    read(11, "autoPilot");
    read(23, "autoRadiator");
    read(21, "autoThrottle");
    read(24, "autoThrottleLimit");
    read(10, "easyFlight");
    read(0, "objectIcons");
    // Switch 2 shares its key with switch 0 and falls back to the value just read for it, so both
    // end up equal. This line must stay after the read of switch 0.
    m_Switches[2] = reader.GetVarBoolean("objectIcons", m_Switches[0] != 0) ? 1 : 0;
    read(25, "engineNoStop");
    read(26, "hotEngine");
    read(15, "invulnerability");
    read(16, "simplePhysiology");
    read(1, "navigationIcons");
    read(14, "noBreak");
    read(17, "noMisfire");
    read(13, "noMoment");
    read(12, "noWind");
    read(3, "simpleDevices");
    read(18, "unlimitAmmo");
    read(19, "unlimitFuel");
    read(6, "padlock");
    read(8, "allowSpectator");
    m_Switches[20] = 1;
    m_Switches[7] = 1;
    read(27, "alterVisibility");
    read(28, "techChatMessages");
    read(29, "techChatAdvices");
  }
  m_PointsPerRound = std::uint32_t(reader.GetVarInt("tdmPointsPerRound", 0));
  m_RoundsPerMission = reader.GetVarInt("tdmRoundsPerMission", 0);
  // A missing key, 0 and negative counts all end as one round.
  if (m_RoundsPerMission <= 0)
    m_RoundsPerMission = 1;
}
