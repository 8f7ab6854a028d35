// The player list of the mission object: join, quit, slots, the ready flag, the player-state
// packet and the lists posted to the host application.
#include "mission/GameMission.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetPacket.h"
#include "crew/bot/Bot.h"
#include "mission/Airfield.h"
#include "mission/ComplexTrigger.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "mission/SharedGroupExit.h"
#include "objects/CrewMember.h"
#include "objects/CountryCoalition.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace SimulationSystem
{
using namespace MissionRecords;

namespace
{
// The coalition of the country of the slot's craft in the mission; 0 without one.
std::int32_t slotCoalition(const MissionManagerSpace::MissionManager* manager, const SMissionSlot& slot)
{
  // A missing manager and an id the manager does not know both end in 0, the same coalition a
  // spectator's record carries.
  const MissionManagerSpace::MissionObject* craft = manager ? manager->getObjectByID(slot.m_iObjectId) : nullptr;
  return craft ? countryCoalition(manager, craft->getCountry()) : 0;
}
} // namespace

// Ids match on their low ten bits, so 0x405 finds the record of client 5. The pointer leads into
// m_Players and dangles once that vector grows or a record is erased.
SPlayerRecord* CGameMission::findPlayer(int netIndex)
{
  for (SPlayerRecord& player : m_Players)
    if ((player.m_iClientId & 0x3FF) == (netIndex & 0x3FF))
      return &player;
  return nullptr;
}

// This index is the value slots keep in m_iOccupant. It holds only until an earlier record is
// erased, which is why onPlayerQuit renumbers the slots.
std::int16_t CGameMission::findPlayerIndex(int clientId) const
{
  for (std::size_t i = 0; i < m_Players.size(); ++i)
    if ((m_Players[i].m_iClientId & 0x3FF) == (clientId & 0x3FF))
      return std::int16_t(i);
  return -1;
}

void CGameMission::onPlayerJoin(const SPlayerRecord& record)
{
  // Replicas do not edit the list here; theirs is replaced whole by readPlayerState.
  if (!isOwner())
    return;
  m_Players.push_back(record);
  // The id field may be full with no closing zero, so strnlen bounds the read and the temporary
  // string supplies the terminator.
  if (netMode() == 1)
    requestPersonage(std::string(record.m_sPersonageId, strnlen(record.m_sPersonageId, sizeof(record.m_sPersonageId)))
                       .c_str());
  // Sent after the push, so the packet already carries the newcomer.
  sendPlayerState();
  if (m_pHost)
  {
    char text[160];
    std::snprintf(text, sizeof(text), "sysPilotConnected;%s", record.m_sName);
    m_pHost->postSystemChat(text, "system");
  }
  logPlayerJoined(record.m_iClientId);
  trace("Server: JOIN new player (Client ID #%i), name is '%s'", record.m_iClientId, record.m_sName);
}

// Clears the holder but leaves the other indices alone, so it suits players who stay in m_Players.
// A quit needs the renumbering loop of onPlayerQuit as well.
void CGameMission::freeSlotsOf(int index)
{
  for (int i = 0; i < m_iSlotCount; ++i)
    if (m_Slots[i].m_iOccupant == index)
      m_Slots[i].m_iOccupant = -1;
}

void CGameMission::onPlayerQuit(int clientId)
{
  if (!isOwner())
    return;
  // A player who quits in his aircraft ends its flight.
  logPlayerFlights(clientId & 0x3FF);
  logPlayerLeft(clientId);
  const std::int16_t index = findPlayerIndex(clientId);
  // The coalition has to be read while the record still exists. A client without a record has its
  // votes withdrawn too, with -1 as the coalition.
  withdrawVotesOf(clientId & 0x3FF, index < 0 ? std::int8_t(-1) : m_Players[std::size_t(index)].m_iCoalition);
  if (index < 0)
  {
    evaluateBanVotes();
    evaluateKickVotes();
    return;
  }
  // This has to run before the slots are cleared below, because the occupant index is what leads
  // to the leaver's craft. The break limits it to one request.
  if (m_iState == GMS_STARTED_ASSIGNS)
    for (int i = 0; i < m_iSlotCount; ++i)
      if (m_Slots[i].m_iOccupant == index)
      {
        sendCreateRequest(ownerIndex(), m_Slots[i].m_iObjectId, 1);
        trace("Server replaces leaving player (client #%i) with a BOT, during cooperative init state", clientId);
        break;
      }
  // Erasing a record moves the later ones down by one, so higher occupants must follow. If player
  // 1 quits, slots holding 2, 1, -1 become 1, -1, -1; the empty mark stays, as it is never above a
  // valid index.
  for (int i = 0; i < m_iSlotCount; ++i)
  {
    if (m_Slots[i].m_iOccupant == index)
      m_Slots[i].m_iOccupant = -1;
    else if (m_Slots[i].m_iOccupant > index)
      --m_Slots[i].m_iOccupant;
  }
  // Logged before the erase, since the name comes from the record.
  trace("Server: QUIT Player (client #%i), name is '%s'", clientId, m_Players[std::size_t(index)].m_sName);
  m_Players.erase(m_Players.begin() + index);
  // Needs the slots already renumbered, because it uses each occupant as an index into m_Players.
  updateReadyFlag();
  if (netMode() != 0 && (clientId & 0x3FF) != 0)
    sendPlayerState();
  evaluateBanVotes();
  evaluateKickVotes();
}

void CGameMission::onSetSpectator(int clientId)
{
  if (!isOwner())
    return;
  const std::int16_t index = findPlayerIndex(clientId);
  if (index < 0)
  {
    trace("Server recieved 'Set Spectator' for UNKNOWN player");
    return;
  }
  SPlayerRecord& player = m_Players[std::size_t(index)];
  player.m_iState = 0;
  player.m_iCoalition = 0;
  trace("Server recieved 'Set Spectator' for player '%s'", player.m_sName);
  // The craft of a held slot leaves its shared group before the slot is free.
  for (int i = 0; i < m_iSlotCount; ++i)
    if (m_Slots[i].m_iOccupant == index)
      if (auto* craft = dynamic_cast<CPhysicsBody*>(findEntityObject(m_Slots[i].m_iEntityId)))
        excludeFromOwnGroup(*this, *craft);
  // Comes after the loop above, which finds the player's craft through the occupant index this
  // call wipes.
  freeSlotsOf(index);
  sendPlayerState();
}

// One message serves four requests: -1 gives up the slot, a free slot is taken, the player's own
// slot toggles his ready state, and a slot held by someone else is ignored without a reply.
void CGameMission::reserveCraftSlot(int sender, const SStructMessage& message)
{
  if (m_iState != GMS_LOBBY || !isOwner())
    return;
  std::uint8_t payload[8] = {};
  // The clamp keeps a negative or oversized length from copying beyond the eight bytes; bytes that
  // were not sent stay 0.
  if (message.m_pData)
    std::memcpy(payload, message.m_pData, std::size_t(std::clamp(message.m_iSize, 0, 8)));
  // The signed cast turns byte 0xFF into -1, the value that means no slot.
  const int slot = std::int8_t(payload[0]);
  // The client id is the connection's, whatever the payload says.
  const std::int16_t index = findPlayerIndex(sender);
  if (index < 0)
    return;
  SPlayerRecord& player = m_Players[std::size_t(index)];
  if (slot < 0 || slot >= m_iSlotCount)
  {
    // Any other number out of range changes nothing and sends nothing.
    if (slot != -1)
      return;
    freeSlotsOf(index);
    player.m_iState = 0;
    player.m_iCoalition = 0;
  }
  else if (m_Slots[slot].m_iOccupant == -1)
  {
    // The old slot is released first, so a player who moves does not hold two. His state also
    // drops to 0, so he has to declare himself ready again in the new slot.
    freeSlotsOf(index);
    m_Slots[slot].m_iOccupant = index;
    player.m_iState = 0;
    // The coalition is taken from the craft in the slot, not from the message.
    player.m_iCoalition = std::int8_t(slotCoalition(m_pMissionManager, m_Slots[slot]));
  }
  else if (m_Slots[slot].m_iOccupant == index)
    player.m_iState = player.m_iState == 0 ? 1 : 0;
  else
    return;
  trace("Server recieved 'Reserve Site %i' from player '%s'. New state: %s", slot, player.m_sName,
        player.m_iState != 0 ? "Not Spectator" : "Spectator");
  // Both updates come before the send, so the packet shows the ready flag that results from this
  // change.
  refreshVoteEligibility();
  updateReadyFlag();
  sendPlayerState();
}

void CGameMission::updateReadyFlag()
{
  if (m_iState != GMS_LOBBY || !isOwner())
    return;
  int held = 0;
  int ready = 0;
  for (int i = 0; i < m_iSlotCount; ++i)
  {
    const int holder = m_Slots[i].m_iOccupant;
    if (holder < 0)
      continue;
    // A holder beyond the end of the list still counts as held but cannot count as ready, so the
    // flag stays down.
    ++held;
    if (std::size_t(holder) < m_Players.size() && m_Players[std::size_t(holder)].m_iState == 1)
      ++ready;
  }
  // The host's quorum is capped by the slots: 8 wanted with 4 slots gives 4. Without a host, or
  // with 0, it becomes 1, so an empty lobby is not ready.
  int quorum = std::min<int>(m_pHost ? m_pHost->getCoopQuorum() : 0, m_iSlotCount);
  if (quorum <= 0)
    quorum = 1;
  const bool wasReady = m_bReady != 0;
  // Every held slot must be ready, not just enough of them. With a quorum of 2, three held and two
  // ready gives 0; the third player's ready raises it to 1.
  m_bReady = ready >= quorum && ready == held ? 1 : 0;
  // The lobby time counts from the moment all are ready.
  if (m_bReady && !wasReady)
    m_uStateStart = tickCount();
}

void CGameMission::updateInGamePlayers(float dt)
{
  if (!isOwner() || m_iState != GMS_STARTED)
    return;
  bool playing = false;
  bool outOfCraft = false;
  for (const SPlayerRecord& player : m_Players)
  {
    // Gathered only up to the first player in state 1. Stopping there is harmless, as the flag is
    // used only when nobody is playing.
    outOfCraft = outOfCraft || player.m_bOutOfCraft != 0;
    if (player.m_iState == 1)
    {
      playing = true;
      break;
    }
  }
  bool abandoned = false;
  // Abandoned means all slots are empty, but only in mode 1, with at least one slot and after some
  // create request; otherwise a mission nobody has entered yet would end at once.
  if (netMode() == 1 && m_iSlotCount > 0 && m_uCreateRequests > 0)
  {
    abandoned = true;
    for (int i = 0; i < m_iSlotCount; ++i)
      abandoned = abandoned && m_Slots[i].m_iOccupant < 0;
  }
  if (!((!playing && outOfCraft) || abandoned))
    return;
  if (netMode() != 0)
  {
    finishMission();
    return;
  }
  // In mode 0 the end is delayed, and only steps in which the end condition holds count down. From
  // 2.0 with a dt of 0.5, the fifth such call finishes the mission.
  if (m_fStandaloneEnd <= 0.0f)
    finishMission();
  m_fStandaloneEnd -= dt;
}

// Acts on the change from a nonzero state to 0, not on the state itself. Without a record of his
// own the last state is kept, so the change is still noticed later.
void CGameMission::watchLocalPlayer()
{
  SPlayerRecord* own = findPlayer(ownIndex());
  if (!own)
    return;
  if (own->m_iState != 0)
  {
    m_iLastLocalState = own->m_iState;
    return;
  }
  if (m_iLastLocalState == 0)
    return;
  // Cleared before the release so that the next step does not release the crew again.
  m_iLastLocalState = 0;
  releaseHumanCrew();
}

void CGameMission::releaseHumanCrew()
{
  if (!m_pHost)
    return;
  // Marked first, changed after: the walk never sees a list its own changes reorder.
  std::vector<CBot*> crew;
  for (CPhysicsBody* body : m_pHost->getBodies())
    if (auto* bot = dynamic_cast<CBot*>(body); bot && bot->isHumanControlled())
      crew.push_back(bot);
  for (CBot* bot : crew)
  {
    CPhysicsBody* craft = bot->getParentBody();
    // Only a plane with a command monitor leaves its group and gets state 0; the flag below is set
    // on every collected bot, with or without such a craft.
    if (craft && craft->getObjectType() == GOT_PLANE && craft->getCommandMonitor())
    {
      leaveSharedGroup(*this, *craft);
      craft->applyStateAtRoot(0);
    }
    bot->setStateFlag(1);
  }
}

void CGameMission::onObjectRemoved(CGameObject* object)
{
  if (!object)
    return;
  if (auto* removed = dynamic_cast<CPhysicsBody*>(object))
  {
    // The local player's own crew figure is gone: out of his craft, and a spectator again.
    auto* crew = dynamic_cast<ICrewMember*>(removed);
    // Replicas are passed over, so the messages come from the side that holds the real object.
    if (crew && !removed->isNetworkReplica() && crew->isHumanControlled())
    {
      SStructMessage gone;
      gone.m_iType = GMM_OUT_OF_CRAFT;
      sendMissionMessage(ownerIndex(), gone);
      const SPlayerRecord* own = findPlayer(ownIndex());
      // A player already in state 0 needs no second message. The record itself is not touched
      // here; the request goes to the owner.
      if (own && own->m_iState != 0)
      {
        gone.m_iType = GMM_SET_SPECTATOR;
        sendMissionMessage(ownerIndex(), gone);
      }
    }
    excludeFromOwnGroup(*this, *removed);
  }
  // The entity maps and the group list never keep an object the world has let go; the script
  // forgets the entity with it.
  if (auto it = m_ObjectEntities.find(object); it != m_ObjectEntities.end())
  {
    // Copied out because the erase below invalidates the iterator, while the script call still
    // needs the id.
    const std::int32_t entityId = it->second;
    // The id may have been given to another object since; that newer entry must survive.
    if (auto entity = m_EntityObjects.find(entityId); entity != m_EntityObjects.end() && entity->second == object)
      m_EntityObjects.erase(entity);
    m_ObjectEntities.erase(it);
    if (MissionManagerSpace::MissionScenarioProcessor* processor =
          m_pMissionManager ? m_pMissionManager->getMSP() : nullptr)
      processor->destroyID(entityId, true);
  }
  if (!m_Groups.empty())
    m_Groups.erase(std::remove(m_Groups.begin(), m_Groups.end(), object), m_Groups.end());
  // The trigger leaves the list before the loop below, which would otherwise call into the object
  // being removed.
  if (object->getObjectType() == GOT_COMPLEXTRIGGER)
    removeTrigger(dynamic_cast<CComplexTrigger*>(object));
  // Complex triggers keep their records until the next step; the body goes now.
  for (CComplexTrigger* trigger : m_Triggers)
    trigger->forgetObject(object->getId());
  if (!m_pHost)
    return;
  // Reached only with a host, which returnCraftToAirfield relies on without checking again.
  if (auto* craft = dynamic_cast<CPhysicsBody*>(object); craft && !isNetworkReplica())
    returnCraftToAirfield(*craft);
}

void CGameMission::addTrigger(CComplexTrigger* trigger)
{
  // Null and repeated triggers are dropped, so each listed trigger is told about a removed object
  // once.
  if (trigger && std::find(m_Triggers.begin(), m_Triggers.end(), trigger) == m_Triggers.end())
    m_Triggers.push_back(trigger);
}

void CGameMission::removeTrigger(CComplexTrigger* trigger)
{
  m_Triggers.erase(std::remove(m_Triggers.begin(), m_Triggers.end(), trigger), m_Triggers.end());
}

void CGameMission::returnCraftToAirfield(CPhysicsBody& craft)
{
  constexpr std::int32_t PILOTED_BY_PLAYER = 8;
  // Only a plane with the piloted flag, a config and a speed below 1 can be returned; any other
  // craft just disappears.
  if (craft.getObjectType() != GOT_PLANE || (craft.getInfoFlags() & PILOTED_BY_PLAYER) == 0 ||
      Math::length(craft.getWorldVelocity()) >= 1.0f || !craft.getConfig())
    return;
  const Vec3d at = craft.getWorldPosition();
  const std::int32_t coalition = countryCoalition(m_pMissionManager, craft.getAttr().m_CountryID);
  std::vector<std::pair<double, CAirfield*>> fields;
  for (CPhysicsBody* body : m_pHost->getBodies())
  {
    auto* field = body && body->getObjectType() == GOT_AIRFIELD ? dynamic_cast<CAirfield*>(body) : nullptr;
    if (!field || !field->getReturnCraft() || field->getCoalition() != coalition)
      continue;
    const double distance = Math::length(field->getFieldPosition() - at);
    // The radius is each field's own. At distance 900 a field with radius 1000 qualifies, while
    // one at 400 with radius 300 does not.
    if (double(field->getMaintenanceRadius()) > distance)
      fields.emplace_back(distance, field);
  }
  // Nearest first; the stable sort keeps fields at equal distance in the host's body order. The
  // first field that accepts the craft ends the search, so it is not returned twice.
  std::stable_sort(fields.begin(), fields.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [distance, field] : fields)
    if (field->returnCraft(craft.getConfig()->GetFileName()))
      return;
}

void CGameMission::syncLocalCoalition()
{
  SPlayerRecord* own = findPlayer(ownIndex());
  if (!own || own->m_iCoalition == m_iLocalCoalition)
    return;
  // In modes 1 and 2 the player list decides and the local value follows; in other modes the local
  // value is written into the record. Either way both agree afterwards, so the next call returns
  // early.
  if (netMode() == 1 || netMode() == 2)
    m_iLocalCoalition = own->m_iCoalition;
  else
    own->m_iCoalition = m_iLocalCoalition;
  postStructMessage(MOUT_LOCAL_COALITION, nullptr, 0, m_iLocalCoalition);
  if (m_pHost)
    m_pHost->setLocalCoalition(m_iLocalCoalition);
}

void CGameMission::refreshPings()
{
  if (!m_pWorld)
    return;
  // Scaled by 1000 and rounded by adding a half before the cut: 0.0426 becomes 42.6, then 43.1,
  // and is stored as 43.
  for (SPlayerRecord& player : m_Players)
    player.m_iPing = std::int16_t(std::trunc(m_pWorld->getClientPing(player.m_iClientId & 0x3FF) * 1000.0f + 0.5f));
}

// ---- player-state packet ------------------------------------------------------------------

void CGameMission::sendPlayerState()
{
  // The order and widths of the fields must match readPlayerState exactly, as the packet carries
  // no field names. Records and slots go out as raw memory, so both sides need the same struct
  // layout.
  const SChannel& channel = getChannel(CH_PLAYER_STATE);
  CNetPacket* packet = channel.m_pPacket;
  if (!packet)
    return;
  const std::uint8_t state = std::uint8_t(m_iState);
  // The packet opens with the old number and closes with the raised one, for example 7 at the
  // front and 8 at the end.
  const std::uint32_t before = m_uStateSequence++;
  const std::int16_t count = std::int16_t(m_Players.size());
  packet->open();
  packet->add(1, &state);
  packet->add(4, &before);
  packet->add(2, &count);
  if (count > 0)
    packet->add(int(sizeof(SPlayerRecord)) * count, m_Players.data());
  packet->add(1, &m_bReady);
  packet->add(4, &m_fLobbyTime);
  packet->add(4, &m_fMissionTime);
  packet->add(2, &m_iSlotCount);
  if (m_iSlotCount > 0)
    packet->add(int(sizeof(SMissionSlot)) * m_iSlotCount, m_Slots);
  writeRulesState(packet);
  packet->add(4, &m_uStateSequence);
  packet->close();
  // A burst of changes in one step leaves as its last state, at the start of the next.
  if (m_bStateSent)
  {
    // The packet just built is not sent; flushPlayerState builds a new one from the data as it
    // stands then.
    m_bStateDeferred = true;
    return;
  }
  m_bStateSent = true;
  send(channel, NET_TARGET_ALL, DELIVERY_MS);
}

void CGameMission::flushPlayerState()
{
  // Must be cleared before the resend, or sendPlayerState would defer again. The resend sets it
  // anew, so later changes in the same step wait for the next flush.
  m_bStateSent = false;
  if (!m_bStateDeferred)
    return;
  m_bStateDeferred = false;
  sendPlayerState();
}

bool CGameMission::readPlayerState(CNetPacket* packet)
{
  // Only the owner's own state counts.
  if (!isNetworkReplica() || packet->sender() != ownerIndex())
    return true;
  // Kept before the packet overwrites the flag, to detect the moment it rises.
  const std::uint8_t wasReady = m_bReady;
  std::uint8_t state = 0;
  std::uint32_t sequence = 0;
  std::int16_t count = 0;
  // The count is checked against the bytes left before the resize, so a wrong count cannot
  // allocate a huge list or leave it partly filled.
  if (!packet->take(1, &state) || !packet->take(4, &sequence) || !packet->take(2, &count) || count < 0 ||
      packet->remaining() < int(sizeof(SPlayerRecord)) * count)
    return true;
  if (state != m_iState)
    m_iState = state;
  m_Players.resize(std::size_t(count));
  if (count > 0)
    packet->take(int(sizeof(SPlayerRecord)) * count, m_Players.data());
  std::int16_t slots = 0;
  // The tests run left to right, so the slot count is known to lie within 0 and MAX_SLOTS before
  // anything is copied into m_Slots. m_iSlotCount changes only after the whole read succeeds.
  if (!packet->take(1, &m_bReady) || !packet->take(4, &m_fLobbyTime) || !packet->take(4, &m_fMissionTime) ||
      !packet->take(2, &slots) || slots < 0 || slots > MAX_SLOTS ||
      !packet->take(int(sizeof(SMissionSlot)) * slots, m_Slots))
    return true;
  m_iSlotCount = slots;
  // The rules' tail comes before the closing sequence number, which nobody reads.
  readRulesState(packet);
  // The replica starts its lobby clock from its own tick count, as updateReadyFlag does on the
  // owner.
  if (m_bReady && !wasReady)
    m_uStateStart = tickCount();
  // Pruned once the new list is in place, so votes are judged against the current players.
  pruneBanVotes();
  pruneKickVotes();
  postPlayerNames();
  return true;
}

// ---- posted lists -------------------------------------------------------------------------

void CGameMission::broadcastPlayerList()
{
  std::vector<SPlayerSummary> rows(m_Players.size());
  for (std::size_t i = 0; i < m_Players.size(); ++i)
  {
    const SPlayerRecord& player = m_Players[i];
    SPlayerSummary& row = rows[i];
    row.m_iClientId = player.m_iClientId;
    row.m_iSpawnTag = getSpawnTag(player.m_iClientId);
    row.m_iCoalition = player.m_iCoalition;
    // The sizes are those of the summary's fields, so the record's fields must be at least as
    // long.
    std::memcpy(row.m_sUserId, player.m_sUserId, sizeof(row.m_sUserId));
    std::memcpy(row.m_sName, player.m_sName, sizeof(row.m_sName));
    std::memcpy(row.m_sPersonageId, player.m_sPersonageId, sizeof(row.m_sPersonageId));
    row.m_fRating = player.m_fRating;
    row.m_bOwner = (player.m_iClientId & 0x3FF) == ownerIndex();
    row.m_bSelf = (player.m_iClientId & 0x3FF) == ownIndex();
  }
  postStructMessage(MOUT_PLAYER_SUMMARIES, rows.data(), std::int32_t(rows.size() * sizeof(SPlayerSummary)),
                    std::int32_t(rows.size()));
}

void CGameMission::postPlayerRecords()
{
  // Size in bytes and number of records travel separately; an empty list is posted as 0 and 0.
  postStructMessage(MOUT_PLAYER_RECORDS, m_Players.data(), std::int32_t(m_Players.size() * sizeof(SPlayerRecord)),
                    std::int32_t(m_Players.size()));
}

void CGameMission::postPlayerNames()
{
  std::vector<std::uint8_t> data;
  for (const SPlayerRecord& player : m_Players)
  {
    // Each entry is four raw id bytes, the name and a zero, so a three-letter name takes 4 + 3 + 1
    // = 8 bytes. A reader must skip the id before looking for the zero, as id bytes can be zero
    // too.
    const auto* id = reinterpret_cast<const std::uint8_t*>(&player.m_iClientId);
    data.insert(data.end(), id, id + 4);
    data.insert(data.end(), player.m_sName, player.m_sName + strnlen(player.m_sName, sizeof(player.m_sName)));
    data.push_back(0);
  }
  if (m_pWorld && m_pWorld->getOutQueue())
    m_pWorld->getOutQueue()->PostOutMessage(MOUT_PLAYER_NAMES, data.data(), std::int32_t(data.size()));
}
} // namespace SimulationSystem
