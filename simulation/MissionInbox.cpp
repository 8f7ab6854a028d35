// Inbox records that the controller addresses to the mission object.
#include "simulation/SimulationThread.h"

#include "interfaces/net/NetIndex.h"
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
  SIM_END_MISSION = 3,
  SIM_KICK_VOTE_TOGGLE = 8,
  SIM_BAN_VOTE_TOGGLE = 9,
  SIM_PLAYER_STREAK = 10,
  STREAK_TEXT_LIMIT = 64,
  SIM_REQUEST_COALITION = 15,
  SIM_LOBBY_SLOT = 16,
  SIM_SELECTION_FIRST = 20,
  SIM_SELECTION_LAST = 24,
  SIM_SIGHT_SETTINGS = 35,
  SIM_VALUE_TO_HOST = 36,
  SIM_RELAY_TO_HOST = 53,
  SIM_FLOAT_TO_HOST = 54,
  GMM_VALUE = 49,
  GMM_FLOAT = 56,
  SOUT_SELECTION_FIRST = 37,
};

// The int32 and the float of a payload's first 8 bytes.
bool readIntFloat(const SThreadBufferMessage& message, std::int32_t& value, float& number)
{
  if (message.size() < sizeof(value) + sizeof(number))
    return false;
  std::memcpy(&value, message.m_pBegin, sizeof(value));
  std::memcpy(&number, message.m_pBegin + sizeof(value), sizeof(number));
  return true;
}

std::int32_t floatBits(float value)
{
  std::int32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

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
    // The personage id, its NUL, then the 4-byte streak; the id ends within the first 64 bytes.
    const std::string id = payloadText(message, STREAK_TEXT_LIMIT);
    float streak = 0.0f;
    if (m_Mission && id.size() < STREAK_TEXT_LIMIT && id.size() + 1 + sizeof(streak) <= message.size())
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
  case SIM_END_MISSION:
    if (getCommand() == SCMD_RUNNING && isMissionInPlay())
      m_Mission->finishMission();
    return true;
  case SIM_LOBBY_SLOT:
    if (m_Mission && m_Mission->getState() == GMS_LOBBY && message.size() >= sizeof(std::int32_t))
    {
      // The slot byte, three reserved bytes, this peer's net index.
      std::uint8_t payload[8] = {message.m_pBegin[0]};
      const std::int32_t own = std::int32_t(CGNetIndex::sm_p->get() & 0x3FF);
      std::memcpy(payload + 4, &own, sizeof(own));
      SStructMessage out;
      out.m_iType = GMM_RESERVE_SLOT;
      out.m_pData = payload;
      out.m_iSize = sizeof(payload);
      m_Mission->sendMissionMessage(m_Mission->ownerIndex(), out);
    }
    return true;
  case SIM_SELECTION_FIRST:
  case SIM_SELECTION_FIRST + 1:
  case SIM_SELECTION_FIRST + 2:
  case SIM_SELECTION_FIRST + 3:
  case SIM_SELECTION_LAST:
    // The selection lists are a dogfight mission's; without one the controller gets them empty.
    PostOutMessage(SOUT_SELECTION_FIRST + (message.m_iType - SIM_SELECTION_FIRST), nullptr, 0);
    return true;
  case SIM_SIGHT_SETTINGS:
    if (message.size() >= sizeof(m_SightSettings))
      std::memcpy(m_SightSettings, message.m_pBegin, sizeof(m_SightSettings));
    return true;
  case SIM_VALUE_TO_HOST:
  case SIM_RELAY_TO_HOST:
  case SIM_FLOAT_TO_HOST:
    sendToMissionHost(message);
    return true;
  default:
    return false;
  }
}

void CSimulationThread::sendToMissionHost(const SThreadBufferMessage& message)
{
  std::int32_t value = 0;
  float number = 0.0f;
  if (!m_Mission)
    return;
  SStructMessage out;
  if (message.m_iType == SIM_FLOAT_TO_HOST)
  {
    if (message.size() < sizeof(number))
      return;
    std::memcpy(&number, message.m_pBegin, sizeof(number));
    out.m_iType = GMM_FLOAT;
    out.m_iParam1 = std::int32_t(CGNetIndex::sm_p->get() & 0x3FF);
    out.m_iParam2 = floatBits(number);
  }
  else
  {
    if (!readIntFloat(message, value, number))
      return;
    out.m_iType = message.m_iType == SIM_VALUE_TO_HOST ? GMM_VALUE : GMM_RELAY;
    out.m_iParam1 = value;
    out.m_iParam2 = floatBits(number);
    // The relay carries the whole payload; the record stays the inbox's for this call.
    if (message.m_iType == SIM_RELAY_TO_HOST)
    {
      out.m_pData = const_cast<std::uint8_t*>(message.m_pBegin);
      out.m_iSize = std::int32_t(message.size());
    }
  }
  m_Mission->sendMissionMessage(m_Mission->ownerIndex(), out);
}
} // namespace SimulationSystem
