// Mission-script messages on their way to the mission scenario processor: world objects of the
// host report here directly, those of the clients through message 7.
#include "mission/GameMission.h"

#include "objects/BodyEvents.h"
#include "objects/PhysicsBody.h"

#include <cstring>

namespace SimulationSystem
{
using MissionManagerSpace::SWorldMessage;

namespace
{
// A message counts as an event by its name alone: the first 11 characters must be MSPM_EVENT_. An
// id that has no name is not an event, so receiveScriptMessage turns it away.
bool isScriptEvent(std::int32_t id)
{
  const char* name = MissionManagerSpace::getMSPMessageName(id);
  return name && std::strncmp(name, "MSPM_EVENT_", 11) == 0;
}
} // namespace

// Works in two halves. A peer that is not the owner packs the message and sends it to the owner;
// the owner queues it in m_ScriptOut. receiveScriptMessage feeds the packed form back into this
// method on the owner, so both routes pass the same duplicate and capacity checks.
void CGameMission::transferScriptMessage(std::int32_t tag, CGameObject* translator, std::int32_t id,
                                         const SWorldMessage* message)
{
  const char* name = MissionManagerSpace::getMSPMessageName(id);
  if (!isOwner())
  {
    // The sending half needs both pointers: the translator gives the object id and the message
    // gives the bytes. The owner's half below accepts null for either.
    if (!translator || !message)
    {
      trace("!!! wrong message data: pTranslator = 0x%p, pMsg = 0x%p. Dropping message.", translator, message);
      return;
    }
    // The tag takes the first 4 bytes and the raw SWorldMessage follows. receiveScriptMessage
    // reads the same offsets, so the two must change together.
    std::uint8_t data[SCRIPT_MESSAGE_DATA];
    std::memcpy(data, &tag, 4);
    std::memcpy(data + 4, message, sizeof(SWorldMessage));
    SStructMessage out;
    out.m_iType = GMM_SCRIPT_MESSAGE;
    out.m_iParam1 = translator->getId();
    out.m_iParam2 = id;
    out.m_pData = data;
    out.m_iSize = std::int32_t(sizeof(data));
    sendMissionMessage(ownerIndex(), out);
    trace("\n< Transfering message from game object $%x (client #%i) to server MSP: %s", translator->getId(),
          translator->getId() & 0x3FF, name ? name : "");
    return;
  }
  // A tag of 0 or more that is still among the recent ones marks a repeat and is ignored. A
  // negative tag, such as the -1 from relayServerInput, skips this check. The newest tag goes to
  // the front and the oldest falls off the end.
  if (tag >= 0)
  {
    for (std::int32_t recent : m_RecentTags)
      if (recent == tag)
        return;
    std::memmove(m_RecentTags + 1, m_RecentTags, sizeof(m_RecentTags) - sizeof(m_RecentTags[0]));
    m_RecentTags[0] = tag;
  }
  // A full queue refuses the new message and keeps those already waiting.
  if (m_iScriptCount >= SCRIPT_MESSAGES)
  {
    ++m_uDroppedScript;
    trace("Script message %i dropped: %i already wait for the processor (%u dropped)", id, SCRIPT_MESSAGES,
          m_uDroppedScript);
    return;
  }
  // Entity 0 is what findObjectEntity returns for an unregistered object; that message is dropped
  // before it takes a slot. A message without a translator goes on with entity 0.
  std::int32_t entity = 0;
  if (translator && (entity = findObjectEntity(translator)) == 0)
    return;
  // A null message leaves no earlier message's bytes behind.
  SWorldMessage& slot = m_ScriptOut[m_iScriptCount++];
  slot = message ? *message : SWorldMessage{};
  // The id and entity worked out here replace whatever the copied message held in those two
  // fields.
  slot.m_iMessageId = id;
  slot.m_iEntityId = entity;
  if (!name)
    return;
  if (translator)
    trace("\n< Sending message from game object $%x (client #%i) to MSP: %s", translator->getId(),
          translator->getId() & 0x3FF, name);
  else
    trace("\n< Sending message from server to MSP: %s", name);
}

// The sender is passed on as the tag, so it takes part in the duplicate check. On the owner, code
// ends up as the queued message id in place of event.m_iCode.
void CGameMission::transferScriptMessage(std::int32_t sender, CPhysicsBody* body, std::int32_t code,
                                         const SScriptEvent& event)
{
  SWorldMessage message;
  message.m_iEntityId = event.m_iReserved;
  message.m_iMessageId = event.m_iCode;
  message.m_uFromWorld = event.m_bFromBody;
  message.m_iArg1 = event.m_iParam1;
  message.m_iArg2 = event.m_iParam2;
  message.m_Reserved2 = event.m_bFlag;
  transferScriptMessage(sender, body, code, &message);
}

// There is no translator here, so on a peer that is not the owner the message is traced and
// dropped. On the owner it is queued with entity 0, which replaces the -1 set below.
void CGameMission::relayServerInput(const char* text)
{
  SWorldMessage message;
  message.m_iEntityId = -1;
  message.m_iMessageId = MissionManagerSpace::MSPM_TR_SERVERINPUT;
  message.m_uFromWorld = 1;
  message.setText(text ? text : "");
  transferScriptMessage(-1, nullptr, MissionManagerSpace::MSPM_TR_SERVERINPUT, &message);
}

void CGameMission::receiveScriptMessage(std::int32_t sender, const SStructMessage& message)
{
  if (!isOwner())
    return;
  // A client reports events of its own objects only; commands and server input are not its to send.
  if ((message.m_iParam1 & 0x3FF) != sender || !isScriptEvent(message.m_iParam2))
    return;
  // The reported object must exist in this world as a physics body, because the entity id of the
  // queued message is looked up from it.
  auto* translator = dynamic_cast<CPhysicsBody*>(getWorld()->getObject(message.m_iParam1));
  if (!translator)
    return;
  std::int32_t tag = -1;
  SWorldMessage script;
  std::memcpy(&tag, message.m_pData, 4);
  std::memcpy(&script, message.m_pData + 4, sizeof(script));
  transferScriptMessage(tag, translator, message.m_iParam2, &script);
}
} // namespace SimulationSystem
