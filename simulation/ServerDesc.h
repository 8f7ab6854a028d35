/*
 * Holds server settings as plain values with no methods and no range checks, so whoever fills the
 * record answers for what it contains. Numbers and flags carry their own defaults, while strings
 * without one start empty, so a freshly built record can be read at once.
 */
#pragma once
// Server rules that the controller copies into the simulation; the mission rules read them.
#include <cstdint>
#include <list>
#include <string>

// The string and list members own memory, so copy this record by assignment and never with memcpy.
// It is an aggregate: a positional brace list fills members in declaration order, and a field
// added in the middle shifts the values after it.
struct SServerDesc
{
  bool m_bDogfight = true;
  std::string m_sServerName = "Game Server";
  std::string m_sServerDesc;
  std::string m_sVoiceServer;
  std::int32_t m_iReserved1 = 1;
  bool m_bRanked = true;
  std::int32_t m_iReserved15 = 15;
  std::int32_t m_iLobbyTimer = 30000;
  std::int32_t m_iCoopQuorum = 0;
  std::int32_t m_iMaxClients = 32;
  std::int32_t m_iMaxClientPing = -1;
  std::string m_sPassword;
  bool m_bRandomRotation = false;
  std::string m_sRotationMissions;
  bool m_bExternalAddress = false;
  bool m_bRegistry = false;
  bool m_bKillNotification = true;
  bool m_bFriendlyFireReturn = true;
  bool m_bFinishMissionIfLanded = false;
  std::int32_t m_iFinishMissionTimeout = 15;
  std::int32_t m_iIdleKickTimeout = 300;
  bool m_bLockPayloads = false;
  bool m_bLockSkins = false;
  bool m_bLockWeaponModes = false;
  bool m_bLockPlayerTankAIAim = false;
  bool m_bLockInjectors = false;
  std::int32_t m_iBanTimeout = 900;
  bool m_bLockFuelLoads = false;
  bool m_bCoalitionsBalancer = true;
  bool m_bAllowMouseJoystick = true;
  std::int32_t m_iReserved1b = 1;
  std::int32_t m_iPenaltyTimeout = 10;
  std::int32_t m_iRespawnTimeout = 10;
  std::int32_t m_iCoalitionChangeTimeout = 10;
  std::int32_t m_iMissionEndTimeout = 60;
  std::int32_t m_iPointsPerRound = 500;
  std::int32_t m_iRoundsPerMission = 1;
  std::int32_t m_iRoundTime = 3600;
  std::int32_t m_iReserved2 = 2;
  std::int16_t m_iReservedShort = 1;
  std::uint8_t m_uReservedByte = 0;
  std::list<std::string> m_ReservedList;
  std::int32_t m_iReservedMinus1 = -1;
  bool m_bAllowMarshals = true;
  bool m_bUseMarshalsRestriction = true;
  std::string m_sAllowedMarshals;
  std::uint8_t m_uPreset = 1;
};
