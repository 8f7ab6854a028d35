// Chat lines, system notices and radio messages, carried by the chat object.
#include "simulation/SimulationThread.h"

#include "interfaces/common/UVarValues.h"
#include "interfaces/net/NetIndex.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"

#include <cstring>
#include <string>
#include <vector>

namespace SimulationSystem
{
namespace
{
enum
{
  SIM_CUT_CHAT_LOG = 42,
  SOUT_SNAP_MODE = 65,
  CHAT_EVERYBODY = 0,
  CHAT_COALITION = 1,
  CHAT_PLAYER = 3,
  USER_ID_LENGTH = 36,
};

bool isChatState(std::int32_t state)
{
  return state >= GMS_LOBBY && state <= GMS_STARTED;
}

// The net indices of the other players that a room addresses: a coalition, or one player id.
// Group rooms address nobody until the player records carry their group number.
std::vector<std::int16_t> roomRecipients(const CGameMission& mission, std::int32_t room, std::int32_t target)
{
  std::vector<std::int16_t> indices;
  const int own = int(CGNetIndex::sm_p->get() & 0x3FF);
  for (const SPlayerRecord& player : mission.getPlayers())
  {
    const int index = player.m_iClientId & 0x3FF;
    if (index == own)
      continue;
    if ((room == CHAT_COALITION && player.m_iCoalition == target) || (room == CHAT_PLAYER && player.m_iClientId == target))
      indices.push_back(std::int16_t(index));
  }
  return indices;
}
} // namespace

CGameChat* CSimulationThread::getChatObject()
{
  return dynamic_cast<CGameChat*>(getGameChat());
}

void CSimulationThread::sendChatLine(const std::string& line)
{
  CGameChat* chat = getChatObject();
  if (!chat)
    return;
  chat->logLine(line);
  if (m_Mission)
    for (const SPlayerRecord& player : m_Mission->getPlayers())
      chat->sendText(line, std::int16_t(player.m_iClientId & 0x3FF));
}

void CSimulationThread::injectChatMessage(const SUVarValues& record)
{
  const std::string text = record.getString();
  const std::int32_t room = record.getInt("room");
  if (record.has("target"))
  {
    sendChatToRoom(text, room, record.getInt("target"));
    return;
  }
  if (room != CHAT_PLAYER || !record.has("uuid"))
    return;
  const std::string uuid = record.getText("uuid");
  int saved = beginPause();
  CGameChat* chat = getChatObject();
  if (chat && m_Mission && isChatState(m_Mission->getState()))
  {
    const int own = int(CGNetIndex::sm_p->get() & 0x3FF);
    for (const SPlayerRecord& player : m_Mission->getPlayers())
      if ((player.m_iClientId & 0x3FF) != own && std::strncmp(player.m_sUserId, uuid.c_str(), USER_ID_LENGTH) == 0)
      {
        chat->sendText(text, std::int16_t(player.m_iClientId & 0x3FF));
        break;
      }
  }
  endPause(saved);
}

void CSimulationThread::sendChatToRoom(const std::string& text, std::int32_t room, std::int32_t target)
{
  if (text.empty())
    return;
  int saved = beginPause();
  CGameChat* chat = getChatObject();
  if (chat)
    chat->logLine(text);
  if (chat && m_Mission && isChatState(m_Mission->getState()))
  {
    if (room == CHAT_EVERYBODY)
      chat->sendText(text, -1);
    for (std::int16_t index : roomRecipients(*m_Mission, room, target))
      chat->sendText(text, index);
  }
  endPause(saved);
}

void CSimulationThread::sendRadioMessage(const char* name, std::int32_t speaker, std::int32_t recipient,
                                         const std::array<double, 4>* vector, std::int32_t room, std::int32_t key,
                                         const SUVarValues* variables, bool deferred)
{
  CGameChat* chat = getChatObject();
  if (!m_Mission || !chat)
    return;
  if (deferred)
  {
    SDeferredRadio radio;
    radio.m_sTemplate = name ? name : "";
    radio.m_iSpeaker = speaker;
    radio.m_iRecipient = recipient;
    radio.m_iRoom = room;
    radio.m_iKey = key;
    radio.m_bHasVector = vector != nullptr;
    if (vector)
      radio.m_Vector = *vector;
    radio.m_bHasVariables = variables != nullptr;
    if (variables)
      radio.m_Variables = *variables;
    chat->queueDeferredRadio(std::move(radio), CGameChat::DEFERRED_RADIO_DELAY);
    return;
  }
  if (!name)
    return;
  if (room == CHAT_EVERYBODY)
  {
    chat->sendRadio(name, speaker, recipient, vector, variables, -1);
    return;
  }
  for (std::int16_t index : roomRecipients(*m_Mission, room, key))
    chat->sendRadio(name, speaker, recipient, vector, variables, index);
}

void CSimulationThread::postSnapMode(const char* text)
{
  SUVarValues record;
  record.set("property", "defaultsnapmode");
  record.set("value", text ? text : "");
  const std::string form = record.getString();
  PostOutMessage(SOUT_SNAP_MODE, form.c_str(), std::int32_t(form.size() + 1));
}

bool CSimulationThread::handleChatMessage(const SThreadBufferMessage& message)
{
  if (message.m_iType != SIM_CUT_CHAT_LOG)
    return false;
  if (CGameChat* chat = getChatObject())
    chat->openChatLog(nullptr);
  return true;
}
} // namespace SimulationSystem
