// Craft sites: a player asks the host for a station of another peer's craft (41), the host
// forwards it to the craft's owner (43), the owner reserves the station and answers (46), and the
// host hands the reply record to the requester (44) or refuses it (42); the requester creates
// its crew object at the station once the craft is ready and reports back (45).
#include "mission/GameMission.h"

#include "crew/bot/Bot.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/MissionHost.h"
#include "interfaces/net/NetPacketDepot.h"
#include "mission/MissionRecords.h"
#include "mission/ReportedCraft.h"
#include "objects/Controlled.h"
#include "objects/Damage.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "turrets/Turret.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
using namespace MissionRecords;

namespace
{
// The player state of a player that took a craft's station.
constexpr std::int8_t PLAYER_AT_CRAFT_SITE = 4;
// Bytes of a reply record that a seat answer fills: the five 32-bit fields from m_iKind to
// m_iStation, 24 - 4 = 20. The flag byte and its padding in front are left to sendSiteReply.
constexpr std::int32_t SITE_REQUEST_PART = 20;

// PLACEHOLDER: the aircraft class keeps no flag byte for this yet; until it does every craft
// answers 0, the flag of crafts that are no aircraft.
std::uint8_t siteHatchFlag(const CGameObject*)
{
  return 0;
}

// An aircraft names its payload variant, an ammunition platform its command 20007.
std::int32_t craftPayloadIndex(const CPhysicsBody& root)
{
  // The interface test comes first, so a platform is asked for its command only if it does not
  // report as an aircraft. A body that is neither yields -1, and a failed command read is set back
  // to -1 whatever it left in the variable.
  if (const auto* aircraft = dynamic_cast<const IAircraftReports*>(&root))
  {
    SCraftReading reading;
    aircraft->readCraft(reading);
    return reading.m_iPayload;
  }
  std::int32_t payload = -1;
  if (root.getGameObjectType() == GOT_PHYS_PLATFORM && !root.getCommandValue(CGameMission::CMD_PLATFORM_PAYLOAD, &payload))
    payload = -1;
  return payload;
}

bool isDead(CControlled& craft)
{
  // A raised state flag counts as dead whatever the health says. A craft without a damage object
  // can be dead only through that flag.
  const CDamage* damage = craft.getDamage();
  return craft.getStateFlag() != 0 || (damage && damage->getHealth() <= 0.0f);
}
} // namespace

void CGameMission::receiveBodyReport(const SStructMessage& message)
{
  // A seat answer from a craft on this peer is rebuilt as a site result for the host; other body
  // reports go to the host unchanged. Without a payload the size is passed as 0, so sendSiteReply
  // has nothing to copy.
  if (message.m_iType == CControlled::GMM_SEAT_REPLY)
    sendSiteReply(message.m_iParam1, message.m_pData, message.m_pData ? message.m_iSize : 0);
  else
    sendMissionMessage(ownerIndex(), message);
}

// ---- host ---------------------------------------------------------------------------------

void CGameMission::receiveSiteRequest(std::int32_t sender, std::int32_t craftId, std::int32_t station)
{
  // One request per client: a further one is dropped without an answer until the first is closed,
  // refused or timed out. Replacing it would let the owner's answer to the old station meet the
  // new request.
  if (m_SiteRequests.count(sender))
    return;
  trace("Server has recieved request for craft ID #%i (site %i), from #%i client", craftId, station, sender);
  m_SiteRequests[sender] = SSiteRequest{craftId, std::uint8_t(station), m_uSteps};
  SSiteForward forward;
  forward.m_iRequester = sender;
  forward.m_iCraft = craftId;
  forward.m_Station = std::uint8_t(station);
  SMessageHolder holder{makeMessage(GMM_SITE_FORWARD, 0, 0, &forward, sizeof(forward))};
  // The low 10 bits of an object id are its peer's client id, so the craft id itself addresses the
  // owner: 0x1405 & 0x3FF = 5 sends the forward to client 5.
  sendMissionMessage(craftId & 0x3FF, holder.m_Message);
}

void CGameMission::receiveSiteResult(std::int32_t sender, std::int32_t result, const SSiteReply& reply)
{
  trace("Server has received result from craft client ID #%i for site creation for client ID #%i. nResult=%i",
        sender, reply.m_iRequester, result);
  auto request = m_SiteRequests.find(reply.m_iRequester);
  if (request == m_SiteRequests.end())
  {
    trace("ERROR: can not find client #%i in craft site request list while siteReserveResult", reply.m_iRequester);
    return;
  }
  // Only the craft's owner answers, and only the request that is pending.
  if (!senderActsFor(m_pWorld, sender, reply.m_iCraft) || request->second.m_iCraft != reply.m_iCraft ||
      request->second.m_Station != std::uint8_t(reply.m_iStation))
    return;
  if (!findPlayer(reply.m_iRequester))
  {
    trace("ERROR: can not find player (client #%i) while siteReserveResult", reply.m_iRequester);
    // There is no player left to notify, so the request is erased without the message that
    // refuseSite would send.
    m_SiteRequests.erase(request);
    return;
  }
  if (result != 0)
  {
    refuseSite(reply.m_iRequester, result);
    return;
  }
  // A grant leaves the request in the list. closeSiteRequest needs it there when the requester
  // reports its crew object, and updateCraftSites still times it out if that report stays away.
  SMessageHolder holder{makeMessage(GMM_CREATE_CRAFT_SITE, 0, 0, &reply, sizeof(reply))};
  sendMissionMessage(reply.m_iRequester, holder.m_Message);
  trace("Server sent GMM_CREATE_CRAFT_SITE message to client #%i", reply.m_iRequester);
}

// Tells the requester and frees its slot, so it may ask again. The result is the owner's own
// nonzero code, or from updateCraftSites 1 for a timeout and 2 for a craft that no longer exists.
// The id is taken by value, which keeps it valid while the map entry is erased.
void CGameMission::refuseSite(std::int32_t requester, std::int32_t result)
{
  SMessageHolder holder{makeMessage(GMM_SITE_REFUSED, result, 0, nullptr, 0)};
  sendMissionMessage(requester, holder.m_Message);
  m_SiteRequests.erase(requester);
}

void CGameMission::closeSiteRequest(std::int32_t sender)
{
  // Only a client with a request open reaches its craft site; others stay where they are.
  if (m_SiteRequests.erase(sender) == 0)
  {
    CGNetPacketDepot::sm_p->countForeign();
    return;
  }
  // The request is already erased here, so a client without a player record loses its slot and
  // changes nothing else.
  if (SPlayerRecord* player = findPlayer(sender))
  {
    player->m_iState = PLAYER_AT_CRAFT_SITE;
    player->m_bOutOfCraft = 0;
    sendPlayerState();
  }
}

// ---- craft owner --------------------------------------------------------------------------

void CGameMission::processSiteForward(const SSiteForward& forward)
{
  auto* craft = dynamic_cast<CControlled*>(findObject(forward.m_iCraft));
  trace("Client process site-request from #%i client. Success = %i", forward.m_iRequester, craft ? 1 : 0);
  // Only the peer that simulates the craft may reserve a seat; a replica must not. The seat's
  // answer comes back through receiveBodyReport. If nothing is reserved here, no refusal is sent
  // and the host's checks in updateCraftSites end the request.
  if (craft && !craft->isNetworkReplica())
    craft->takeSeat(forward.m_iRequester, forward.m_Station);
}

void CGameMission::sendSiteReply(std::int32_t result, const void* request, std::int32_t size)
{
  // Fields the payload does not reach keep their zero defaults, and a longer payload is cut at 20
  // bytes. With 8 bytes, for example, only m_iKind and m_iCountry are filled.
  SSiteReply reply;
  if (request && size > 0)
    std::memcpy(&reply.m_iKind, request, std::size_t(std::min(size, SITE_REQUEST_PART)));
  // Must follow the copy, which is what sets m_iCraft.
  reply.m_Hatch = siteHatchFlag(findObject(reply.m_iCraft));
  SMessageHolder holder{makeMessage(GMM_SITE_RESULT, result, 0, &reply, sizeof(reply))};
  sendMissionMessage(ownerIndex(), holder.m_Message);
}

// ---- requesting peer ----------------------------------------------------------------------

void CGameMission::queryCraftStations(std::int32_t craftId)
{
  // Replaces whatever grant was pending. A fresh record has the query kind, so updateCraftSites
  // will post the station list once the craft is ready; the step starts its timeout.
  m_SiteGrant = SSiteGrant{};
  m_SiteGrant.m_iCraft = craftId;
  m_SiteGrant.m_uStep = m_uSteps;
}

void CGameMission::finishSiteGrant()
{
  // A craft id of -1, the default, marks the grant as idle, and updateCraftSites then returns
  // early.
  m_SiteGrant = SSiteGrant{};
  m_SiteGrant.m_uStep = m_uSteps;
}

// Builds a header followed by one "|station,client" entry per seat that cannot be taken; free
// seats are left out. With seat 0 held by object 0x1405, seat 1 free and seat 2 unavailable
// without an occupant, the text is "stationId,clientId|0,5|2,-1".
std::string CGameMission::describeCraftStations(const CControlled& craft)
{
  std::int16_t free[STATION_TEXT_STATIONS];
  const int count = craft.getAvailableSeats(free, STATION_TEXT_STATIONS);
  std::string text = "stationId,clientId";
  char entry[32];
  for (const auto& [station, seat] : craft.getSeats())
  {
    // The occupant is the crew object's GID; its low 10 bits are its peer's client id.
    if (seat.m_iStamp != 0 && seat.m_iOccupant != -1)
      std::snprintf(entry, sizeof(entry), "|%i,%i", int(station), int(seat.m_iOccupant & 0x3FF));
    else if (std::find(free, free + count, station) == free + count)
      std::snprintf(entry, sizeof(entry), "|%i,-1", int(station));
    else
      continue;
    text += entry;
  }
  return text;
}

void CGameMission::updateCraftSites()
{
  // The host part ends requests whose player is gone, whose time is up or whose craft is gone. The
  // part after it works on this peer's own grant and runs on the host as well.
  if (isOwner())
    for (auto it = m_SiteRequests.begin(); it != m_SiteRequests.end();)
    {
      const std::int32_t requester = it->first;
      const SSiteRequest request = it->second;
      // Advance before anything is erased: the branches below remove the current entry, which
      // would invalidate an iterator still standing on it. The key and the request were copied for
      // the same reason.
      ++it;
      if (!findPlayer(requester))
        m_SiteRequests.erase(requester);
      else if (m_uSteps - request.m_uStep > SITE_WAIT_STEPS)
        refuseSite(requester, 1);
      else if (!dynamic_cast<CControlled*>(findObject(request.m_iCraft)))
        refuseSite(requester, 2);
    }
  if (m_SiteGrant.m_iCraft == -1)
    return;
  // Unsigned subtraction stays right when the step counter wraps: 2 - 0xFFFFFFFE = 4 steps.
  const std::uint32_t elapsed = m_uSteps - m_SiteGrant.m_uStep;
  CControlled* craft = nullptr;
  if (elapsed <= SITE_WAIT_STEPS)
  {
    // Looked up afresh in each step, since the craft may appear or vanish during the wait. Past
    // the time limit this block is skipped and craft stays null, which the code below reads as a
    // timeout.
    craft = dynamic_cast<CControlled*>(findObject(m_SiteGrant.m_iCraft));
    // A craft without a crew member is accepted after CREW_WAIT_STEPS, so an empty one does not
    // hold the grant until the timeout.
    const bool ready = craft && craft->isEnabled() && !isDead(*craft) && craft->isNetworkActive() &&
                       (craft->getCrewMember() || elapsed > CREW_WAIT_STEPS);
    if (!ready)
      return;
  }
  if (m_SiteGrant.m_iKind == SSiteGrant::KIND_CREATE)
  {
    if (!craft)
    {
      postStructMessage(MOUT_SITE_ERROR, nullptr, 0, 1);
      trace("Client can not find active craft (ID %i) for site creation (timeout)", m_SiteGrant.m_iCraft);
    }
    else if (auto* made = dynamic_cast<CPhysicsBody*>(createAtSite(m_SiteGrant.m_Reply)))
    {
      // The report names the craft's root body, not the station object just attached to it. The
      // size includes the closing zero.
      const CPhysicsBody* root = made->getRootBody();
      const std::string name = root->getConfigFileName();
      postStructMessage(MOUT_SITE_CREATED, name.c_str(), std::int32_t(name.size() + 1), craftPayloadIndex(*root));
    }
  }
  else if (craft)
  {
    const std::string text = describeCraftStations(*craft);
    postStructMessage(MOUT_STATIONS, text.c_str(), std::int32_t(text.size() + 1));
  }
  // Success, failure and timeout all end here, so a grant is acted on once. A query that timed out
  // posts nothing.
  finishSiteGrant();
}

CGameObject* CGameMission::createAtSite(const SSiteReply& reply)
{
  trace("Client has received info for craft site creation from #%i client craft. Craft ID %i; site %i",
        reply.m_iCraft & 0x3FF, reply.m_iCraft, reply.m_iStation);
  // The reply carries a type id, which the host object turns into a script path. A missing craft
  // or an unknown type both leave the path empty, so one test covers them and craft is non-null
  // below.
  auto* craft = dynamic_cast<CPhysicsBody*>(findObject(reply.m_iCraft));
  const std::string path = m_pHost && craft ? m_pHost->getTypePath(std::uint32_t(reply.m_iKind)) : std::string();
  if (path.empty())
    return nullptr;
  SObjectAttr attr;
  attr.m_CountryID = craft->getAttr().m_CountryID;
  attr.m_BelongsToID = -1;
  attr.m_Flags0 = attr.m_Flags1 = 0;
  attr.m_CustomData = craft->getAttr().m_CustomData;
  CGameObject* made = m_pHost->createObject(path.c_str(), 0, &attr);
  auto* body = dynamic_cast<CPhysicsBody*>(made);
  if (!body)
  {
    // An object that is no physics body cannot be attached, so it gets the raised state flag that
    // isDead reads as dead.
    if (made)
      made->setStateFlag(1);
    return nullptr;
  }
  // Only the low byte is the station: 0x0103 attaches at station 3.
  craft->attachChild(body, reply.m_iStation & 0xFF);
  if (auto* place = dynamic_cast<CControlled*>(body); place && place->getCrewMember())
  {
    // The player now sits there: the seat's crew is his, with the control focus.
    if (CBot* crew = seatedBot(*place))
      crew->setHumanControlled(true);
    place->getCrewMember()->takePlayerInput();
  }
  if (auto* turret = dynamic_cast<CTurret*>(body))
    turret->setHatchOpen(reply.m_Hatch == 0);
  takeLocalCountry(reply.m_iCountry);
  // Sent only after the object is attached. The host then closes the request and moves the player
  // to the craft-site state; without this message the request would run into its timeout.
  SMessageHolder holder{makeMessage(GMM_SITE_CREATED, 0, 0, nullptr, 0)};
  sendMissionMessage(ownerIndex(), holder.m_Message);
  return body;
}
} // namespace SimulationSystem
