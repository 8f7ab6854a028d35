// Mission-script messages from the processor to the world: the running step hands the processor
// its batch, then dispatches what it answered, across the network where an addressed object
// belongs to another peer.
#include "mission/GameMission.h"

#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionCraft.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "objects/CommandMonitor.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "objects/SharedGroup.h"
#include "recording/MissionEvent.h"

#include <cstring>
#include <string>

namespace SimulationSystem
{
using namespace MissionManagerSpace;
using namespace MissionRecords;

namespace
{
constexpr std::int32_t GMM_SCRIPT_COMMAND = 6;
constexpr std::int32_t GMM_OBJECTIVE_REACHED = 22;
constexpr std::int32_t GMM_SUBTITLE = 21;
constexpr std::int32_t GMM_REMOVE_OBJECT = 50;
constexpr std::int32_t MOUT_NEXT_MISSION = 55;
// The body command that holds the id of the body's shared group, -1 without one.
constexpr std::int32_t SCRIPT_DISPATCH_GROUP_COMMAND = 10000;
constexpr const char* SCRIPT_DISPATCH_NO_NAME = "noname";

// Picks the creation call by the source's type. Any type not listed gives null, which
// spawnMissionObject reports as a failed spawn; placing and naming the new object is left to that
// caller.
CGameObject* createSpawned(CGameMission& mission, MissionObject* source)
{
  switch (source->getType())
  {
  case MOT_VEHICLE:
    return mission.createVehicle(dynamic_cast<MVehicle*>(source), -1, -1);
  case MOT_PLANE:
    return mission.createPlane(dynamic_cast<MPlane*>(source), 255, -1);
  case MOT_TRAIN:
    return mission.createTrain(dynamic_cast<MTrain*>(source), -1);
  case MOT_AEROSTAT:
    return mission.createAerostat(dynamic_cast<MAerostat*>(source));
  case MOT_SHIP:
    return mission.createShip(dynamic_cast<MShip*>(source), -1);
  default:
    return nullptr;
  }
}
} // namespace

// The processor first runs on the messages gathered so far, then gets the current position and
// country of the bodies, and last its answers are dispatched. Without a processor the step does
// nothing and the gathered messages stay counted.
void CGameMission::runScriptStep(float dt)
{
  MissionScenarioProcessor* processor = m_pMissionManager ? m_pMissionManager->getMSP() : nullptr;
  if (!processor)
    return;
  processor->update(dt, m_ScriptOut, m_iScriptCount);
  {
    // The cache is held for this block only and is gone before the dispatch below, which looks
    // objects up in the manager itself.
    auto cache = m_pMissionManager->getObjectsCacheLocked();
    Mission* mission = m_pMissionManager->getMission();
    for (const auto& [entity, object] : m_EntityObjects)
      if (const auto* body = dynamic_cast<const CPhysicsBody*>(object))
      {
        const Vec3d at = body->getWorldPosition();
        const double position[3] = {at[0], at[1], at[2]};
        processor->setTRPosition(entity, position);
        if (mission)
          mission->setObjectCountry(dynamic_cast<MCU_TR_Entity*>(mission->getPointerById(entity)),
                                    body->getAttr().m_CountryID);
      }
  }
  // Cleared after update has read the batch but before the dispatch, so a message that a dispatch
  // adds is kept for the next step instead of being wiped.
  m_iScriptCount = 0;
  pumpScriptMessages();
}

// Only the owner dispatches; other peers get the results as network messages. The handlers run in
// batch order, so an object spawned by one message can be found by a later one.
void CGameMission::pumpScriptMessages()
{
  MissionScenarioProcessor* processor = m_pMissionManager ? m_pMissionManager->getMSP() : nullptr;
  if (!isOwner() || !processor)
    return;
  // A dispatch may run the processor's operations; the batch is this step's as it was.
  const std::vector<SWorldMessage> batch = processor->getMessageBuffer();
  // deliverScriptMessage raises this flag, and the test after the loop turns any number of changes
  // in the batch into one broadcast.
  m_bObjectStatesChanged = 0;
  for (const SWorldMessage& message : batch)
  {
    if (const char* name = getMSPMessageName(message.m_iMessageId))
      trace("\n> Received MSP message: %s", name);
    switch (message.m_iMessageId)
    {
    case MSPM_TR_MISSIONEND:
      // Once: a second end in the same batch would report the end again.
      if (m_iState < GMS_REPORT)
        finishMission();
      break;
    case MSPM_TR_SPAWN:
      spawnMissionObject(message.m_iArg1, message.m_iEntityId, message.m_iArg2);
      break;
    case MSPM_CMD_SUBTITLE:
    {
      // The subtitle travels as its entity id alone, without text or payload.
      SMessageHolder subtitle{makeMessage(GMM_SUBTITLE, message.m_iEntityId, 0, nullptr, 0)};
      sendToPlayers(subtitle.m_Message);
      break;
    }
    case MSPM_CMD_SET_MEDIA_FILE:
      m_sMediaFile = message.getText();
      break;
    case MSPM_CMD_SET_MEDIA_DATA:
      // The same message id both starts and stops media; the 16-bit value at offset 21 decides
      // which.
      if (message.get<std::uint16_t>(21) == MEDIA_STOP_ALL)
        stopAllMedia();
      else
        startMedia(message);
      break;
    case MSPM_TR_MISSIONOBJECT:
      reachObjective(message);
      break;
    case MSPM_CMD_DELETE:
      // The object to delete is named by the second argument, not by the message's entity id. An
      // entity without a world object is skipped.
      if (CGameObject* object = findEntityObject(message.m_iArg2))
      {
        SMessageHolder removal{makeMessage(GMM_REMOVE_OBJECT, object->getId(), 0, nullptr, 0)};
        // The low ten bits of an object id are the client number of its peer: id 0x1405 goes to
        // client 5. The same mask addresses the other sends here.
        sendMissionMessage(object->getId() & 0x3FF, removal.m_Message);
      }
      break;
    case MSPM_CMD_NEXTMISSION:
    {
      const std::string next = message.getText();
      // The extra byte carries the string's terminating zero.
      postStructMessage(MOUT_NEXT_MISSION, next.c_str(), std::int32_t(next.size() + 1));
      break;
    }
    default:
      deliverScriptMessage(message);
      break;
    }
  }
  if (m_bObjectStatesChanged)
    broadcastObjectStates();
}

// Tells the players in slots first, then writes the event if there is a host to log it. The log
// part is requested in either case.
void CGameMission::reachObjective(const SWorldMessage& message)
{
  SMessageHolder reached{makeMessage(GMM_OBJECTIVE_REACHED, 0, 0, nullptr, 0)};
  sendToSlotHolders(reached.m_Message);
  if (m_pHost)
  {
    SMissionEvent event;
    event.m_iAType = MLE_OBJECTIVE;
    event.m_iTick = std::int32_t(m_uSteps);
    SObjectiveBody& body = event.m_Objective;
    body.m_iObjective = message.m_iEntityId;
    // Three doubles lie one after another at offsets 37, 45 and 53. They are read through get
    // because the fields of the message text are packed without regard to alignment.
    for (int i = 0; i < 3; ++i)
      body.m_Position[i] = message.get<double>(37 + 8 * std::size_t(i));
    body.m_iCoalition = message.get<std::uint8_t>(21);
    // Type and result are stored as bytes, so only the low eight bits of the wider message fields
    // are kept.
    body.m_iType = std::uint8_t(message.get<std::uint16_t>(23));
    body.m_iResult = std::uint8_t(message.get<std::int32_t>(25));
    body.m_iIconType = message.get<std::uint8_t>(29);
    m_pHost->logMissionEvent(event);
  }
  requestLogPart(true, false);
}

// Sends one processor message to the peer that owns the addressed body, or to the peers of its
// whole group. receiveScriptCommand is the other end: it unpacks the message and hands it to the
// body.
void CGameMission::deliverScriptMessage(const SWorldMessage& message)
{
  // Counted before the lookup, so the number moves on even when nothing is delivered. It travels
  // as the second parameter and reaches onMissionCommand with the command.
  ++m_uDeliverySerial;
  CGameObject* object = findEntityObject(message.m_iEntityId);
  // Enabling or disabling a script node, not a world object, may change an icon or objective.
  if ((message.m_iMessageId == MSPM_CMD_ENABLE || message.m_iMessageId == MSPM_CMD_DISABLE) && !object)
    m_bObjectStatesChanged = 1;
  auto* body = dynamic_cast<CPhysicsBody*>(object);
  if (!body)
    return;
  SMessageHolder command{makeMessage(GMM_SCRIPT_COMMAND, body->getId(), std::int32_t(m_uDeliverySerial), &message,
                                     std::int32_t(sizeof(message)))};
  std::int32_t groupId = -1;
  // A body that does not know the group command, or answers -1, is on its own and gets the command
  // directly.
  if (!body->getCommandValue(SCRIPT_DISPATCH_GROUP_COMMAND, &groupId) || groupId == -1)
  {
    sendMissionMessage(body->getId() & 0x3FF, command.m_Message);
    return;
  }
  const auto* group = dynamic_cast<const CSharedGroup*>(findObject(groupId));
  // A group id that leads to no group drops the message; it does not fall back to the single body.
  if (!group)
  {
    trace("Can not deliver mission message: group not found");
    return;
  }
  // Every member hears the command of its group, each under its own id.
  const SGroupTable& table = group->getTable();
  for (int i = 0; i < table.m_iCount; ++i)
  {
    const std::int32_t member = table.m_Members[i].m_iGid;
    trace("> \tDelivering MSP message to client #%i (object ID $%x)", member & 0x3FF, member);
    // One holder serves all members: only the target id changes, so they receive the same payload
    // and the same delivery serial.
    command.m_Message.m_iParam1 = member;
    sendMissionMessage(member & 0x3FF, command.m_Message);
  }
}

// Runs on the peer that was addressed. If the body no longer exists here, the command is dropped
// silently.
void CGameMission::receiveScriptCommand(const SStructMessage& message)
{
  auto* body = dynamic_cast<CPhysicsBody*>(findObject(message.m_iParam1));
  if (!body)
    return;
  SWorldMessage script;
  // Copied into a local message because the payload is raw bytes, which need not be aligned for
  // direct access as a structure.
  std::memcpy(&script, message.m_pData, sizeof(script));
  if (const char* name = getMSPMessageName(script.m_iMessageId))
    trace("> \t... delivered MSP message %s to this client", name);
  const SMissionCommand command{script.m_iEntityId, script.m_iMessageId, script.m_iArg2,
                                script.get<std::uint8_t>(21)};
  body->onMissionCommand(message.m_iParam2, &command);
}

// Works only in the two started states. False also covers an unknown object id, a type that
// createSpawned does not handle and a failed creation; in those cases nothing is registered and no
// event goes out.
bool CGameMission::spawnMissionObject(std::int32_t objectId, std::int32_t entityId, std::int32_t value)
{
  if ((m_iState != GMS_STARTED_ASSIGNS && m_iState != GMS_STARTED) || !m_pMissionManager)
    return false;
  MissionObject* source = m_pMissionManager->getObjectByID(objectId);
  CGameObject* made = source ? createSpawned(*this, source) : nullptr;
  if (!made)
    return false;
  placeAs(made, *source);
  if (auto* body = dynamic_cast<CPhysicsBody*>(made))
    body->setMissionObjectName(source->getName().empty() ? SCRIPT_DISPATCH_NO_NAME : source->getName().c_str());
  // Registered before the event is sent, so that messages to this entity find the object from here
  // on.
  addEntityObject(entityId, made);
  SWorldMessage spawned;
  // The event is addressed to the source's linked translator, not to the entity that asked for the
  // spawn; the caller's value goes along as the first argument.
  spawned.m_iEntityId = source->getLinkedTranslatorId();
  spawned.m_iMessageId = MSPM_EVENT_SPAWNED;
  spawned.m_iArg1 = value;
  transferScriptMessage(-1, made, MSPM_EVENT_SPAWNED, &spawned);
  return true;
}

// Exchanges the script entities of two group members when the lead changes, so that script
// messages to the leader's entity follow the new leader.
void CGameMission::swapScriptIds(std::int32_t sender, std::int32_t member, std::int32_t leader)
{
  MissionScenarioProcessor* processor = m_pMissionManager ? m_pMissionManager->getMSP() : nullptr;
  if (!isOwner() || !processor)
    return;
  // Only the owner of a group that the new leader heads speaks for the two.
  bool heads = false;
  // The request counts only if some group is both owned by the sender, by the low ten bits of its
  // id, and led by the given leader. A claim from any other peer changes nothing.
  for (CGameObject* object : m_Groups)
    if (const auto* group = dynamic_cast<const CSharedGroup*>(object))
      heads = heads || ((group->getId() & 0x3FF) == sender && group->getLeader() == leader);
  const std::int32_t first = findObjectEntity(findObject(member));
  const std::int32_t second = findObjectEntity(findObject(leader));
  // An entity of 0 means the object has none; swapping needs both.
  if (heads && first != 0 && second != 0)
    processor->swapIds(first, second, 0);
}

void CGameMission::sendToPlayers(const SStructMessage& message)
{
  for (std::size_t i = 0; i < m_Players.size(); ++i)
    sendMissionMessage(m_Players[i].m_iClientId & 0x3FF, message);
}

// Unlike sendToPlayers this goes by slot, so players without one hear nothing. The occupant is an
// index into m_Players; a negative one marks an empty slot, and one past the end of the list is
// skipped.
void CGameMission::sendToSlotHolders(const SStructMessage& message)
{
  for (int i = 0; i < m_iSlotCount; ++i)
  {
    const int holder = m_Slots[i].m_iOccupant;
    if (holder >= 0 && std::size_t(holder) < m_Players.size())
      sendMissionMessage(m_Players[std::size_t(holder)].m_iClientId & 0x3FF, message);
  }
}
} // namespace SimulationSystem
