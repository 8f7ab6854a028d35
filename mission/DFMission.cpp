// The dogfight mission object: its life, the players' dogfight states and the dogfight mission
// messages.
#include "mission/DFMission.h"

#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionScenarioProcessor.h"
#include "interfaces/net/NetPacket.h"
#include "mission/Balancer.h"
#include "mission/MissionRecords.h"
#include "mission/SharedGroupExit.h"
#include "mission/SpawnRequestManager.h"
#include "objects/CountryCoalition.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "objects/SharedGroup.h"

#include <cstring>

namespace SimulationSystem
{
using namespace MissionRecords;

namespace
{
// The state a granted spawn gives a player. A spawn request is refused unless the state is 0, so a
// player in a craft has to leave it before asking again.
constexpr std::int8_t DF_MISSION_PLAYER_IN_CRAFT = 3;

// Key of the left-player map. The id is a fixed character field that may fill its array with no
// closing zero, so the length is bounded by the field's size.
std::string playerUserId(const SPlayerRecord& record)
{
  return std::string(record.m_sUserId, strnlen(record.m_sUserId, sizeof(record.m_sUserId)));
}
} // namespace

CDFMission::CDFMission(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CGameMission(gid, typeId, world)
{
  setObjName("CDFMission");
}

CDFMission::~CDFMission() = default;

double CDFMission::now() const
{
  return m_pWorld ? m_pWorld->getSimTime() : 0.0;
}

std::int32_t CDFMission::coalitionOf(std::int32_t country) const
{
  return countryCoalition(getMissionManager(), country);
}

bool CDFMission::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CGameMission::init(config, attr))
    return false;
  // The rules are copied before the round fields below are taken from them. Without a host they
  // keep the defaults of SDogfightRules.
  if (m_pHost)
    m_Rules = m_pHost->getDogfightRules();
  m_pSpawnRequestManager = std::make_unique<CSpawnRequestManager>(this);
  m_pAircraftBalancer = std::make_unique<CBalancer>(this);
  m_pAircraftBalancer->readConfig(true, false);
  m_pVehicleBalancer = std::make_unique<CBalancer>(this);
  m_pVehicleBalancer->readConfig(false, true);
  m_iRoundsLeft = m_Rules.m_iRoundsPerMission;
  m_iRoundTime = m_Rules.m_iRoundTime;
  m_fRoundTimeLeft = float(m_Rules.m_iRoundTime);
  return true;
}

bool CDFMission::deinit()
{
  // These objects hold a pointer to this mission, so they go before the base is torn down. The
  // message handlers test the request manager for null, so a spawn request arriving after this
  // point is refused.
  m_pSpawnRequestManager.reset();
  m_pAircraftBalancer.reset();
  m_pVehicleBalancer.reset();
  return CGameMission::deinit();
}

// Command 1 runs straight through world setup, script start and the started state; any other
// command is left to the base class.
void CDFMission::handleControlCommand(std::int32_t command)
{
  if (command != 1)
  {
    CGameMission::handleControlCommand(command);
    return;
  }
  // No lobby: the world is set up and play begins at once.
  setupWorld(true);
  beginScript();
  stampStateStart();
  setServerState(GMS_STARTED_ASSIGNS);
}

// Has to be called again until the end completes. Once beginEnd agrees, each call counts one step
// and returns while a player's state is not 0. The 1500th such call skips the player check and
// completes the end whatever the players do.
void CDFMission::endMission()
{
  if (!beginEnd())
    return;
  // The end waits until every player is out of a craft, for a bounded time.
  if (++m_uReportSteps < REPORT_WAIT_STEPS)
    for (const SPlayerRecord& player : getPlayers())
      if (player.m_iState != 0)
        return;
  completeEnd();
}

// Only the low ten bits of the ids are compared, so 0x401 and 0x001 find the same entry, and the
// first match wins. The index holds only until the vector changes.
std::int32_t CDFMission::findDFPlayer(std::int32_t clientId) const
{
  for (std::size_t i = 0; i < m_DFPlayers.size(); ++i)
    if ((m_DFPlayers[i].m_iClientId & 0x3FF) == (clientId & 0x3FF))
      return std::int32_t(i);
  return -1;
}

// The result is -1 both for an unknown client and for a player who has not spawned yet.
std::int32_t CDFMission::getSpawnTag(std::int32_t clientId) const
{
  const std::int32_t index = findDFPlayer(clientId);
  return index < 0 ? -1 : m_DFPlayers[std::size_t(index)].m_iSpawnTag;
}

// ---- joining and leaving ----------------------------------------------------------------

void CDFMission::onPlayerJoin(const SPlayerRecord& record)
{
  if (!isOwner())
    return;
  // The base goes first because the restore below looks the player up in the base's records.
  CGameMission::onPlayerJoin(record);
  SDFPlayerState state;
  state.m_iClientId = record.m_iClientId;
  state.m_iPenalty = m_Rules.m_iPenaltyDeaths;
  // The lookup is by user id, as the client id may differ after a reconnect. The saved values
  // replace the fresh ones, so leaving and rejoining resets neither the time-outs nor the deaths
  // left.
  if (auto saved = m_LeftPlayers.find(playerUserId(record)); saved != m_LeftPlayers.end())
  {
    if (SPlayerRecord* player = findPlayer(record.m_iClientId))
      player->m_iCoalition = saved->second.m_iCoalition;
    state.m_dCoalitionChange = saved->second.m_dCoalitionChange;
    state.m_dSpawn = saved->second.m_dSpawn;
    state.m_dDeath = saved->second.m_dDeath;
    state.m_iPenalty = saved->second.m_iPenalty;
    state.m_iSpawnTag = saved->second.m_iSpawnTag;
    // The entry has to go: emplace in onPlayerQuit keeps an existing one, so an old entry would
    // win over the state of the next leave.
    m_LeftPlayers.erase(saved);
  }
  m_DFPlayers.push_back(state);
  sendPlayerState();
}

void CDFMission::onPlayerQuit(int clientId)
{
  if (!isOwner())
    return;
  if (m_pSpawnRequestManager)
    m_pSpawnRequestManager->removeClientRequests(clientId);
  const std::int32_t index = findDFPlayer(clientId);
  // Both the player record and the dogfight state are needed for a saved entry, and both are read
  // before the base handles the quit.
  if (const SPlayerRecord* player = findPlayer(clientId); player && index >= 0)
  {
    const SDFPlayerState& state = m_DFPlayers[std::size_t(index)];
    m_LeftPlayers.emplace(playerUserId(*player), SSavedPlayer{state.m_dCoalitionChange, state.m_dSpawn, state.m_dDeath,
                                                          state.m_iPenalty, state.m_iSpawnTag, player->m_iCoalition});
    // The reference above dies with this erase, so the values are copied into the map first. Later
    // entries move down by one.
    m_DFPlayers.erase(m_DFPlayers.begin() + index);
  }
  CGameMission::onPlayerQuit(clientId);
}

void CDFMission::onSetSpectator(int clientId)
{
  if (!isOwner())
    return;
  const std::int16_t index = findPlayerIndex(clientId);
  if (index < 0)
    return;
  // State 0 lets the player ask for a spawn again and stops endMission from waiting for this
  // player.
  getPlayers()[std::size_t(index)].m_iState = 0;
  SMissionSlot* slots = editSlots();
  // Slots hold the index of the player record, not the client id. The loop has no early exit, so a
  // player found in several slots is cleared from each of them.
  for (int i = 0; i < getSlotCount(); ++i)
  {
    if (slots[i].m_iOccupant != index)
      continue;
    // The craft leaves its shared group before its slot is free.
    if (auto* craft = dynamic_cast<CPhysicsBody*>(findEntityObject(slots[i].m_iEntityId)))
      excludeFromOwnGroup(*this, *craft);
    slots[i].m_iOccupant = -1;
  }
  sendPlayerState();
}

// ---- mission messages -------------------------------------------------------------------

void CDFMission::receiveMissionMessage(std::int32_t sender, const SStructMessage& message)
{
  // A message without data counts as size 0 whatever its size field says, so the size test below
  // also covers a null pointer.
  const std::int32_t size = message.m_pData ? message.m_iSize : 0;
  switch (message.m_iType)
  {
  case DFM_CRAFT_END:
    // Unlike a cooperative player, this one keeps the coalition.
    if (size >= std::int32_t(sizeof(SCraftStatus)))
      receiveCraftEnd(sender, message);
    return;
  case DFM_DEATH:
    // Deaths count on the owner only. With three penalty deaths in the rules, three deaths take
    // the counter from 3 to 0, and the next granted spawn refills it.
    if (const std::int32_t index = findDFPlayer(sender); isOwner() && index >= 0)
    {
      m_DFPlayers[std::size_t(index)].m_dDeath = now();
      --m_DFPlayers[std::size_t(index)].m_iPenalty;
    }
    return;
  case DFM_IGNORED:
    return;
  case DFM_SPAWN_REPLY:
    // A reply is taken from the owner alone, since it decides whether this machine gets its craft.
    if (sender == ownerIndex())
      receiveSpawnReply(message);
    return;
  case DFM_SPAWNED:
    if (isOwner())
      receiveSpawnReport(sender, message);
    return;
  case DFM_SPAWN_REQUEST:
    if (isOwner())
      receiveSpawnRequest(sender, message);
    return;
  case DFM_COALITION:
    if (isOwner())
      receiveCoalition(sender, message);
    return;
  default:
    CGameMission::receiveMissionMessage(sender, message);
  }
}

void CDFMission::receiveSpawnReport(std::int32_t sender, const SStructMessage&)
{
  SPlayerRecord* player = findPlayer(sender);
  const std::int32_t index = findDFPlayer(sender);
  // Only a granted spawn counts, with the country and airfield of the record the server gave:
  // else a client could pick its coalition past the coalition-change time-out.
  std::int32_t country = 0;
  std::int32_t tag = -1;
  // The grant is asked for last, so takeGrant is not reached for a sender without both records.
  if (!player || index < 0 || !m_pSpawnRequestManager || !m_pSpawnRequestManager->takeGrant(sender, country, tag))
    return;
  SDFPlayerState& state = m_DFPlayers[std::size_t(index)];
  player->m_iState = DF_MISSION_PLAYER_IN_CRAFT;
  refreshVoteEligibility();
  const std::int32_t coalition = coalitionOf(country);
  if (coalition != player->m_iCoalition)
  {
    // A first choice, from coalition 0, starts no time-out: going from 0 to 2 leaves the stamp
    // alone, going from 2 to 1 sets it to now.
    if (player->m_iCoalition != 0)
      state.m_dCoalitionChange = now();
    player->m_iCoalition = std::int8_t(coalition);
  }
  state.m_dSpawn = now();
  state.m_iSpawnTag = tag;
  // A used-up counter is refilled at the spawn rather than at the death, so it stays at 0 or below
  // for as long as the player waits.
  if (state.m_iPenalty <= 0)
    state.m_iPenalty = m_Rules.m_iPenaltyDeaths;
  requestLogPart(true, false);
  sendPlayerState();
}

void CDFMission::receiveSpawnRequest(std::int32_t sender, const SStructMessage& message)
{
  const SPlayerRecord* player = findPlayer(sender);
  const std::int32_t size = message.m_pData ? message.m_iSize : 0;
  // Every request gets its answer: one without a player record, or made while the mission ends
  // (the next load drops every connection, and the client joins that mission afresh), is refused.
  if (!player || !m_pSpawnRequestManager || player->m_iState != 0 || getState() >= GMS_REPORT)
  {
    // The serial goes back so that the client can match the answer to its request; it stays 0 when
    // the message is too short to hold one. It is copied bytewise because the buffer need not be
    // aligned.
    std::int32_t serial = 0;
    if (size >= std::int32_t(sizeof(SSpawnRequest)))
      std::memcpy(&serial, message.m_pData + offsetof(SSpawnRequest, m_iSerial), sizeof(serial));
    SStructMessage reply;
    reply.m_iType = DFM_SPAWN_REPLY;
    reply.m_iParam1 = serial;
    reply.m_iParam2 = CSpawnRequestManager::SRR_REFUSED;
    sendMissionMessage(sender, reply);
    return;
  }
  // The request is the sender's whatever client id it names: the reply goes back to it.
  m_pSpawnRequestManager->addRequest(message, sender);
}

// The player state is sent even when the choice is rejected or unchanged, so the sender still
// learns which coalition stands.
void CDFMission::receiveCoalition(std::int32_t sender, const SStructMessage& message)
{
  SPlayerRecord* player = findPlayer(sender);
  const std::int32_t index = findDFPlayer(sender);
  // Coalitions are 0 to 4: the balancers count by them.
  if (player && index >= 0 && message.m_iParam1 >= 0 && message.m_iParam1 <= 4 &&
      message.m_iParam1 != player->m_iCoalition)
  {
    if (player->m_iCoalition != 0)
      m_DFPlayers[std::size_t(index)].m_dCoalitionChange = now();
    // The recount needs the old and the new coalition, so it runs before the record is
    // overwritten.
    recountVotesOnCoalitionChange(sender, player->m_iCoalition, message.m_iParam1);
    player->m_iCoalition = std::int8_t(message.m_iParam1);
  }
  sendPlayerState();
}

// ---- the rules' tail of the player-state packet -----------------------------------------

void CDFMission::writeRulesState(CNetPacket* packet)
{
  // The layout is a 4-byte count, 40 bytes for each player and the 4-byte round time, so two
  // players take 88 bytes. readRulesState has to take the fields in the same order.
  const std::int32_t count = std::int32_t(m_DFPlayers.size());
  packet->add(4, &count);
  if (count > 0)
    packet->add(count * std::int32_t(sizeof(SDFPlayerState)), m_DFPlayers.data());
  packet->add(4, &m_fRoundTimeLeft);
}

void CDFMission::readRulesState(CNetPacket* packet)
{
  std::int32_t count = 0;
  // The count is checked against the bytes left before the vector is resized, in 64 bits so that a
  // huge count cannot wrap. A count of 2 needs 84 more bytes: 80 of states and 4 of round time. On
  // failure the old states stay.
  if (!packet->take(4, &count) || count < 0 ||
      std::int64_t(packet->remaining()) < std::int64_t(count) * std::int64_t(sizeof(SDFPlayerState)) + 4)
    return;
  m_DFPlayers.resize(std::size_t(count));
  if (count > 0)
    packet->take(count * std::int32_t(sizeof(SDFPlayerState)), m_DFPlayers.data());
  packet->take(4, &m_fRoundTimeLeft);
}
} // namespace SimulationSystem
