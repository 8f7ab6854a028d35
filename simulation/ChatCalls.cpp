// Chat lines, system notices and radio messages, carried by the chat object.
#include "simulation/SimulationThread.h"

#include "interfaces/common/UVarValues.h"
#include "interfaces/net/NetIndex.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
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
  SIM_RADIO_REQUEST = 47,
  SOUT_SNAP_MODE = 65,
  ROOM_EVERYBODY = 0,
  ROOM_COALITION = 1,
  ROOM_PLAYER = 3,
  ROOM_CRAFT_OWNERS = 4,
  USER_ID_LENGTH = 36,
  // Keeps the low ten bits of an id: 1029 (0x405) becomes 5.
  NET_INDEX_BITS = 0x3FF,
};

// Both ends count, and the test relies on the order of the state values: a state added between the
// two would allow chat as well.
bool isChatState(std::int32_t state)
{
  return state >= GMS_LOBBY && state <= GMS_STARTED;
}

// The mask hides a negative index, as −1 comes out as 1023. Code that depends on the sign must
// test the raw value, as sendRadioMessage does.
int ownNetIndex()
{
  return int(CGNetIndex::sm_p->get() & NET_INDEX_BITS);
}
} // namespace

CGameChat* CSimulationThread::getChatObject()
{
  // The cast gives null both when there is no chat object and when it is of another type, so
  // callers test the result.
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

// What key means depends on the room: a coalition, a full client id, or nothing. The speaker
// matters only for the craft owners' room. An unknown room, or a player room without a mission,
// gives an empty list, and the callers' loops then send nothing.
std::vector<std::int16_t> CSimulationThread::getRoomRecipients(std::int32_t room, std::int32_t key,
                                                               std::int32_t speaker)
{
  std::vector<std::int16_t> indices;
  const int own = ownNetIndex();
  auto add = [&](std::int32_t id) {
    const std::int16_t index = std::int16_t(id & NET_INDEX_BITS);
    // The local peer is left out, and ids that share their low ten bits are sent to once: 1029 and
    // 5 both give 5.
    if (index != own && std::find(indices.begin(), indices.end(), index) == indices.end())
      indices.push_back(index);
  };
  if (room == ROOM_EVERYBODY)
    indices.push_back(-1);
  else if ((room == ROOM_COALITION || room == ROOM_PLAYER) && m_Mission)
  {
    // Group rooms (2) reach nobody: the player records carry no group number.
    for (const SPlayerRecord& player : m_Mission->getPlayers())
      if ((room == ROOM_COALITION && player.m_iCoalition == key) || (room == ROOM_PLAYER && player.m_iClientId == key))
        add(player.m_iClientId);
  }
  else if (room == ROOM_CRAFT_OWNERS)
  {
    if (CPhysicsBody* body = bodyOf(getObject(speaker)))
    {
      // Starting from the root gives the same list whichever body of the craft speaks. Only the
      // root's direct children are added, not their own children.
      CPhysicsBody* root = body->getRootBody();
      add(root->getId());
      for (const auto& child : root->getChildren())
        add(child.first->getId());
    }
  }
  return indices;
}

void CSimulationThread::injectChatMessage(const SUVarValues& record)
{
  const std::string text = record.getString();
  const std::int32_t room = record.getInt("room");
  if (record.has("target"))
  {
    // This call makes its own pause, so it comes before the one begun below.
    sendChatToRoom(text, room, record.getInt("target"));
    return;
  }
  if (room != ROOM_PLAYER || !record.has("uuid"))
    return;
  const std::string uuid = record.getText("uuid");
  // Begun only after the early returns, so that each beginPause is matched by the endPause at the
  // end.
  int saved = beginPause();
  CGameChat* chat = getChatObject();
  if (chat && m_Mission && isChatState(m_Mission->getState()))
  {
    const int own = ownNetIndex();
    // At most 36 characters are compared; a shorter uuid has to match up to its terminator. The
    // first match ends the search, so one player at most gets the text.
    for (const SPlayerRecord& player : m_Mission->getPlayers())
      if ((player.m_iClientId & NET_INDEX_BITS) != own &&
          std::strncmp(player.m_sUserId, uuid.c_str(), USER_ID_LENGTH) == 0)
      {
        chat->sendText(text, std::int16_t(player.m_iClientId & NET_INDEX_BITS));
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
  // The local log gets the line whatever the room or mission state; only the sending below depends
  // on them.
  if (chat)
    chat->logLine(text);
  // Craft owners are found through a speaker, and this call has none to give (−1), so that room is
  // excluded.
  if (chat && m_Mission && isChatState(m_Mission->getState()) && room != ROOM_CRAFT_OWNERS)
    for (std::int16_t index : getRoomRecipients(room, target, -1))
      chat->sendText(text, index);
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
    // The arguments are pointers that may not outlive this call, so the name, vector and variables
    // are copied. The two flags record whether the optional ones were given, since a default value
    // could not tell.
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
  if (!name || CGNetIndex::sm_p->get() < 0)
    return;
  for (std::int16_t index : getRoomRecipients(room, key, speaker))
    chat->sendRadio(name, speaker, recipient, vector, variables, index);
  // The sending peer hears its own radio too.
  std::uint8_t samples[128];
  std::int32_t bytes = 0, priority = 0;
  std::string text;
  // The recipient list leaves out the local peer, so the message is generated here and handed
  // straight to the receiving side.
  chat->generateRadio(name, speaker, recipient, vector, variables, samples, bytes, priority, text);
  chat->receiveRadio(samples, bytes, text, speaker, priority, name);
}

void CSimulationThread::relayRadioRequest(const std::string& text, std::int32_t room, std::int32_t key)
{
  // The request is nested: the outer record's chatString is reread as the value of a mas key, and
  // that value is parsed in turn as the phrase record.
  const SUVarValues outer(text);
  const SUVarValues carrier("mas=" + outer.getText("chatString"));
  const SUVarValues phrase(carrier.getText("mas"));
  // Tested before the craft lookup, so a debug phrase plays without a local craft.
  if (phrase.getBool("debug"))
  {
    playRadioDebugPhrase(phrase);
    return;
  }
  CPhysicsBody* craft = findLocalCraft();
  if (!craft)
    return;
  const std::array<double, 4> position{phrase.getDouble("x"), phrase.getDouble("y"), phrase.getDouble("z"),
                                       phrase.getDouble("w")};
  const std::string type = phrase.getText("type");
  sendRadioMessage(type.c_str(), craft->getId(), outer.getInt("targetId", -1), &position, room, key, nullptr, false);
}

void CSimulationThread::postSnapMode(const char* text)
{
  SUVarValues record;
  record.set("property", "defaultsnapmode");
  record.set("value", text ? text : "");
  const std::string form = record.getString();
  // The size includes the terminating zero: a form of 20 characters is posted as 21 bytes.
  PostOutMessage(SOUT_SNAP_MODE, form.c_str(), std::int32_t(form.size() + 1));
}

bool CSimulationThread::handleChatMessage(const SThreadBufferMessage& message)
{
  if (message.m_iType == SIM_RADIO_REQUEST)
  {
    // The room byte, the int32 key, then the text.
    std::uint8_t room = 0;
    std::int32_t key = 0;
    // The fields are packed without padding: room at byte 0, key at 1, text from 5. A message too
    // short for both is dropped, yet still reported as handled.
    if (message.read(0, room) && message.read(sizeof(room), key))
      relayRadioRequest(message.text(sizeof(room) + sizeof(key)), room, key);
    return true;
  }
  if (message.m_iType != SIM_CUT_CHAT_LOG)
    return false;
  if (CGameChat* chat = getChatObject())
    chat->openChatLog(nullptr);
  return true;
}
} // namespace SimulationSystem
