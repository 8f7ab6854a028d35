/*
 * Turns short SDS texts into the difficulty, game and description records and checks the values
 * that come out. Text goes through CFGREADER into SDifficultySettings or into the ordered key
 * table SServerSettings, and SServerDesc is filled from that table, a path the last test follows
 * from end to end. Each record has defaults of its own, so a key missing from the text and a key
 * missing from the table can give different values. The tests share no state beyond the helper
 * functions.
 */
#include "app/settings/DifficultySettings.h"
#include "app/settings/GameSettings.h"
#include "app/settings/ServerDesc.h"
#include "interfaces/common/CfgReader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The preset has to be applied before the text is read: a switch whose key is absent keeps the
// value it had, so without this step there would be no normal values to keep.
SDifficultySettings difficultyOf(const std::string& text)
{
  CFGREADER reader;
  reader.LoadFromText(text);
  SDifficultySettings settings;
  settings.applyPreset(1); // as the controller does at construction
  settings.readFromSds(reader);
  return settings;
}

// The dogfight flag is passed separately from the text and decides which group of keys is added.
// The default input stands for a server with nothing configured beyond the text.
SServerSettings settingsOf(const std::string& text, bool dogfight, SGameSettingsInput input = {})
{
  CFGREADER reader;
  reader.LoadFromText(text);
  SServerSettings settings;
  readGameSettings(reader, input, dogfight, settings);
  return settings;
}

// Starts from the values of the constructor, so what the fill leaves alone shows up as a default.
SServerDesc descOf(const SServerSettings& settings)
{
  SServerDesc desc;
  desc.fillFromSettings(settings);
  return desc;
}
} // namespace

// The characters do not follow the index in m_Switches: with preset 2 the last character is 0,
// while m_Switches[30] is 1 in a later test. Do not derive one from the other.
TEST(DifficultySettings, PresetTexts)
{
  SDifficultySettings normal;
  normal.applyPreset(1);
  EXPECT_STREQ(normal.toText(), "1111110111101001000000011100111");
  SDifficultySettings expert;
  expert.applyPreset(2);
  EXPECT_STREQ(expert.toText(), "0100000000100001000000001100010");
  EXPECT_EQ(std::string(expert.toText()).size(), 31u);
}

TEST(DifficultySettings, PresetZeroTakesTheKeys)
{
  // Numbers and words are both accepted as switch values. The one key objectIcons sets two
  // switches, 0 and 2, which have to stay equal.
  SDifficultySettings d = difficultyOf("preset = 0\naimingHelp = 0\nobjectIcons = false\nnoWind = true\n");
  EXPECT_EQ(d.m_Preset, 0);
  EXPECT_EQ(d.m_Switches[4], 0);  // aimingHelp
  EXPECT_EQ(d.m_Switches[0], 0);  // objectIcons
  EXPECT_EQ(d.m_Switches[2], 0);  // its second copy
  EXPECT_EQ(d.m_Switches[12], 1); // noWind
  EXPECT_EQ(d.m_Switches[11], 1); // autoPilot: absent, keeps the normal value
  EXPECT_EQ(d.m_Switches[7], 1);
  EXPECT_EQ(d.m_Switches[20], 1);
}

// Presets 1 and 2 fix the switches, so the keys beside them have no effect, and a text without a
// preset counts as preset 1. The number 5 is stored as it stands, and the switches remain those of
// preset 1 that the helper applied beforehand.
TEST(DifficultySettings, PresetsOneAndTwoIgnoreTheKeys)
{
  SDifficultySettings expert = difficultyOf("preset = 2\naimingHelp = 1\nnoWind = true\n");
  EXPECT_EQ(expert.m_Switches[4], 0);
  EXPECT_EQ(expert.m_Switches[12], 0);
  EXPECT_STREQ(expert.toText(), "0100000000100001000000001100010");
  SDifficultySettings normal = difficultyOf("preset = 1\naimingHelp = 0\n");
  EXPECT_EQ(normal.m_Switches[4], 1);
  SDifficultySettings absent = difficultyOf("mode = 1\n");
  EXPECT_EQ(absent.m_Preset, 1);
  EXPECT_STREQ(absent.toText(), "1111110111101001000000011100111");
  // A preset above 2 keeps the switches and reads no key.
  SDifficultySettings high = difficultyOf("preset = 5\naimingHelp = 0\n");
  EXPECT_EQ(high.m_Preset, 5);
  EXPECT_EQ(high.m_Switches[4], 1);
}

// This key is the exception to the preset rule: false clears switch 30 even where the other keys
// are ignored. The last check shows that the switch is set under preset 2 when the key is absent.
TEST(DifficultySettings, TacviewRecordFalseClearsItsSwitchUnderAnyPreset)
{
  for (int preset : {0, 1, 2, 3})
  {
    SDifficultySettings d = difficultyOf("preset = " + std::to_string(preset) + "\nTacviewRecord = false\n");
    EXPECT_EQ(d.m_Switches[30], 0) << preset;
  }
  EXPECT_EQ(difficultyOf("preset = 2\n").m_Switches[30], 1);
}

// Values below 1 are raised to 1, which is also the value without the key. Points per round
// default to 0 in this record, although the game settings hold 500 for the same absent key.
TEST(DifficultySettings, RoundsPerMissionClamp)
{
  EXPECT_EQ(difficultyOf("tdmRoundsPerMission = -3\n").m_RoundsPerMission, 1);
  EXPECT_EQ(difficultyOf("tdmRoundsPerMission = 0\n").m_RoundsPerMission, 1);
  EXPECT_EQ(difficultyOf("tdmRoundsPerMission = 4\n").m_RoundsPerMission, 4);
  EXPECT_EQ(difficultyOf("mode = 1\n").m_RoundsPerMission, 1);
  EXPECT_EQ(difficultyOf("mode = 1\n").m_PointsPerRound, 0u);
  EXPECT_EQ(difficultyOf("tdmPointsPerRound = 250\n").m_PointsPerRound, 250u);
}

TEST(GameSettings, BaseKeysInOrderWithDefaults)
{
  SGameSettingsInput input;
  input.m_bRandomRotation = true;
  input.m_Rotation.addRow().set("missionName", "Multiplayer/Dogfight/a");
  input.m_iMaxClients = 20;
  input.m_bExternalIp = true;
  SServerSettings s;
  CFGREADER reader;
  reader.LoadFromText("ServerName = \"AB\"\n");
  readBaseGameSettings(reader, input, s);
  // Compared position by position, so the order in which keys are added is part of the contract,
  // and a new key must be entered here at its exact place.
  const char* order[] = {"preset", "isDogfight", "victoryCount", "ranked", "spectator", "lobbyTimer", "coopQuorum",
                         "banTimeout", "postMissionTime", "serverName", "serverDesc", "password", "randomRotation",
                         "rotationMissions", "maxClients", "externalIp", "maxClientPing", "killNotification",
                         "friendlyFireReturn", "finishMissionIfLanded", "finishMissionTimeout", "idleKickTimeout",
                         "lockPayloads", "lockFuelLoads", "lockSkins", "lockWeaponModes", "allowMouseJoy",
                         "techChatMessages", "techChatAdvices", "lockPlayerTankAIaimAtObj", "lockInjectors",
                         "srsCommServer", "allowMarshals", "useMarshalsRestriction", "allowedMarshals"};
  // Must stop the test on a mismatch, because the loop below uses the table's size to index this
  // array.
  ASSERT_EQ(s.size(), sizeof(order) / sizeof(order[0]));
  for (std::size_t i = 0; i < s.size(); ++i)
    EXPECT_EQ(s.key(i), order[i]);
  EXPECT_EQ(s.getInt("preset"), 1);
  EXPECT_EQ(s.getInt("isDogfight"), 1); // "mode" absent
  EXPECT_EQ(s.getInt("ranked"), 1);
  EXPECT_EQ(s.getInt("lobbyTimer"), 30000);
  EXPECT_EQ(s.getInt("postMissionTime"), 45);
  EXPECT_EQ(s.getText("serverName"), "AB");
  EXPECT_EQ(s.getInt("randomRotation"), 1);
  // The rotation is stored as text, so it is parsed back and compared as a table.
  EXPECT_EQ(SUVarValuesTable(s.getText("rotationMissions")), input.m_Rotation);
  EXPECT_EQ(s.getInt("maxClients"), 20);
  EXPECT_EQ(s.getInt("externalIp"), 1);
  EXPECT_EQ(s.getInt("maxClientPing"), -1);
  EXPECT_EQ(s.getInt("killNotification"), 1);
  EXPECT_EQ(s.getInt("friendlyFireReturn"), 0);
  EXPECT_EQ(s.getInt("idleKickTimeout"), 300);
  EXPECT_EQ(s.getInt("techChatAdvices"), 1);
  EXPECT_EQ(s.getInt("allowMarshals"), 0);
}

// Preset 0 forces the value to 0 even against an explicit 1. With another preset the key decides,
// and its absence means 1.
TEST(GameSettings, PresetZeroClearsRanked)
{
  EXPECT_EQ(settingsOf("preset = 0\nranked = 1\n", true).getInt("ranked"), 0);
  EXPECT_EQ(settingsOf("preset = 2\nranked = 0\n", true).getInt("ranked"), 0);
  EXPECT_EQ(settingsOf("preset = 2\n", true).getInt("ranked"), 1);
}

// Both records come from the same text, so the differences stem from the flag alone. The dogfight
// keys are missing from the cooperative table altogether, not merely zero, and a reader has to
// test for their presence.
TEST(GameSettings, CooperativeAgainstDogfightKeys)
{
  std::string text = "lobbyTimer = 120\ncoopQuorum = 3\n";
  SServerSettings coop = settingsOf(text, false);
  SServerSettings dog = settingsOf(text, true);
  EXPECT_EQ(coop.getInt("lobbyTimer"), 120);
  EXPECT_EQ(coop.getInt("coopQuorum"), 3);
  EXPECT_FALSE(coop.has("ctfQuorum"));
  EXPECT_FALSE(coop.has("tdmRoundTime"));
  EXPECT_FALSE(coop.has("coalitionsBalancer"));
  EXPECT_EQ(dog.getInt("lobbyTimer"), 120);
  EXPECT_EQ(dog.getInt("ctfQuorum"), 2);
  EXPECT_EQ(dog.getInt("penaltyDeaths"), 1);
  EXPECT_EQ(dog.getInt("penaltyTimeout"), 0);
  EXPECT_EQ(dog.getInt("respawnTimeout"), 15);
  EXPECT_EQ(dog.getInt("coalitionChangeTimeout"), 300);
  EXPECT_EQ(dog.getInt("missionEndTimeout"), 30);
  EXPECT_EQ(dog.getInt("tdmPointsPerRound"), 500);
  EXPECT_EQ(dog.getInt("tdmRoundsPerMission"), 1);
  EXPECT_EQ(dog.getInt("tdmRoundTime"), 3600);
  EXPECT_EQ(dog.getInt("coalitionsBalancer"), 1);
  // Defaults without keys.
  SServerSettings bare = settingsOf("mode = 0\n", false);
  EXPECT_EQ(bare.getInt("lobbyTimer"), 30000);
  EXPECT_EQ(bare.getInt("coopQuorum"), 0);
  EXPECT_EQ(bare.getInt("isDogfight"), 0);
}

TEST(GameSettings, ServerDescJoinedAndCut)
{
  std::string text;
  std::string expected;
  for (int i = 0; i < 40; ++i)
  {
    // 40 pieces of 125 characters make 5000, more than the limit of 4096. The cut falls 96
    // characters into the 33rd piece, as 32 * 125 is 4000, so pieces are not kept or dropped
    // whole.
    std::string piece(125, char('a' + i % 26));
    text += "serverDesc = \"" + piece + "\"\n";
    expected += piece;
  }
  text += "[rotation]\nserverDesc = \"not top level\"\n[end]\n";
  SServerSettings s = settingsOf(text, true);
  EXPECT_EQ(s.getText("serverDesc").size(), 4096u);
  EXPECT_EQ(s.getText("serverDesc"), expected.substr(0, 4096));
  // Repeated keys are joined in the order of the text with nothing between them, and the case of
  // the key does not matter.
  EXPECT_EQ(settingsOf("serverDesc = \"ab\"\nSERVERDESC = \"cd\"\n", true).getText("serverDesc"), "abcd");
}

// The result is held between 4 and 85, and 16 applies when the key is absent. The description has
// a different default, 32, and a different lower bound, 1.
TEST(GameSettings, ControllerClientLimit)
{
  CFGREADER r;
  r.LoadFromText("mode = 1\n");
  EXPECT_EQ(readControllerMaxClients(r), 16);
  r.LoadFromText("maxClients = 2\n");
  EXPECT_EQ(readControllerMaxClients(r), 4);
  r.LoadFromText("maxClients = 100\n");
  EXPECT_EQ(readControllerMaxClients(r), 85);
  r.LoadFromText("maxClients = 40\n");
  EXPECT_EQ(readControllerMaxClients(r), 40);
}

TEST(ServerDesc, Construction)
{
  SServerDesc d;
  EXPECT_TRUE(d.m_bDogfight);
  EXPECT_EQ(d.m_sServerName, "Game Server");
  EXPECT_EQ(d.m_iLobbyTimer, 30000);
  EXPECT_EQ(d.m_iMaxClients, 32);
  EXPECT_EQ(d.m_Preset, 1);
  EXPECT_EQ(d.m_iUnnamedMinusOne, -1);
}

// The fill applies the preset first and then writes the table's values, with fallbacks of its own
// for some absent keys. With preset 2 the coalition change timeout is thus 10 after a fill from
// this table, but 30 after applyPreset alone.
TEST(ServerDesc, PresetAbsentZeroAndTwo)
{
  SServerSettings absent;
  absent.set("ranked", 0);
  SServerDesc a = descOf(absent);
  EXPECT_EQ(a.m_Preset, 1);
  EXPECT_TRUE(a.m_bRanked); // "ranked" is only read with a nonzero preset present
  EXPECT_EQ(a.m_iPenaltyTimeout, 0); // "penaltyTimeout" absent gives 0 after the preset
  EXPECT_FALSE(a.m_bFinishMissionIfLanded);

  SServerSettings zero;
  zero.set("preset", 0);
  zero.set("ranked", 1);
  SServerDesc z = descOf(zero);
  EXPECT_EQ(z.m_Preset, 0);
  EXPECT_FALSE(z.m_bRanked);

  SServerSettings two;
  two.set("preset", 2);
  two.set("ranked", 0);
  SServerDesc t = descOf(two);
  EXPECT_EQ(t.m_Preset, 2);
  EXPECT_FALSE(t.m_bRanked);
  EXPECT_FALSE(t.m_bFinishMissionIfLanded); // the table's fill follows the preset
  EXPECT_EQ(t.m_iCoalitionChangeTimeout, 10);

  // Calling applyPreset directly shows the preset's own values before a table can replace them.
  // Preset 4 leaves the record as it was, so the 5 set beforehand survives.
  SServerDesc direct;
  direct.applyPreset(2);
  EXPECT_TRUE(direct.m_bFinishMissionIfLanded);
  EXPECT_EQ(direct.m_iPenaltyTimeout, 30);
  EXPECT_EQ(direct.m_iCoalitionChangeTimeout, 30);
  EXPECT_TRUE(direct.m_bRanked);
  SServerDesc other;
  other.m_iIdleKickTimeout = 5;
  other.applyPreset(4);
  EXPECT_EQ(other.m_iIdleKickTimeout, 5);
  EXPECT_TRUE(other.m_bRanked);
}

// An empty table keeps the default of 32, while zero and negative numbers become 1. The 50 passes
// unchanged, so the default is not an upper limit.
TEST(ServerDesc, MaxClientsClamps)
{
  SServerSettings s;
  EXPECT_EQ(descOf(s).m_iMaxClients, 32);
  s.set("maxClients", 0);
  EXPECT_EQ(descOf(s).m_iMaxClients, 1);
  s.set("maxClients", -7);
  EXPECT_EQ(descOf(s).m_iMaxClients, 1);
  s.set("maxClients", 50);
  EXPECT_EQ(descOf(s).m_iMaxClients, 50);
}

TEST(ServerDesc, KillNotificationDefault)
{
  SServerSettings s;
  EXPECT_TRUE(descOf(s).m_bKillNotification);
  s.set("killNotification", 0);
  EXPECT_FALSE(descOf(s).m_bKillNotification);
  s.set("killNotification", 1);
  EXPECT_TRUE(descOf(s).m_bKillNotification);
  // From an SDS without the key: the game settings hold 1.
  EXPECT_TRUE(descOf(settingsOf("mode = 1\n", true)).m_bKillNotification);
}

TEST(ServerDesc, FilledFromAnSds)
{
  // The client limit comes from the input and not from the text, which is why 12 is set here.
  SGameSettingsInput input;
  input.m_iMaxClients = 12;
  // Some names change on the way: protection becomes the password and srsCommServer the voice
  // server. The spelling lobbytimer shows again that keys are found whatever their case.
  SServerSettings s = settingsOf("mode = 1\nServerName = \"AB\"\nprotection = \"pw\"\nlobbytimer = 90\n"
                                 "tdmRoundTime = 600\nrespawnTimeout = 20\nsrsCommServer = \"1.2.3.4:5\"\n",
                                 true, input);
  SServerDesc d = descOf(s);
  EXPECT_TRUE(d.m_bDogfight);
  EXPECT_EQ(d.m_sServerName, "AB");
  EXPECT_EQ(d.m_sPassword, "pw");
  EXPECT_EQ(d.m_iLobbyTimer, 90);
  EXPECT_EQ(d.m_iRoundTime, 600);
  EXPECT_EQ(d.m_iRespawnTimeout, 20);
  EXPECT_EQ(d.m_iMaxClients, 12);
  EXPECT_EQ(d.m_sVoiceServer, "1.2.3.4:5");
  EXPECT_FALSE(d.m_bAllowMarshals); // the game settings hold false
  EXPECT_TRUE(d.m_bCoalitionsBalancer);
}
