/*
 * Fills the server rules record from keyed settings. fillFromSettings runs applyPreset first and
 * then assigns the same rules again from their own keys or fallbacks, so of the preset's work only
 * m_Preset and, unless the ranked key changes it, m_bRanked outlast that call. Called by itself,
 * applyPreset leaves its values standing. The order matters: a preset applied last would overwrite
 * what was read.
 */
#include "app/settings/ServerDesc.h"

#include "app/settings/GameSettings.h"

void SServerDesc::applyPreset(int p)
{
  m_Preset = std::uint8_t(p);
  m_bRanked = p != 0;
  // Numbers other than 1 and 2 stop here with just the two fields above set; the remaining rules
  // keep whatever they held before the call.
  if (p != 1 && p != 2)
    return;
  if (p == 1)
  {
    m_bFinishMissionIfLanded = false;
    m_iPenaltyTimeout = 10;
    m_iCoalitionChangeTimeout = 10;
  }
  else
  {
    m_bFinishMissionIfLanded = true;
    m_iPenaltyTimeout = 30;
    m_iCoalitionChangeTimeout = 30;
  }
  m_bLockFuelLoads = false;
  m_bCoalitionsBalancer = true;
  m_bLockInjectors = false;
  m_iIdleKickTimeout = 300;
  m_bLockPayloads = false;
  m_bLockSkins = false;
  m_bLockWeaponModes = false;
  m_bLockPlayerTankAIaimAtObj = false;
  m_iMissionEndTimeout = 60;
  m_iFinishMissionTimeout = 15;
  m_iRespawnTimeout = 10;
  m_bKillNotification = true;
  m_bFriendlyFireReturn = true;
}

void SServerDesc::fillFromSettings(const SServerSettings& s)
{
  // Needs a value of exactly 1: a missing key, 0 or 2 gives false, so these options are off unless
  // asked for.
  auto is1 = [&](const char* key) { return s.has(key) && s.getInt(key) == 1; };
  // Here a missing key gives true, and a present one must be 1: 0 or 2 gives false.
  auto absentOr1 = [&](const char* key) { return !s.has(key) || s.getInt(key) == 1; };

  if (!s.has("preset"))
    applyPreset(1);
  else if (int preset = s.getInt("preset"); preset != 0)
  {
    applyPreset(std::uint8_t(preset));
    // Replaces what applyPreset has just derived: preset 2 with ranked 0 ends up false. When
    // preset is missing or 0 the ranked key is not read at all.
    m_bRanked = absentOr1("ranked");
  }
  else
    applyPreset(0);

  m_bDogfight = is1("isDogfight");
  m_sServerName = s.getText("serverName", "");
  m_sServerDesc = s.getText("serverDesc", "");
  m_sVoiceServer = s.getText("srsCommServer", "");
  m_iUnnamed1 = 1;
  m_iUnnamed15 = 15;
  m_iLobbyTimer = s.getInt("lobbyTimer", 30);
  m_iCoopQuorum = s.getInt("coopQuorum", 0);
  if (s.has("maxClients"))
  {
    m_iMaxClients = s.getInt("maxClients");
    // Zero and negative limits become 1, so 0 does not mean unlimited.
    if (m_iMaxClients <= 0)
      m_iMaxClients = 1;
  }
  else
    m_iMaxClients = 32;
  m_iMaxClientPing = s.getInt("maxClientPing", -1);
  m_sPassword = s.getText("password", "");
  m_bRandomRotation = is1("randomRotation");
  m_sRotationMissions = s.getText("rotationMissions", "");
  m_bExternalIp = is1("externalIp");
  m_bRegistry = is1("registry");
  m_bKillNotification = absentOr1("killNotification");
  m_bFriendlyFireReturn = absentOr1("friendlyFireReturn");
  m_bFinishMissionIfLanded = is1("finishMissionIfLanded");
  m_iFinishMissionTimeout = s.getInt("finishMissionTimeout", 15);
  m_iIdleKickTimeout = s.getInt("idleKickTimeout", 300);
  m_bLockPayloads = is1("lockPayloads");
  m_bLockSkins = is1("lockSkins");
  m_bLockWeaponModes = is1("lockWeaponModes");
  m_bLockPlayerTankAIaimAtObj = is1("lockPlayerTankAIaimAtObj");
  m_bLockInjectors = is1("lockInjectors");
  m_iBanTimeout = s.getInt("banTimeout", 900);
  m_bLockFuelLoads = is1("lockFuelLoads");
  m_bCoalitionsBalancer = absentOr1("coalitionsBalancer");
  m_bAllowMouseJoy = absentOr1("allowMouseJoy");
  m_iPenaltyDeaths = s.getInt("penaltyDeaths", 1);
  m_iPenaltyTimeout = s.getInt("penaltyTimeout", 0);
  m_iRespawnTimeout = s.getInt("respawnTimeout", 10);
  m_iCoalitionChangeTimeout = s.getInt("coalitionChangeTimeout", 10);
  m_iMissionEndTimeout = s.getInt("missionEndTimeout", 60);
  m_iPointsPerRound = s.getInt("tdmPointsPerRound", 500);
  m_iRoundsPerMission = s.getInt("tdmRoundsPerMission", 1);
  m_iRoundTime = s.getInt("tdmRoundTime", 3600);
  m_iPointsPerRound = s.getInt("tdmPointsPerRound", 500);
  m_iCtfQuorum = s.getInt("ctfQuorum", 2);
  m_iUnnamedMinusOne = -1;
  m_bAllowMarshals = absentOr1("allowMarshals");
  m_bUseMarshalsRestriction = absentOr1("useMarshalsRestriction");
  m_sAllowedMarshals = s.getText("allowedMarshals", "");
}
