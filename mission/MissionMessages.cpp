// Game-mission messages: channel 16 between the mission objects of all peers, and what each
// type does on its receiver.
#include "mission/GameMission.h"

#include "interfaces/core/Printf.h"
#include "interfaces/net/NetPacket.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "objects/ObjectWorld.h"
#include "objects/PackedHit.h"
#include "objects/PhysicsBody.h"
#include "objects/SharedGroup.h"
#include "recording/MissionEvent.h"
#include "vehicles/TankCommandsPool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace SimulationSystem
{
using namespace MissionRecords;

namespace
{
// Six 32-bit fields of 4 bytes each: the head that sendMissionMessage writes and
// readMissionMessage takes. A field added to it must change this number too, or the payload starts
// at the wrong place.
constexpr std::size_t MESSAGE_HEADER = 24;
constexpr std::int32_t GMM_TANK_ORDER = 52;
constexpr std::int32_t GMM_COMMANDER_ORDERS = 53;

// Tank order p1: 0 add, else remove; the payload a request and, to add, the order.
void applyTankOrder(CTankCommandsPool& pool, std::int32_t sender, const SStructMessage& message)
{
  // A message without data counts as size 0, whatever its size field says.
  const std::int32_t size = message.m_pData ? message.m_iSize : 0;
  STankCommandRequest request;
  if (size < std::int32_t(sizeof(request)))
    return;
  // Copied out, since the payload bytes need not be aligned for the struct.
  std::memcpy(&request, message.m_pData, sizeof(request));
  // A peer gives and takes back only the orders of its own commanders.
  if ((request.m_iCommander & 0x3FF) != (sender & 0x3FF))
    return;
  // Removing needs the request alone, so this comes before the length test for the order.
  if (message.m_iParam1 != 0)
  {
    pool.removeCommand(&request);
    return;
  }
  STankCommand command;
  if (size < std::int32_t(sizeof(request) + sizeof(command)))
    return;
  // The order follows the request directly, with no gap between them.
  std::memcpy(&command, message.m_pData + sizeof(request), sizeof(command));
  pool.addCommand(&request, &command);
}

// Types that only the mission's owner sends.
bool isOwnerMessage(std::int32_t type)
{
  // Checked before any handler runs; a new type meant for the owner alone has to be added here, or
  // it is accepted from each peer.
  switch (type)
  {
  case 2: case 5: case 6: case 17: case 18: case 19: case 21: case 22:
  case 42: case 43: case 44: case 48: case 50:
    return true;
  default:
    return false;
  }
}

// Smallest payload of the types that read fixed fields.
std::int32_t minimumPayload(std::int32_t type)
{
  // Gives the handlers their precondition: a listed type arrives with at least this many bytes, so
  // its case may copy the fixed part without a test. Types under default get no such promise and
  // must look at the size themselves.
  switch (type)
  {
  case 15:
    return std::int32_t(SMissionEvent::SIZE);
  case GMM_JOIN:
    return std::int32_t(sizeof(SPlayerRecord));
  case GMM_SCRIPT_MESSAGE:
    return std::int32_t(CGameMission::SCRIPT_MESSAGE_DATA);
  case 6:
    return std::int32_t(sizeof(MissionManagerSpace::SWorldMessage));
  case 17:
    return 160;
  case 25:
    return std::int32_t(sizeof(SCraftStatus));
  case 3:
  case 47:
    return std::int32_t(CGameMission::CRAFT_REPORT_SIZE);
  case 48:
  case GMM_SITE_FORWARD:
    return 12;
  case GMM_CREATE_CRAFT_SITE:
  case GMM_SITE_RESULT:
    return std::int32_t(sizeof(SSiteReply));
  default:
    return 0;
  }
}
} // namespace

void CGameMission::sendMissionMessage(std::int32_t target, const SStructMessage& message)
{
  const std::int32_t own = ownIndex();
  // A message to this machine is handled at once, inside the caller's call, so the handler's
  // effects are already there when this returns.
  if (target == own)
  {
    receiveMissionMessage(own, message);
    return;
  }
  const SChannel& channel = getChannel(CH_MESSAGES);
  // Without an open channel the message is dropped and the caller is not told.
  if (!channel.m_pPacket)
    return;
  // The order of the fields is the protocol: readMissionMessage takes them by position. The last
  // one is the payload length, 0 when there is no data.
  const std::int32_t head[6] = {target, own, message.m_iType, message.m_iParam1, message.m_iParam2,
                                message.m_pData ? message.m_iSize : 0};
  CNetPacket* packet = channel.m_pPacket;
  packet->open();
  packet->add(sizeof(head), head);
  if (head[5] > 0)
    packet->add(head[5], message.m_pData);
  packet->close();
  // A negative target goes to all peers. This machine does not handle such a message itself, which
  // is why relayMessage makes a second, local call.
  send(channel, target < 0 ? NET_TARGET_ALL : std::uint16_t(target), DELIVERY_MS);
  // These follow a message that went out on the channel; the early returns above skip them.
  postPlayerNames();
  evaluateBanVotes();
  evaluateKickVotes();
}

bool CGameMission::readMissionMessage(CNetPacket* packet)
{
  std::int32_t head[6];
  // Returns true here and at each refusal below, so a packet that is turned down looks the same to
  // the caller as one that was handled.
  if (!packet->take(sizeof(head), head))
    return true;
  // The sender is the connection the hub saw; a packet that names another one is forged.
  const std::int32_t sender = packet->sender();
  // Besides the sender, the target must fit: this machine's index, or -1 for everybody.
  if (head[1] != sender || (head[0] != ownIndex() && head[0] != -1))
    return true;
  // The stated length must be exactly what is left: a packet of 36 bytes has to say 12 after its
  // 24-byte head.
  if (head[5] < 0 || head[5] != packet->remaining())
    return true;
  // The offset counts from the start of the packet, so the head has to be skipped again although
  // it was already taken.
  SMessageHolder holder{makeMessage(head[2], head[3], head[4], packet->data() + MESSAGE_HEADER, head[5])};
  receiveMissionMessage(sender, holder.m_Message);
  return true;
}

void CGameMission::receiveMissionMessage(std::int32_t sender, const SStructMessage& message)
{
  const std::int32_t type = message.m_iType;
  const std::int32_t size = message.m_pData ? message.m_iSize : 0;
  // Both tests stand before the switch, as the cases rely on them: first who may send the type,
  // then whether the payload is long enough.
  if (isOwnerMessage(type) && sender != ownerIndex())
    return;
  if (size < minimumPayload(type))
    return;
  switch (type)
  {
  case GMM_RESERVE_SLOT:
    reserveCraftSlot(sender, message);
    break;
  case GMM_CREATE_OBJECT:
  {
    trace("Client received request for object creation. Mission ObjID is %i", message.m_iParam1);
    // Without a craft no reply goes: the assignment's time-out frees the slot.
    if (CGameObject* craft = createCraftForRequest(message, nullptr))
    {
      // The parameters change places in the reply: p1 is now the new craft and p2 the mission
      // object it was made for, as the GMM_OBJECT_CREATED case reads them.
      SMessageHolder reply{makeMessage(GMM_OBJECT_CREATED, craft->getId(), message.m_iParam1, nullptr, 0)};
      sendMissionMessage(ownerIndex(), reply.m_Message);
    }
    break;
  }
  case GMM_SITE_REQUEST:
    if (isOwner())
      receiveSiteRequest(sender, message.m_iParam1, message.m_iParam2);
    break;
  case GMM_SITE_FORWARD:
  {
    SSiteForward forward;
    // The struct may be no larger than the 12 bytes that minimumPayload asks for this type.
    std::memcpy(&forward, message.m_pData, sizeof(forward));
    processSiteForward(forward);
    break;
  }
  case GMM_SITE_RESULT:
    if (isOwner())
    {
      SSiteReply reply;
      std::memcpy(&reply, message.m_pData, sizeof(reply));
      receiveSiteResult(sender, message.m_iParam1, reply);
    }
    break;
  case GMM_CREATE_CRAFT_SITE:
    std::memcpy(&m_SiteGrant.m_Reply, message.m_pData, sizeof(m_SiteGrant.m_Reply));
    m_SiteGrant.m_iCraft = m_SiteGrant.m_Reply.m_iCraft;
    // Notes the step at which the grant came, beside the craft id taken out of the reply.
    m_SiteGrant.m_uStep = m_uSteps;
    m_SiteGrant.m_iKind = SSiteGrant::KIND_CREATE;
    break;
  case GMM_SITE_REFUSED:
    postStructMessage(MOUT_SITE_ERROR, nullptr, 0, message.m_iParam1);
    trace("Client has received error %i from server for site reservation", message.m_iParam1);
    break;
  case GMM_SITE_CREATED:
    if (isOwner())
      closeSiteRequest(sender);
    break;
  case GMM_SET_GROUP:
    // The craft's command monitor takes the group when the command monitors land.
    trace("Client has received GMM_SET_GROUP (%i) for object %i", message.m_iParam2, message.m_iParam1);
    break;
  case 3:
    if (isOwner())
    {
      // The report is logged before the log part is requested, so it is already in the log by
      // then. Turret reports, type 47, are logged without a request.
      logCraftReport(sender, message.m_pData, size);
      requestLogPart(true, false);
      sendPlayerState();
    }
    break;
  case 47:
    if (isOwner())
      logTurretReport(sender, message.m_pData, size);
    break;
  case GMM_OBJECT_CREATED:
    // The entry is made only if the sender is the machine the craft was assigned to; p2 is the
    // mission object and p1 the craft.
    if (isOwner() && isCraftMaker(sender, message.m_iParam2))
      m_CreatedObjects[message.m_iParam2] = message.m_iParam1;
    break;
  case CSharedGroup::GMM_EXCLUDE_MEMBER:
    excludeGroupMember(sender, message.m_iParam1, message.m_iParam2);
    break;
  case GMM_SCRIPT_MESSAGE:
    receiveScriptMessage(sender, message);
    break;
  case 6:
    receiveScriptCommand(message);
    break;
  case CSharedGroup::GMM_MEMBER_EXCLUDED:
    swapScriptIds(sender, message.m_iParam1, message.m_iParam2);
    break;
  case 17:
    postMediaStart(message);
    break;
  case 20:
    receiveMediaDone(sender, message.m_iParam1);
    break;
  case 21:
    postSubtitle(message.m_iParam1);
    break;
  case 49:
    if (isOwner() && findPlayer(sender))
    {
      // A client's dialog answer reaches the script as a flash dialog action.
      MissionManagerSpace::SWorldMessage action;
      // The answer is rebuilt as a world message, with the client's two parameters as its
      // arguments. Only the owner does this, and only for a sender in the player list.
      action.m_iMessageId = MissionManagerSpace::MSPM_EVENT_FLASH_DIALOG_ACTION;
      action.m_uFromWorld = 1;
      action.m_iArg1 = message.m_iParam1;
      action.m_iArg2 = message.m_iParam2;
      transferScriptMessage(-1, nullptr, action.m_iMessageId, &action);
    }
    break;
  case 50:
    if (CGameObject* object = findObject(message.m_iParam1))
      object->setStateFlag(1);
    break;
  case 9:
  {
    // At most p1 bytes, and never past the payload.
    const int length = std::clamp(message.m_iParam1, 0, size);
    // With p1 at 200 and a payload of 20 bytes, 20 are taken; the resize then cuts the text at its
    // first zero.
    std::string text(reinterpret_cast<const char*>(message.m_pData), std::size_t(length));
    text.resize(strnlen(text.c_str(), text.size()));
    CPrintf::print("Message from #%i: %s\n", sender, text.c_str());
    break;
  }
  case 10:
    postStructMessage(MOUT_BYTES, message.m_pData, size);
    break;
  case 15:
    if (isOwner())
    {
      SMissionEvent event;
      // Copies SIZE bytes, which minimumPayload has ensured; longer payloads are accepted and the
      // rest is ignored.
      std::memcpy(static_cast<void*>(&event), message.m_pData, SMissionEvent::SIZE);
      receiveEventReport(sender, event);
    }
    break;
  case 16:
    requestLogPart(true, false);
    break;
  case GMM_HIT_REPORT:
    receivePackedHits(sender, message, size);
    break;
  case GMM_EXPLOSION_HITS:
    if (m_pHost)
      m_pHost->applyExplosionHits(sender, message.m_iParam1, message.m_pData, size);
    break;
  case 18:
    postStructMessage(2, nullptr, 0, message.m_iParam1, message.m_iParam2);
    break;
  case 19:
    postStructMessage(3, nullptr, 0);
    break;
  case 25:
    // The player is taken out of its coalition first, whether or not the report itself is then
    // accepted.
    if (SPlayerRecord* player = findPlayer(sender))
      player->m_iCoalition = 0;
    receiveCraftEnd(sender, message);
    break;
  case GMM_SET_SPECTATOR:
    onSetSpectator(sender);
    break;
  case GMM_OUT_OF_CRAFT:
    // Only a player in state 1 is marked; in other states the message changes nothing and no state
    // is sent.
    if (isOwner())
      if (SPlayerRecord* player = findPlayer(sender); player && player->m_iState == 1)
      {
        player->m_bOutOfCraft = 1;
        sendPlayerState();
      }
    break;
  case GMM_JOIN:
  {
    // The host writes the record itself: only the identity texts come from the joining peer.
    const auto* sent = reinterpret_cast<const SPlayerRecord*>(message.m_pData);
    // Fields that are not set here keep their initial values, whatever the peer sent in them. The
    // client id is that of the connection.
    SPlayerRecord record;
    record.m_iClientId = sender;
    record.m_bMayBan = record.m_bMayKick = 1;
    copyField(record.m_sUserId, sizeof(record.m_sUserId), sent->m_sUserId, true);
    copyField(record.m_sName, sizeof(record.m_sName), sent->m_sName, true);
    copyField(record.m_sPersonageId, sizeof(record.m_sPersonageId), sent->m_sPersonageId, true);
    copyField(record.m_sFourthId, sizeof(record.m_sFourthId), sent->m_sFourthId, true);
    // A second join from the same connection is ignored, so it cannot replace the record.
    if (!findPlayer(sender))
      onPlayerJoin(record);
    break;
  }
  case 30:
  case 31:
  {
    // The voter is the connection; the target is named by its user id.
    const std::string userId(reinterpret_cast<const char*>(message.m_pData), std::size_t(size));
    if (type == 30)
      castBanVote(sender, userId, message.m_iParam1 != 0);
    else
      castKickVote(sender, userId, message.m_iParam1 != 0);
    break;
  }
  case 40:
    // On the host only its own request removes its bots.
    if (!isOwner() || sender == ownIndex())
      removeLocalBots();
    break;
  case 32:
    if (m_pWorld && m_pWorld->getOutQueue())
      m_pWorld->getOutQueue()->PostOutMessage(MOUT_NOTICE, nullptr, 0);
    break;
  // The budget is asked last, so a request that is out of the range 0 to 4, or that names the
  // coalition the player already has, uses none of it.
  case 39:
    if (SPlayerRecord* player = findPlayer(sender);
        isOwner() && player && message.m_iParam1 >= 0 && message.m_iParam1 <= 4 &&
        player->m_iCoalition != message.m_iParam1 && m_VoteBudget.take(sender, m_uSteps))
    {
      player->m_iCoalition = std::int8_t(message.m_iParam1);
      sendPlayerState();
    }
    break;
  case 48:
    if (isNetworkReplica())
      receiveLogChunk(message);
    break;
  case GMM_RELAY:
    // Passes messages on only for senders in the player list.
    if (findPlayer(sender))
      relayMessage(sender, message);
    break;
  case GMM_RELAYED:
    if (m_pWorld && m_pWorld->getOutQueue())
      m_pWorld->getOutQueue()->PostOutMessage(MOUT_RELAY_STORE, message.m_pData, size, message.m_iParam1,
                                              message.m_iParam2);
    break;
  case GMM_TANK_ORDER:
    // A machine without a tank order pool ignores the message.
    if (CTankCommandsPool* pool = findTankCommandsPool(m_pWorld))
      applyTankOrder(*pool, sender, message);
    break;
  case GMM_COMMANDER_ORDERS:
    // A peer takes back only the orders of its own commanders.
    if (CTankCommandsPool* pool = findTankCommandsPool(m_pWorld);
        pool && (message.m_iParam1 & 0x3FF) == (sender & 0x3FF))
      pool->removeCommanderOrders(message.m_iParam1, message.m_iParam2);
    break;
  case GMM_OBJECT_HIT:
    // Told by this machine, the host, or the peer of the body that was hit.
    if (m_pHost && (sender == ownIndex() || sender == ownerIndex() || senderActsFor(m_pWorld, sender, message.m_iParam1)))
      m_pHost->reportFriendlyFire(message.m_iParam1, message.m_iParam2);
    break;
  case 56:
    if (m_pWorld && m_pWorld->getOutQueue())
      m_pWorld->getOutQueue()->PostOutMessage(MOUT_RELAY_READ, nullptr, 0, message.m_iParam1, message.m_iParam2);
    break;
  // Unknown types are ignored, so a peer may send one this machine does not handle.
  default:
    break;
  }
}

void CGameMission::receiveCraftEnd(std::int32_t sender, const SStructMessage& message)
{
  SCraftStatus status;
  std::memcpy(&status, message.m_pData, sizeof(status));
  // A peer tells only of its own craft, and who flew it is this machine's record.
  if (sender != ownIndex() && senderActsFor(m_pWorld, sender, status.m_iCraftId))
    status.m_iBotId = pilotOf(status.m_iCraftId, status.m_iBotId, sender);
  if (sender == ownIndex() || senderActsFor(m_pWorld, sender, status.m_iCraftId))
    logCraftAmmo(status);
  // Asked for even when the status was refused above.
  requestLogPart(true, false);
}

void CGameMission::excludeGroupMember(std::int32_t sender, std::int32_t groupId, std::int32_t member)
{
  // The id may belong to nothing or to another kind of object; both give null. A replica is left
  // alone too, so the change is made where the group is not a copy.
  auto* group = m_pWorld ? dynamic_cast<CSharedGroup*>(m_pWorld->getObject(groupId)) : nullptr;
  if (!group || group->isNetworkReplica())
    return;
  // Only the member's own peer takes it out, or anyone once it left the world: else any client
  // could drop any craft from its group.
  if (m_pWorld->getObject(member) && !senderActsFor(m_pWorld, sender, member))
    return;
  group->excludeMember(member);
}

void CGameMission::relayMessage(std::int32_t, const SStructMessage& message)
{
  const std::int32_t size = message.m_pData ? message.m_iSize : 0;
  // The payload's bytes 8 to 11 may name a target. If they hold 3, only peer 3 gets the message;
  // -1, or a payload shorter than 12 bytes, means everybody.
  std::int32_t target = -1;
  if (size >= 12)
    std::memcpy(&target, message.m_pData + 8, 4);
  // The payload is passed on whole, with the target field still in it. The receiver sees the
  // relaying machine as the sender, not the peer that asked.
  SMessageHolder holder{makeMessage(GMM_RELAYED, message.m_iParam1, message.m_iParam2, message.m_pData, size)};
  if (target != -1)
  {
    sendMissionMessage(target, holder.m_Message);
    return;
  }
  sendMissionMessage(-1, holder.m_Message);
  // The message to all does not come back to this machine, so it is handled here as well.
  receiveMissionMessage(ownIndex(), holder.m_Message);
}

void CGameMission::receiveLogChunk(const SStructMessage& message)
{
  // Bounds the index before it sets the size of the list, so one message cannot grow it past 4096
  // parts.
  if (message.m_iParam1 < 0 || message.m_iParam1 >= 4096)
    return;
  const std::size_t r = std::size_t(message.m_iParam1);
  // Parts may come in any order: if part 3 is the first to arrive, the list grows to four records
  // and the earlier ones wait empty.
  if (m_LogParts.size() < r + 1)
    m_LogParts.resize(r + 1);
  std::int32_t fields[3];
  // Three numbers lead the chunk: the length of the whole text, this chunk's number and the last
  // chunk's number.
  std::memcpy(fields, message.m_pData, sizeof(fields));
  SLogPartRecord& part = m_LogParts[r];
  const char* text = reinterpret_cast<const char*>(message.m_pData + 12);
  // Chunks are joined as they arrive, so they have to come in order. The subtraction cannot go
  // below zero, as minimumPayload asks for 12 bytes.
  part.m_sText.append(text, strnlen(text, std::size_t(message.m_iSize - 12)));
  part.m_bFinal = message.m_iParam2 != 0;
  part.m_iChunk = fields[1];
  part.m_iFinalChunk = fields[2];
  // The text is posted only when the last chunk is in and the length agrees; a chunk that was lost
  // or came twice makes the lengths differ, and nothing is posted. The posted size includes the
  // terminating zero.
  if (part.m_iChunk == part.m_iFinalChunk && std::int64_t(part.m_sText.size()) == fields[0] && m_pWorld &&
      m_pWorld->getOutQueue())
    m_pWorld->getOutQueue()->PostOutMessage(MOUT_LOG_PART_TEXT, part.m_sText.c_str(),
                                            std::int32_t(part.m_sText.size() + 1));
}

void CGameMission::receivePackedHits(std::int32_t sender, const SStructMessage& message, std::int32_t size)
{
  // The hits are meant for the body in p1; if it has left the world or is no physics body, the
  // whole message is dropped.
  auto* target = dynamic_cast<CPhysicsBody*>(findObject(message.m_iParam1));
  if (!target || !m_pHost)
    return;
  // Integer division drops an incomplete last record, and an empty payload gives 0.
  const std::int32_t count = size / std::int32_t(sizeof(SPackedHit));
  // The sender's tick is outside input: any value must give an age without overflow.
  const std::int64_t age = std::int64_t(target->getUpdateCount()) - message.m_iParam2;
  // A negative tick is never treated as outdated. Otherwise the whole message is judged by this
  // one age, and once it is too old none of its hits is applied.
  if (message.m_iParam2 >= 0 && age >= OUTDATED_HIT_TICKS)
  {
    // Every peer reads the notice: a peer sending stale hits in a loop is heard only now and then.
    if (!m_NoticeBudget.take(sender, m_uSteps))
      return;
    // The shooter of the first record names the player; without a whole record there is none.
    const char* shooterName = "???";
    // Left unfilled when there is no whole record, which is why the lookup below tests the count
    // again.
    SPackedHit first;
    if (count > 0)
      std::memcpy(&first, message.m_pData, sizeof(first));
    auto* shooter = count > 0 ? dynamic_cast<CPhysicsBody*>(findObject(std::int32_t(first.m_ShooterId))) : nullptr;
    // Goes up to the root body, so that a shooter mounted on a craft is named by the player whose
    // index that craft's id carries.
    if (const SPlayerRecord* player = shooter ? findPlayer(shooter->getRootBody()->getId() & 0x3FF) : nullptr)
      shooterName = player->m_sName;
    char line[320];
    // The age in steps times the step length gives seconds: 150 steps of 0.02 would show as 3.0.
    // Each name is limited to 128 characters so that both fit the line.
    std::snprintf(line, sizeof(line), "Outdated data hit recieved: %.128s -> %.128s,%.1f sec", shooterName,
                  m_pHost->getPersonageNick(), double(m_fStep) * double(age));
    m_pHost->postSystemChat(line, "chat");
    return;
  }
  // Whole records only; a trailing part is no hit.
  for (std::int32_t i = 0; i < count; ++i)
  {
    SPackedHit record;
    // Each record is copied out before use, since its place in the payload need not be aligned.
    std::memcpy(&record, message.m_pData + i * std::int32_t(sizeof(SPackedHit)), sizeof(record));
    m_pHost->applyPackedHit(sender, record);
  }
}
} // namespace SimulationSystem
