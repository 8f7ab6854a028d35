/*
 * Builds the key-value record of game settings from the reader, from fixed values and from what
 * the controller passes in SGameSettingsInput. readGameSettings writes the base keys first and the
 * game type's keys second; lobbyTimer and coopQuorum are set in both steps, so the order decides
 * which value remains.
 */
#include "app/settings/GameSettings.h"

#include "interfaces/common/CfgReader.h"

// Moves a value to the nearer bound: 3 becomes 4, 100 becomes 85, and 4 and 85 themselves stay.
int clampMaxClients(int value)
{
  if (value < 4)
    return 4;
  if (value > 85)
    return 85;
  return value;
}

int readControllerMaxClients(const CFGREADER& reader)
{
  return clampMaxClients(reader.GetVarInt("maxClients", 16));
}

void readBaseGameSettings(const CFGREADER& reader, const SGameSettingsInput& input, SServerSettings& settings)
{
  // These two helpers use one name for lookup and storage. Settings whose names differ, such as
  // "mode" stored as "isDogfight" or "protection" stored as "password", are written out in full.
  auto readInt = [&](const char* key, int def) { settings.set(key, reader.GetVarInt(key, def)); };
  auto readBool = [&](const char* key, bool def) { settings.set(key, reader.GetVarBoolean(key, def)); };

  int preset = reader.GetVarInt("preset", 1);
  settings.set("preset", preset);
  settings.set("isDogfight", reader.GetVarInt("mode", 1));
  settings.set("victoryCount", 1);
  settings.set("ranked", reader.GetVarInt("ranked", 1));
  // A custom preset is never ranked, whatever the file says, so this has to follow the line that
  // stores the file's value.
  if (preset == 0)
    settings.set("ranked", 0);
  settings.set("spectator", 1);
  settings.set("lobbyTimer", 30000);
  settings.set("coopQuorum", 0);
  readInt("banTimeout", 900);
  settings.set("postMissionTime", 45);
  settings.set("serverName", reader.GetVarString("serverName", ""));
  std::string description = reader.GetVarStringJoined("serverDesc");
  // The limit counts bytes of the whole joined text: 5000 bytes are cut to 4096, and shorter texts
  // stay as they are.
  if (description.size() > 4096)
    description.resize(4096);
  settings.set("serverDesc", description);
  settings.set("password", reader.GetVarString("protection", ""));
  settings.set("randomRotation", input.m_bRandomRotation);
  settings.set("rotationMissions", input.m_Rotation.getString());
  // Stored as passed in; the range of 4 to 85 comes from readControllerMaxClients, not from this
  // function.
  settings.set("maxClients", input.m_iMaxClients);
  settings.set("externalIp", input.m_bExternalIp ? 1 : 0);
  readInt("maxClientPing", -1);
  readInt("killNotification", 1);
  readInt("friendlyFireReturn", 0);
  readInt("finishMissionIfLanded", 0);
  readInt("finishMissionTimeout", 15);
  readInt("idleKickTimeout", 300);
  readInt("lockPayloads", 0);
  readInt("lockFuelLoads", 0);
  readInt("lockSkins", 0);
  readInt("lockWeaponModes", 0);
  readInt("allowMouseJoy", 1);
  readInt("techChatMessages", 1);
  readInt("techChatAdvices", 1);
  readInt("lockPlayerTankAIaimAtObj", 0);
  readInt("lockInjectors", 0);
  settings.set("srsCommServer", reader.GetVarString("srsCommServer", ""));
  readBool("allowMarshals", false);
  readBool("useMarshalsRestriction", false);
  settings.set("allowedMarshals", reader.GetVarString("allowedMarshals", ""));
}

void addCooperativeGameSettings(const CFGREADER& reader, SServerSettings& settings)
{
  settings.set("lobbyTimer", reader.GetVarInt("lobbytimer", 30000));
  settings.set("coopQuorum", reader.GetVarInt("coopQuorum", 0));
}

// Runs after the base keys and replaces their lobbyTimer and coopQuorum. The rounds per mission
// are fixed at 1 here, while SDifficultySettings::readFromSds does read that key.
void addDogfightGameSettings(const CFGREADER& reader, SServerSettings& settings)
{
  settings.set("lobbyTimer", reader.GetVarInt("lobbytimer", 30000));
  settings.set("coopQuorum", reader.GetVarInt("coopQuorum", 0));
  settings.set("ctfQuorum", 2);
  settings.set("penaltyDeaths", 1);
  settings.set("penaltyTimeout", reader.GetVarInt("penaltyTimeout", 0));
  settings.set("respawnTimeout", reader.GetVarInt("respawnTimeout", 15));
  settings.set("coalitionChangeTimeout", reader.GetVarInt("coalitionChangeTimeout", 300));
  settings.set("missionEndTimeout", reader.GetVarInt("missionEndTimeout", 30));
  settings.set("tdmPointsPerRound", reader.GetVarInt("tdmPointsPerRound", 500));
  settings.set("tdmRoundsPerMission", 1);
  settings.set("tdmRoundTime", reader.GetVarInt("tdmRoundTime", 3600));
  settings.set("coalitionsBalancer", reader.GetVarBoolean("coalitionsBalancer", true));
}

// The dogfight argument alone picks the branch. The stored "isDogfight" comes from the "mode" key
// and is not consulted, so the caller has to keep the two in agreement.
void readGameSettings(const CFGREADER& reader, const SGameSettingsInput& input, bool dogfight,
                      SServerSettings& settings)
{
  readBaseGameSettings(reader, input, settings);
  if (dogfight)
    addDogfightGameSettings(reader, settings);
  else
    addCooperativeGameSettings(reader, settings);
}
