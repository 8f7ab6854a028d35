#pragma once
// The server rules record SServerDesc, built from the game settings and copied into
// the simulation thread. The unnamed fields hold the values the simulation side expects.
#include <cstdint>
#include <list>
#include <string>

struct SServerSettings;

struct SServerDesc
{
  bool m_bDogfight = true;
  std::string m_sServerName = "Game Server";
  std::string m_sServerDesc;
  std::string m_sVoiceServer;
  std::int32_t m_iUnnamed1 = 1;
  bool m_bRanked = true;
  std::int32_t m_iUnnamed15 = 15;
  std::int32_t m_iLobbyTimer = 30000;
  std::int32_t m_iCoopQuorum = 0;
  std::int32_t m_iMaxClients = 32;
  std::int32_t m_iMaxClientPing = -1;
  std::string m_sPassword;
  bool m_bRandomRotation = false;
  std::string m_sRotationMissions;
  bool m_bExternalIp = false;
  bool m_bRegistry = false;
  bool m_bKillNotification = true;
  bool m_bFriendlyFireReturn = true;
  bool m_bFinishMissionIfLanded = false;
  std::int32_t m_iFinishMissionTimeout = 15;
  std::int32_t m_iIdleKickTimeout = 300;
  bool m_bLockPayloads = false;
  bool m_bLockSkins = false;
  bool m_bLockWeaponModes = false;
  bool m_bLockPlayerTankAIaimAtObj = false;
  bool m_bLockInjectors = false;
  std::int32_t m_iBanTimeout = 900;
  bool m_bLockFuelLoads = false;
  bool m_bCoalitionsBalancer = true;
  bool m_bAllowMouseJoy = true;
  // Deaths before the penalty time-out applies.
  std::int32_t m_iPenaltyDeaths = 1;
  std::int32_t m_iPenaltyTimeout = 10;
  std::int32_t m_iRespawnTimeout = 10;
  std::int32_t m_iCoalitionChangeTimeout = 10;
  std::int32_t m_iMissionEndTimeout = 60;
  std::int32_t m_iPointsPerRound = 500;
  std::int32_t m_iRoundsPerMission = 1;
  std::int32_t m_iRoundTime = 3600;
  // Players the second coalition needs for a capture-the-flag quorum.
  std::int32_t m_iCtfQuorum = 2;
  std::int16_t m_sUnnamedShort = 1;
  std::uint8_t m_UnnamedByte = 0;
  std::list<std::int32_t> m_UnnamedList;
  std::int32_t m_iUnnamedMinusOne = -1;
  bool m_bAllowMarshals = true;
  bool m_bUseMarshalsRestriction = true;
  std::string m_sAllowedMarshals;
  std::uint8_t m_Preset = 1;

  SServerDesc() = default;
  void applyPreset(int p);
  void fillFromSettings(const SServerSettings& settings);
};
