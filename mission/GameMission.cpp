#include "mission/GameMission.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
CGameMission::CGameMission(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CNetSimulated(gid, typeId, world, GOT_MISSION)
{
}

SPlayerRecord* CGameMission::findPlayer(int netIndex)
{
  for (SPlayerRecord& player : m_Players)
    if ((player.m_iClientId & 0x3FF) == netIndex)
      return &player;
  return nullptr;
}

void CGameMission::setViewPosition(const double position[3])
{
  std::memcpy(m_ViewPosition, position, sizeof(m_ViewPosition));
}

void CGameMission::setViewMatrix(const double matrix[16])
{
  std::memcpy(m_ViewMatrix, matrix, sizeof(m_ViewMatrix));
}

void CGameMission::setSlotCount(int count)
{
  m_iSlotCount = std::int16_t(std::clamp(count, 0, MAX_SLOTS));
}

bool CGameMission::addRefusedPersonage(const char* personageId)
{
  std::string id(personageId ? personageId : "", personageId ? strnlen(personageId, PERSONAGE_ID_LENGTH) : 0);
  if (std::find(m_RefusedPersonages.begin(), m_RefusedPersonages.end(), id) != m_RefusedPersonages.end())
    return false;
  m_RefusedPersonages.push_back(id);
  return true;
}
} // namespace SimulationSystem
