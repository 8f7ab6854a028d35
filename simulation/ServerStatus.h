#pragma once
// What the controller reads from the running world under the one-step pause: the server
// status record and the mission status with its slot table.
#include "mission/GameMission.h"

#include <cstdint>
#include <string>

namespace SimulationSystem
{
constexpr int SIDE_COUNT = 16;

struct SServerStatus
{
  std::string m_sServerName;
  std::string m_sAddress;
  std::int32_t m_iPort = 28000;
  // The controller's registration flags.
  std::uint8_t m_Flags[2] = {};
  // The mission file path without its extension.
  std::string m_sMission;
  std::string m_sHeightMap;
  std::int32_t m_iMissionType = -1;
  // 0 lobby, 2 in play, 1 otherwise.
  std::int32_t m_iState = 1;
  std::int16_t m_SlotsPerSide[SIDE_COUNT] = {};
  std::int16_t m_TakenPerSide[SIDE_COUNT] = {};
  std::uint8_t m_bPasswordSet = 0;
  std::uint8_t m_Reserved = 0;
  std::int32_t m_iReserved = 0;
  std::string m_sReserved1;
  std::string m_sReserved2;
  std::uint8_t m_ReservedBlock[64] = {};
  std::int32_t m_iClients = 0;
};

struct SMissionStatus
{
  static constexpr int TEXT_SIZE = 128;

  std::int32_t m_iState = 0;
  // The lobby time runs down: every held slot's player is ready.
  std::uint8_t m_bCountdown = 0;
  SMissionSlot m_Slots[CGameMission::MAX_SLOTS];
  std::int16_t m_iSlotCount = 0;
  std::int32_t m_Country[CGameMission::MAX_SLOTS] = {};
  char m_ObjectName[CGameMission::MAX_SLOTS][TEXT_SIZE] = {};
  char m_Script[CGameMission::MAX_SLOTS][TEXT_SIZE] = {};
  char m_Name[CGameMission::MAX_SLOTS][TEXT_SIZE] = {};
  std::int32_t m_Coalition[CGameMission::MAX_SLOTS] = {};
};

// The status state of a mission server state: lobby 0, in play (2 to 4) 2, anything else 1.
constexpr std::int32_t statusStateOf(std::int32_t missionState)
{
  if (missionState == GMS_LOBBY)
    return 0;
  if (missionState >= GMS_STARTED_ASSIGNS && missionState <= GMS_STARTED)
    return 2;
  return 1;
}
} // namespace SimulationSystem
