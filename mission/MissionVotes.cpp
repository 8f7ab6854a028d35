// Kick and ban votes on the host, the local player's vote lists, and small player requests.
#include "mission/GameMission.h"

#include "crew/bot/Bot.h"
#include "interfaces/common/UVarValues.h"
#include "mission/MissionHost.h"
#include "objects/Controlled.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// BAN and KICK index VOTE_FIELDS, m_VoteMaps and m_LocalVotes, and are added to OUT_BAN_VOTE_LIST.
// They must stay 0 and 1, since the loops run from BAN to KICK.
constexpr int BAN = 0;
constexpr int KICK = 1;
constexpr std::int32_t GMM_BAN_VOTE = 30;
constexpr std::int32_t GMM_KICK_VOTE = 31;
constexpr std::int32_t GMM_COALITION = 39;
constexpr std::int32_t GMM_REMOVE_BOTS = 40;
// Local flag 2: a craft this peer drives for its player.
constexpr std::int32_t MISSION_VOTES_LOCAL_PLAYER_CRAFT = 2;
constexpr std::int32_t OUT_BAN_VOTE_LIST = 50;

// Pointers to members let one body of code serve both kinds of vote: the total tally, the tally
// from the target's own coalition, the right to vote, and the chat formats, which take the voter's
// name and then the target's.
struct SVoteFields
{
  std::int16_t SPlayerRecord::*m_pVotes;
  std::int16_t SPlayerRecord::*m_pCoalitionVotes;
  std::uint8_t SPlayerRecord::*m_pMayVote;
  const char* m_sVote;
  const char* m_sDeVote;
};

// The rows must stand in the order of BAN and KICK.
const SVoteFields VOTE_FIELDS[2] = {
  {&SPlayerRecord::m_iBan, &SPlayerRecord::m_iBanSecond, &SPlayerRecord::m_bMayBan, "sysBanVote;%s;%s",
   "sysBanDeVote;%s;%s"},
  {&SPlayerRecord::m_iKick, &SPlayerRecord::m_iKickSecond, &SPlayerRecord::m_bMayKick, "sysKickVote;%s;%s",
   "sysKickDeVote;%s;%s"},
};

bool isPlaying(const SPlayerRecord& player)
{
  return player.m_iState == 1 || player.m_iState == 3;
}
} // namespace

void CGameMission::castBanVote(std::int32_t voter, const std::string& userId, bool vote)
{
  castVote(BAN, voter, userId, vote);
}

void CGameMission::castKickVote(std::int32_t voter, const std::string& userId, bool vote)
{
  castVote(KICK, voter, userId, vote);
}

// Records or withdraws one vote on the owner. m_VoteMaps holds who voted against whom, and the
// tallies in the player records are kept in step with it. A voter who is unknown or may not vote
// is ignored.
void CGameMission::castVote(int kind, std::int32_t voter, const std::string& userId, bool vote)
{
  if (!isOwner() || !m_pHost)
    return;
  const SVoteFields& f = VOTE_FIELDS[kind];
  const SPlayerRecord* voterRecord = findPlayer(voter);
  if (!voterRecord || !(voterRecord->*f.m_pMayVote))
    return;
  const std::int8_t voterCoalition = voterRecord->m_iCoalition;
  const std::string voterName = voterRecord->m_sName;
  // Only a vote that changes a tally goes to every peer, and a peer's changes are budgeted.
  bool changed = false;
  for (SPlayerRecord& target : m_Players)
  {
    // The length is bounded by the array because a stored id may fill it without a terminator. The
    // match is exact.
    if (userId != std::string(target.m_sUserId, strnlen(target.m_sUserId, sizeof(target.m_sUserId))))
      continue;
    std::set<std::int32_t>& voters = m_VoteMaps[kind][target.m_iClientId];
    // A second vote for the same target, or a withdrawal without a vote, changes nothing and costs
    // no budget.
    if (vote == (voters.count(voter) != 0))
      continue;
    // The budget is charged once per call, at the first real change. If it is refused, no tally
    // has been touched yet.
    if (!changed && !m_VoteBudget.take(voter, m_uSteps))
      return;
    changed = true;
    char text[320];
    if (vote)
    {
      voters.insert(voter);
      ++(target.*f.m_pVotes);
      // The second tally counts votes from the target's own coalition, which evaluateVotes judges
      // by a separate threshold.
      if (target.m_iCoalition == voterCoalition)
        ++(target.*f.m_pCoalitionVotes);
      std::snprintf(text, sizeof(text), f.m_sVote, voterName.c_str(), target.m_sName);
      m_pHost->postSystemChat(text, "system");
    }
    else
    {
      voters.erase(voter);
      std::snprintf(text, sizeof(text), f.m_sDeVote, voterName.c_str(), target.m_sName);
      m_pHost->postSystemChat(text, "system");
      // The tallies may have been reset while a vote was recorded, so neither is taken below 0.
      if (target.*f.m_pVotes > 0)
      {
        --(target.*f.m_pVotes);
        if (target.*f.m_pCoalitionVotes > 0 && target.m_iCoalition == voterCoalition)
          --(target.*f.m_pCoalitionVotes);
      }
    }
  }
  if (!changed)
    return;
  // The new tallies go out before the evaluation, which may remove the target at once.
  sendPlayerState();
  evaluateVotes(kind);
}

void CGameMission::evaluateBanVotes()
{
  evaluateVotes(BAN);
}

void CGameMission::evaluateKickVotes()
{
  evaluateVotes(KICK);
}

// Removes players whose votes pass a threshold. Either tally is enough by itself: the total
// measured against those who may vote, or the coalition tally measured against the size of the
// target's coalition.
void CGameMission::evaluateVotes(int kind)
{
  if (!isOwner() || !m_pHost)
    return;
  const SVoteFields& f = VOTE_FIELDS[kind];
  int eligible = 0;
  for (const SPlayerRecord& player : m_Players)
    eligible += (player.*f.m_pMayVote) ? 1 : 0;
  // With fewer than four eligible voters no vote takes effect.
  if (eligible < 4)
    return;
  // More than a quarter of the eligible voters is needed, and never fewer than three votes. With 8
  // voters the formula gives 3, with 12 it gives 4 and with 20 it gives 6; with 4 it gives 2, so
  // the minimum of three decides.
  const int total = int(std::floor(float(eligible) * 0.25f)) + 1;
  // Targets are gathered as ids first, so a ban or kick that changes m_Players cannot disturb the
  // loop over it.
  std::vector<std::int32_t> targets;
  for (const SPlayerRecord& target : m_Players)
  {
    // The server's own record is never voted out: it would end the server's own session.
    if ((target.m_iClientId & 0x3FF) == ownerIndex())
      continue;
    // Counts every record of the target's coalition, the target included, whether or not that
    // player may vote. A coalition of 16 needs 5 votes.
    int members = 0;
    for (const SPlayerRecord& player : m_Players)
      members += player.m_iCoalition == target.m_iCoalition ? 1 : 0;
    const int votes = target.*f.m_pVotes;
    const int coalitionVotes = target.*f.m_pCoalitionVotes;
    if ((votes >= total && votes >= 3) ||
        (coalitionVotes >= int(std::floor(float(members) * 0.25f)) + 1 && coalitionVotes >= 3))
      targets.push_back(target.m_iClientId);
  }
  for (std::int32_t client : targets)
  {
    // A ban takes the full client id, a kick just its low ten bits.
    if (kind == BAN)
      m_pHost->banClient(client, false);
    else
      m_pHost->kickClient(std::int16_t(client & 0x3FF));
  }
}

// Gives the right to vote to players in state 1 or 3 and takes it from the others. Losing it also
// wipes the votes cast against that player; votes the player cast against others stay.
void CGameMission::refreshVoteEligibility()
{
  for (SPlayerRecord& player : m_Players)
  {
    const std::uint8_t may = isPlaying(player) ? 1 : 0;
    player.m_bMayBan = player.m_bMayKick = may;
    if (!may)
    {
      player.m_iBan = player.m_iBanSecond = player.m_iKick = player.m_iKickSecond = 0;
      // Its voters go with the tallies: a voter left recorded could neither vote again nor
      // withdraw without taking another voter's live vote off the tally.
      for (auto& votes : m_VoteMaps)
        if (auto found = votes.find(player.m_iClientId); found != votes.end())
          found->second.clear();
    }
  }
  for (int i = 0; i < m_iSlotCount; ++i)
  {
    // The occupant is an index into m_Players, negative for an empty slot, and is checked against
    // the size because the list may have become shorter.
    const int holder = m_Slots[i].m_iOccupant;
    if (holder >= 0 && std::size_t(holder) < m_Players.size() && isPlaying(m_Players[std::size_t(holder)]))
      m_Players[std::size_t(holder)].m_bMayBan = m_Players[std::size_t(holder)].m_bMayKick = 1;
  }
}

// Moves the voter's recorded votes between coalition tallies; the total tallies do not depend on
// coalition and stay. When a voter goes from 1 to 2, a target in 1 loses one coalition vote, a
// target in 2 gains one and a target in another coalition is unaffected.
void CGameMission::recountVotesOnCoalitionChange(std::int32_t voter, std::int32_t oldCoalition,
                                                 std::int32_t newCoalition)
{
  for (int kind = BAN; kind <= KICK; ++kind)
    for (const auto& [targetId, voters] : m_VoteMaps[kind])
    {
      // The voter's own record is left out as a target, because its coalition is the one that is
      // changing.
      SPlayerRecord* target = targetId == voter ? nullptr : findPlayer(targetId);
      if (!target || !voters.count(voter))
        continue;
      std::int16_t& tally = target->*VOTE_FIELDS[kind].m_pCoalitionVotes;
      // A tally never goes below 0, whatever the order of the changes that reach it.
      if (target->m_iCoalition == oldCoalition && target->m_iCoalition != newCoalition)
        tally = std::int16_t(std::max(0, tally - 1));
      else if (target->m_iCoalition != oldCoalition && target->m_iCoalition == newCoalition)
        ++tally;
    }
}

// Undoes both sides of a leaving client: the votes against it and the votes it cast. The coalition
// comes as an argument, so the client's record need not exist any more. Sending the new player
// state is left to the caller.
void CGameMission::withdrawVotesOf(std::int32_t client, std::int8_t coalition)
{
  for (int kind = BAN; kind <= KICK; ++kind)
  {
    const SVoteFields& f = VOTE_FIELDS[kind];
    // A later player under the same client id starts without the leaver's votes.
    m_VoteMaps[kind].erase(client);
    for (auto& [targetId, voters] : m_VoteMaps[kind])
    {
      if (!voters.erase(client))
        continue;
      // The target may itself have gone; its voter set is still corrected, and just the tallies
      // are skipped.
      SPlayerRecord* target = findPlayer(targetId);
      if (target && target->*f.m_pVotes > 0)
      {
        --(target->*f.m_pVotes);
        if (target->m_iCoalition == coalition && target->*f.m_pCoalitionVotes > 0)
          --(target->*f.m_pCoalitionVotes);
      }
    }
  }
}

// ---- the local player's side --------------------------------------------------------------

void CGameMission::toggleBanVote(const char* userId)
{
  toggleVote(BAN, userId);
}

void CGameMission::toggleKickVote(const char* userId)
{
  toggleVote(KICK, userId);
}

// Flips the local vote and reports the new state to the owner. The local list changes at once,
// without waiting for an answer, so it shows what was asked for and not what was counted.
void CGameMission::toggleVote(int kind, const char* userId)
{
  if (!userId)
    return;
  const std::string id(userId, strnlen(userId, sizeof(SPlayerRecord::m_sUserId) - 1));
  // The insertion fails when the id is already listed, which means the vote is being withdrawn.
  const bool vote = m_LocalVotes[kind].insert(id).second;
  if (!vote)
    m_LocalVotes[kind].erase(id);
  SStructMessage message;
  message.m_iType = kind == BAN ? GMM_BAN_VOTE : GMM_KICK_VOTE;
  message.m_iParam1 = vote ? 1 : 0;
  // The data points into the local string and carries no terminator, so the reader has to go by
  // m_iSize.
  message.m_pData = reinterpret_cast<std::uint8_t*>(const_cast<char*>(id.data()));
  message.m_iSize = std::int32_t(id.size());
  sendMissionMessage(ownerIndex(), message);
}

void CGameMission::pruneBanVotes()
{
  pruneVotes(BAN);
}

void CGameMission::pruneKickVotes()
{
  pruneVotes(KICK);
}

// Drops local votes whose target is no longer among the players; otherwise the posted lists would
// go on naming players who left.
void CGameMission::pruneVotes(int kind)
{
  std::erase_if(m_LocalVotes[kind], [this](const std::string& id) {
    for (const SPlayerRecord& player : m_Players)
      if (id == std::string(player.m_sUserId, strnlen(player.m_sUserId, sizeof(player.m_sUserId))))
        return false;
    return true;
  });
}

// Posts the ban list as message 50 and the kick list as 51. An empty list is posted too, which
// lets the receiver clear its marks. The size includes the terminator.
void CGameMission::postVoteLists()
{
  for (int kind = BAN; kind <= KICK; ++kind)
  {
    SUVarValuesTable table;
    for (const std::string& id : m_LocalVotes[kind])
      table.addRow().set("playerId", id);
    const std::string text = table.getString();
    postStructMessage(OUT_BAN_VOTE_LIST + kind, text.c_str(), std::int32_t(text.size() + 1));
  }
}

// Updates every record with this personage id, and sends the player state even if none matched.
void CGameMission::setPlayerRating(const char* personageId, float rating)
{
  if (!personageId)
    return;
  for (SPlayerRecord& player : m_Players)
    if (std::strncmp(player.m_sPersonageId, personageId, sizeof(player.m_sPersonageId)) == 0)
      player.m_fRating = rating;
  sendPlayerState();
}

void CGameMission::requestCoalition(std::int32_t coalition)
{
  // A coalition can be requested while the own record is missing or in state 0; in another state
  // the request is dropped here.
  const SPlayerRecord* own = findPlayer(ownIndex());
  if (own && own->m_iState != 0)
    return;
  SStructMessage message;
  message.m_iType = GMM_COALITION;
  message.m_iParam1 = coalition;
  sendMissionMessage(ownerIndex(), message);
}

void CGameMission::requestPersonage(const char* personageId)
{
  // A null id is sent as an empty one, so the request still goes out.
  SUVarValues record;
  record.set("personageId", personageId ? personageId : "");
  const std::string text = record.getString();
  postStructMessage(MOUT_PERSONAGE_REQUEST, text.c_str(), std::int32_t(text.size() + 1));
}

void CGameMission::removeLocalBots()
{
  // Local flag 1 the local human seat, 4 a bot this peer placed for its player.
  constexpr std::int32_t LOCAL_PLAYER_BOT = 1 | 4;
  if (!m_pHost)
    return;
  // Either of the two flag bits is enough, but the body must also be a bot.
  for (CPhysicsBody* body : m_pHost->getBodies())
    if (body && (body->getLocalFlags() & LOCAL_PLAYER_BOT) != 0 && dynamic_cast<CBot*>(body))
      body->setStateFlag(1);
}

// Looks up the seat on the local player's craft and asks the peer that owns its occupant to remove
// its bots. The message names neither seat nor bot, so the choice is made by the receiver.
void CGameMission::requestCrewRemoval(std::int32_t placeId)
{
  if (!m_pHost)
    return;
  for (CPhysicsBody* body : m_pHost->getBodies())
  {
    const auto* craft = dynamic_cast<CControlled*>(body);
    if (!craft || !(craft->getLocalFlags() & MISSION_VOTES_LOCAL_PLAYER_CRAFT))
      continue;
    const auto seat = craft->getSeats().find(std::int16_t(placeId));
    // A seat with stamp 0 or occupant -1 has nobody to address.
    if (seat == craft->getSeats().end() || seat->second.m_iStamp == 0 || seat->second.m_iOccupant == -1)
      continue;
    SStructMessage message;
    message.m_iType = GMM_REMOVE_BOTS;
    sendMissionMessage(seat->second.m_iOccupant & 0x3FF, message);
  }
}

void CGameMission::setLocalCraftOption(std::uint8_t option)
{
  if (!m_pHost)
    return;
  // Replicas are skipped, so the lock is set on the craft simulated here and not on a copy of
  // another peer's.
  for (CPhysicsBody* body : m_pHost->getBodies())
    if (auto* craft = dynamic_cast<CControlled*>(body);
        craft && !craft->isNetworkReplica() && (craft->getLocalFlags() & MISSION_VOTES_LOCAL_PLAYER_CRAFT) && !craft->getSeats().empty())
      craft->setSeatsLocked(option != 0);
}

// One packed unit is 0.05, so 100 becomes 5.0 and the range reaches about 1638 either way.
void CGameMission::unpackHitOffset(const std::int16_t packed[3], float offset[3])
{
  for (int i = 0; i < 3; ++i)
    offset[i] = float(packed[i]) * 0.05f;
}

// The factor is 1/127, which maps 127 to 1. Packing loses precision, so the vector is brought back
// to unit length: {127, 127, 0} becomes {1, 1, 0} and then about {0.707, 0.707, 0}. A zero vector
// stays zero and avoids the division.
void CGameMission::unpackHitDirection(const std::int8_t packed[3], float direction[3])
{
  float length = 0.0f;
  for (int i = 0; i < 3; ++i)
  {
    direction[i] = float(packed[i]) * 0.007874016f;
    length += direction[i] * direction[i];
  }
  if (length > 0.0f)
    for (int i = 0; i < 3; ++i)
      direction[i] /= std::sqrt(length);
}

CGameObject* CGameMission::findObject(std::int32_t id) const
{
  return m_pWorld ? m_pWorld->getObject(id) : nullptr;
}

// A negative viewer coalition stands for the local player's own. Without a host the class is 0.
std::int32_t CGameMission::getCoalitionColorClass(std::int32_t objectCoalition, std::int16_t viewerCoalition) const
{
  const std::int32_t viewer = viewerCoalition < 0 ? m_iLocalCoalition : viewerCoalition;
  return m_pHost ? m_pHost->getForcesColor(objectCoalition, viewer) : 0;
}
} // namespace SimulationSystem
