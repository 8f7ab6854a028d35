// Inbox records that the controller addresses to the mission object.
#include "simulation/SimulationThread.h"

#include "mission/GameMission.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace SimulationSystem
{
namespace
{
enum
{
  SIM_KICK_VOTE_TOGGLE = 8,
  SIM_BAN_VOTE_TOGGLE = 9,
  SIM_PLAYER_STREAK = 10,
  SIM_REQUEST_COALITION = 15,
};

std::string payloadText(const SThreadBufferMessage& message, std::size_t limit)
{
  const char* text = reinterpret_cast<const char*>(message.m_pBegin);
  return std::string(text, strnlen(text, std::min(limit, message.size())));
}
} // namespace

bool CSimulationThread::handleMissionMessage(const SThreadBufferMessage& message)
{
  switch (message.m_iType)
  {
  case SIM_KICK_VOTE_TOGGLE:
  case SIM_BAN_VOTE_TOGGLE:
    if (m_Mission)
    {
      const std::string userId = payloadText(message, sizeof(SPlayerRecord::m_sUserId) - 1);
      if (message.m_iType == SIM_KICK_VOTE_TOGGLE)
        m_Mission->toggleKickVote(userId.c_str());
      else
        m_Mission->toggleBanVote(userId.c_str());
    }
    return true;
  case SIM_PLAYER_STREAK:
  {
    // The personage id, its NUL, then the 4-byte streak.
    const std::string id = payloadText(message, message.size());
    float streak = 0.0f;
    if (m_Mission && id.size() + 1 + sizeof(streak) <= message.size())
    {
      std::memcpy(&streak, message.m_pBegin + id.size() + 1, sizeof(streak));
      m_Mission->setPlayerRating(id.c_str(), streak);
    }
    return true;
  }
  case SIM_REQUEST_COALITION:
  {
    std::int32_t coalition = 0;
    if (m_Mission && message.size() >= sizeof(coalition) && getCommand() == SCMD_RUNNING &&
        m_Mission->getState() == GMS_STARTED)
    {
      std::memcpy(&coalition, message.m_pBegin, sizeof(coalition));
      m_Mission->requestCoalition(coalition);
    }
    return true;
  }
  default:
    return false;
  }
}
} // namespace SimulationSystem
