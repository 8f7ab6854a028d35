/*
 * Carries a spawn request from the asking client to the server's answer and back. On the server,
 * addRequest queues it, processRequests answers the queue, and an accepted spawn leaves a grant
 * that takeGrant later hands out once. On the client, sending raises a serial and resets the
 * status, and onReply takes only the reply that repeats this serial. Both roles live in one class
 * but use separate fields: the queue and grants for the server, the serial and last status for the
 * client.
 */
#include "mission/SpawnRequestManager.h"

#include "mission/Airfield.h"
#include "mission/DFMission.h"
#include "objects/GameObjectTypes.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
void CSpawnRequestManager::addRequest(const SStructMessage& message, std::int32_t sender)
{
  SSpawnRequest request;
  if (message.m_pData && message.m_iSize >= std::int32_t(sizeof(request)))
    std::memcpy(&request, message.m_pData, sizeof(request));
  // The sender replaces whatever id the payload names, so the queue check, the grant and the reply
  // all concern the peer that really asked.
  request.m_iClientId = sender;
  // One request at a time: else one client holds several of a field's spawn places.
  if (std::any_of(m_Queue.begin(), m_Queue.end(), [sender](const SSpawnRequest& r) { return r.m_iClientId == sender; }))
  {
    refuse(request);
    return;
  }
  m_Queue.push_back(request);
}

bool CSpawnRequestManager::holdsPlace(std::int32_t clientId) const
{
  auto grant = m_Grants.find(clientId);
  // An expired grant stops holding the place but stays in the map until it is taken, replaced or
  // dropped with its client; takeGrant does not look at its age.
  return grant != m_Grants.end() && m_pMission->now() - grant->second.m_dTime < CAirfield::SPAWN_BUSY_SECONDS;
}

void CSpawnRequestManager::removeClientRequests(std::int32_t clientId)
{
  m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                               [clientId](const SSpawnRequest& r) { return r.m_iClientId == clientId; }),
                m_Queue.end());
  m_Grants.erase(clientId);
}

bool CSpawnRequestManager::takeGrant(std::int32_t clientId, std::int32_t& country, std::int32_t& airfield)
{
  auto grant = m_Grants.find(clientId);
  if (grant == m_Grants.end())
    return false;
  country = grant->second.m_iCountry;
  airfield = grant->second.m_iAirfield;
  m_Grants.erase(grant);
  return true;
}

void CSpawnRequestManager::processRequests(float)
{
  // A reply may reach this machine's own mission, which may queue again: take the queue first.
  std::vector<SSpawnRequest> queue;
  queue.swap(m_Queue);
  for (const SSpawnRequest& request : queue)
    answer(request);
}

bool CSpawnRequestManager::findTimeout(std::int32_t clientId, std::int32_t& code, double& left) const
{
  const std::int32_t index = m_pMission->findDFPlayer(clientId);
  if (index < 0)
    return false;
  const SDFPlayerState& state = m_pMission->getDFPlayers()[std::size_t(index)];
  const SDogfightRules& rules = m_pMission->getRules();
  const double now = m_pMission->now();
  bool found = false;
  // In code order, so that only a longer time-out replaces an earlier one.
  auto consider = [&](bool active, std::int32_t candidate, double remaining) {
    // With 20 seconds left on the respawn and 15 on the penalty, the second is passed over and the
    // respawn code stays. An equal remainder keeps the earlier code too.
    if (!active || (found && remaining <= left))
      return;
    found = true;
    code = candidate;
    left = remaining;
  };
  consider(state.m_dSpawn >= 0.0 && now - state.m_dSpawn < rules.m_iRespawnTimeout, SRR_RESPAWN_TIMEOUT,
           rules.m_iRespawnTimeout - (now - state.m_dSpawn));
  consider(state.m_iPenalty == 0 && state.m_dDeath >= 0.0 && now - state.m_dDeath < rules.m_iPenaltyTimeout,
           SRR_PENALTY_TIMEOUT, rules.m_iPenaltyTimeout - (now - state.m_dDeath));
  consider(state.m_dCoalitionChange >= 0.0 && now - state.m_dCoalitionChange < rules.m_iCoalitionChangeTimeout,
           SRR_COALITION_TIMEOUT, rules.m_iCoalitionChangeTimeout - (now - state.m_dCoalitionChange));
  return found;
}

std::int32_t CSpawnRequestManager::answerSpawn(const SSpawnRequest& request, std::int8_t coalition,
                                               std::int32_t timeout, SAirfieldSpawnRecord& record)
{
  CGameObject* object = m_pMission->findObject(request.m_iAirfield);
  auto* airfield = object && object->getObjectType() == GOT_AIRFIELD ? dynamic_cast<CAirfield*>(object) : nullptr;
  if (!airfield)
    return SRR_NO_AIRFIELD;
  // The entry was chosen from the airfield as the client saw it; after a change the same number
  // may mean something else.
  if (airfield->getChangeCounter() != request.m_iRevision)
    return SRR_REVISION;
  // Fills the record before anything is reserved, because the coalition check needs the entry's
  // country. A player of coalition 0 skips that check.
  airfield->describeEntry(request.m_iEntry, record);
  if (coalition != 0 && coalition != m_pMission->coalitionOf(std::int16_t(record.m_iCountry)))
    return SRR_COALITION;
  if (timeout != SRR_ACCEPTED)
    return timeout;
  // Comes after the time-out, so a client with both gets the time-out code and its seconds.
  if (holdsPlace(request.m_iClientId))
    return SRR_REFUSED;
  // The last step, since it takes a place: a request turned down by an earlier check must not
  // occupy one.
  const std::int32_t code = airfield->reserveSpawn(request.m_iEntry, record);
  if (code == SRR_ACCEPTED)
    m_Grants[request.m_iClientId] = {std::int16_t(record.m_iCountry), record.m_iAirfield, m_pMission->now()};
  return code;
}

void CSpawnRequestManager::answer(const SSpawnRequest& request)
{
  SStructMessage reply;
  reply.m_iType = CDFMission::DFM_SPAWN_REPLY;
  reply.m_iParam1 = request.m_iSerial;
  // The answer unless a branch below replaces it, so an unknown player or an unknown kind is
  // refused.
  reply.m_iParam2 = SRR_REFUSED;
  std::int32_t timeout = SRR_ACCEPTED;
  double left = 0.0;
  // The record goes to a client whole: the bytes the airfield leaves must carry nothing of ours.
  SAirfieldSpawnRecord record;
  std::memset(&record, 0, sizeof(record));
  const SPlayerRecord* player = m_pMission->findPlayer(request.m_iClientId);
  if (player && m_pMission->findDFPlayer(request.m_iClientId) >= 0)
  {
    // The result can be ignored: with no active time-out, the code stays SRR_ACCEPTED, which is
    // also what a check then reports.
    findTimeout(request.m_iClientId, timeout, left);
    if (request.m_iKind == KIND_CHECK)
      reply.m_iParam2 = timeout;
    else if (request.m_iKind == KIND_SPAWN)
      reply.m_iParam2 = answerSpawn(request, player->m_iCoalition, timeout, record);
  }
  // Only a time-out answer carries the seconds left. With time-out 4 running but an outdated
  // revision, the reply is 8, differs from 4, and goes out without a payload.
  if (reply.m_iParam2 != SRR_ACCEPTED && reply.m_iParam2 == timeout)
  {
    reply.m_pData = reinterpret_cast<std::uint8_t*>(&left);
    reply.m_iSize = sizeof(left);
  }
  else if (reply.m_iParam2 == SRR_ACCEPTED && request.m_iKind == KIND_SPAWN)
  {
    reply.m_pData = reinterpret_cast<std::uint8_t*>(&record);
    reply.m_iSize = sizeof(record);
  }
  // The payload stays ours: the send copies it.
  m_pMission->sendMissionMessage(request.m_iClientId, reply);
}

void CSpawnRequestManager::refuse(const SSpawnRequest& request)
{
  SStructMessage reply;
  reply.m_iType = CDFMission::DFM_SPAWN_REPLY;
  reply.m_iParam1 = request.m_iSerial;
  reply.m_iParam2 = SRR_REFUSED;
  m_pMission->sendMissionMessage(request.m_iClientId, reply);
}

void CSpawnRequestManager::send(std::int32_t param1, const SSpawnRequest& request)
{
  SStructMessage message;
  message.m_iType = CDFMission::DFM_SPAWN_REQUEST;
  message.m_iParam1 = param1;
  // The cast only satisfies the message's non-const pointer; the request stays the caller's and
  // must live until the send returns.
  message.m_pData = reinterpret_cast<std::uint8_t*>(const_cast<SSpawnRequest*>(&request));
  message.m_iSize = sizeof(request);
  m_pMission->sendMissionMessage(m_pMission->ownerIndex(), message);
}

void CSpawnRequestManager::sendSpawnRequest(std::int32_t airfieldId, std::int32_t revision, std::int32_t entry,
                                            std::int32_t clientId, std::int32_t kind)
{
  // A status of -1 marks a request still without an answer, and the cleared value keeps an old
  // time-out from showing with the new result.
  m_iLastStatus = -1;
  m_dLastValue = 0.0;
  send(1, SSpawnRequest{clientId, kind, airfieldId, ++m_iSerial, entry, revision});
}

void CSpawnRequestManager::sendDefaultSpawnRequest(std::int32_t clientId)
{
  m_iLastStatus = -1;
  m_dLastValue = 0.0;
  // Differs from a chosen spawn by parameter 0 in place of 1, and by -1 for both airfield and
  // entry.
  send(0, SSpawnRequest{clientId, KIND_SPAWN, -1, ++m_iSerial, -1, 0});
}

void CSpawnRequestManager::refuseUnsent()
{
  // Raising the serial also makes a late reply to an earlier request fail the match in onReply, so
  // it cannot overwrite this refusal.
  ++m_iSerial;
  m_iLastStatus = SRR_REFUSED;
  m_dLastValue = 0.0;
}

bool CSpawnRequestManager::onReply(const SStructMessage& message)
{
  // A reply to a superseded request changes nothing.
  if (message.m_iParam1 != m_iSerial)
    return false;
  if (message.m_iParam2 == SRR_ACCEPTED)
  {
    m_iLastStatus = SRR_ACCEPTED;
    m_dLastValue = 0.0;
    return true;
  }
  m_iLastStatus = message.m_iParam2;
  // Only time-out replies bring a value; for other refusals it stays at the 0 set when the request
  // was sent.
  if (message.m_pData && message.m_iSize >= std::int32_t(sizeof(double)))
    std::memcpy(&m_dLastValue, message.m_pData, sizeof(double));
  // False covers both a stale reply and a refusal; the last status tells which refusal it was.
  return false;
}
} // namespace SimulationSystem
