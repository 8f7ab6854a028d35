// Seats of a controlled body: the seat map of its attached crew places, requests, upkeep,
// attach and detach of places, and the seat table in the info packet.
#include "objects/CommandMonitor.h"
#include "objects/Controlled.h"
#include "objects/ObjectWorld.h"
#include "objects/PacketFields.h"

#include <algorithm>

namespace SimulationSystem
{
// Walks the child links one by one. The -1 for a body that is not attached lets detachChild skip
// the seat work for a stranger.
std::int32_t CControlled::siteOf(const CPhysicsBody* child) const
{
  for (const auto& [body, link] : m_Children)
    if (body == child)
      return link.m_iAttachSiteID;
  return -1;
}

// The owner's places; on another machine the craft's places are all replicas, and its seat
// table read from the owner still offers them.
CControlled* CControlled::findPlaceAt(std::int32_t site, bool enabledOnly, const CPhysicsBody* except) const
{
  const bool replica = isNetworkReplica();
  // The first match in list order wins. Two places can share a site while a disabled one waits
  // behind the occupant that displaced it, so attachChild asks for enabled places only and excepts
  // the newcomer.
  for (CControlled* child : m_ControlledChildren)
    if (child != except && child->m_CrewPlace && (replica || !child->isNetworkReplica()) &&
        (!enabledOnly || child->isEnabled()) && siteOf(child) == site)
      return child;
  return nullptr;
}

// Starts from an empty table, so reservations and occupants recorded so far are dropped. Replica
// places get no entry, and two places on one site share a single entry.
void CControlled::rebuildPlaceTable()
{
  m_Seats.clear();
  for (const auto& [child, link] : m_Children)
    if (auto* place = dynamic_cast<CControlled*>(child); place && place->m_CrewPlace && !place->isNetworkReplica())
      m_Seats[std::int16_t(link.m_iAttachSiteID)] = SSeat{};
  requestNetUpdate();
}

// Fills seats with free ids in ascending order, at most capacity of them, and returns how many.
// The body's own crew member must be there with health above 0.01, or nothing is offered.
int CControlled::getAvailableSeats(std::int16_t* seats, int capacity) const
{
  if (areSeatsLocked() || !m_pCrew || m_pCrew->getHealth() <= 0.01f)
    return 0;
  int count = 0;
  for (const auto& [id, seat] : m_Seats)
  {
    if (count >= capacity)
      break;
    // A non-zero stamp means reserved or occupied.
    if (seat.m_iStamp != 0)
      continue;
    // Disabled places count too. The place's crew member needs health above 0.1, a stricter limit
    // than the body's own: 0.05 passes above but fails here.
    const CControlled* place = findPlaceAt(id, false, nullptr);
    if (place && place->m_pCrew && place->m_pCrew->getHealth() > 0.1f)
      seats[count++] = id;
  }
  return count;
}

// Replies to the requester whether or not the seat was granted; the result is true only when this
// call reserved it.
bool CControlled::takeSeat(std::int32_t requester, std::int16_t seat)
{
  SSeatReply reply;
  reply.m_Seat = std::uint8_t(seat);
  reply.m_iRequester = requester;
  reply.m_iBody = Id;
  std::int32_t code = SEAT_NOT_AVAILABLE;
  bool taken = false;
  std::int16_t available[MAX_SEATS];
  // On a replica the count is 0, so the search below runs over an empty range and the request is
  // refused: only the owner hands out seats.
  const int count = isNetworkReplica() ? 0 : getAvailableSeats(available, MAX_SEATS);
  if (std::find(available, available + count, seat) != available + count)
  {
    code = SEAT_NO_PLACE;
    if (CControlled* place = findPlaceAt(seat, false, nullptr))
    {
      // Stamped with the current step and occupant -1: reserved, but nobody attached yet.
      // attachChild fills in the occupant; until then upkeepSeats may let the reservation lapse.
      m_Seats[seat] = SSeat{m_UpdateCount, -1};
      reply.m_iPlaceHash = std::int32_t(place->getTypeId());
      reply.m_iCountry = m_Attr.m_CountryID;
      code = SEAT_RESERVED;
      taken = true;
      requestNetUpdate();
    }
  }
  if (m_pWorld)
    m_pWorld->queueMissionMessage(GMM_SEAT_REPLY, &reply, SEAT_REPLY_BYTES, code);
  return taken;
}

// Changes bit 0 alone and keeps the others: flags 6 become 7 when locked and 6 again when
// unlocked. Reservations already made keep their stamps.
void CControlled::setSeatsLocked(bool locked)
{
  m_SeatFlags = std::uint8_t(locked ? (m_SeatFlags | 1) : (m_SeatFlags & ~1));
  requestNetUpdate();
}

void CControlled::upkeepSeats()
{
  refreshSeatCrewStates();
  // Only a reservation nobody took up lapses, and only once its age exceeds the limit: at exactly
  // SEAT_RESERVATION_STEPS it still holds. An occupied seat has an id other than -1 and is passed
  // over.
  for (auto& [id, seat] : m_Seats)
    if (seat.m_iStamp != 0 && seat.m_iOccupant == -1 && m_UpdateCount - seat.m_iStamp > SEAT_RESERVATION_STEPS)
    {
      seat.m_iStamp = 0;
      requestNetUpdate();
    }
}

// Besides attaching, lets a place take over a reserved site: the enabled place already there is
// switched off and carried inside, and detachChild brings it back. Without a reservation no place
// is displaced.
bool CControlled::attachChild(CPhysicsBody* child, std::int32_t site)
{
  auto* place = dynamic_cast<CControlled*>(child);
  CControlled* previous = nullptr;
  if (!isNetworkReplica() && place && place->m_CrewPlace)
    if (auto it = m_Seats.find(std::int16_t(site)); it != m_Seats.end() && it->second.m_iStamp != 0)
      if ((previous = findPlaceAt(site, true, child)))
      {
        // The id ends the reservation's time limit in upkeepSeats and is what detachChild compares
        // before it frees the seat.
        it->second.m_iOccupant = child->getId();
        requestNetUpdate();
      }
  if (auto* bot = dynamic_cast<ICrewMember*>(child))
    m_pCrew = bot;
  // Listed before the attach: the root's crew collection it triggers walks the list.
  const bool listed = !place || std::find(m_ControlledChildren.begin(), m_ControlledChildren.end(), place) !=
                                 m_ControlledChildren.end();
  if (!listed)
    m_ControlledChildren.push_back(place);
  if (!CPhysicsBody::attachChild(child, site))
  {
    m_pCrew = nullptr;
    if (!listed)
      m_ControlledChildren.pop_back();
    return false;
  }
  if (!previous)
    return true;
  // Once attached: a place takes crew state only from the body it hangs on.
  sendSeatCrewState(std::int16_t(site), child);
  bool hadFocus = false;
  if (ICrewMember* crew = previous->m_pCrew)
  {
    CControlled* body = crew->getCrewBody();
    // Remembered before the flag is cleared, since it decides whether the focus has to be passed
    // on. Clearing it first also keeps the displaced member from counting as a holder below.
    hadFocus = (body->getLocalFlags() & ICrewMember::LOCAL_CONTROL_FOCUS) != 0;
    body->setLocalFlags(body->getLocalFlags() & ~ICrewMember::LOCAL_CONTROL_FOCUS);
  }
  previous->setEnabled(false);
  previous->setCarriedInside(true);
  if (hadFocus)
  {
    std::vector<ICrewMember*> crew;
    collectCrew(crew, true);
    const bool held = std::any_of(crew.begin(), crew.end(), [](ICrewMember* bot) {
      return (bot->getCrewBody()->getLocalFlags() & ICrewMember::LOCAL_CONTROL_FOCUS) != 0;
    });
    // The first crew member collected gets the focus, unless one of them already has it: with
    // three collected and the second holding it, nothing changes. An empty list leaves the focus
    // with nobody.
    if (!crew.empty() && !held)
    {
      CControlled* body = crew.front()->getCrewBody();
      body->setLocalFlags(body->getLocalFlags() | ICrewMember::LOCAL_CONTROL_FOCUS);
    }
  }
  return true;
}

void CControlled::detachChild(CPhysicsBody* child)
{
  auto* place = dynamic_cast<CControlled*>(child);
  // Read while the child is still linked, because siteOf depends on that link.
  const std::int32_t site = siteOf(child);
  if (!isNetworkReplica() && place && place->m_CrewPlace && site >= 0)
  {
    // The seat is freed only when its recorded occupant leaves; the departure of another place on
    // the site leaves a reservation alone.
    if (auto it = m_Seats.find(std::int16_t(site)); it != m_Seats.end() && it->second.m_iOccupant == child->getId())
      it->second = SSeat{};
    for (CControlled* other : m_ControlledChildren)
      if (other != child && other->m_CrewPlace && !other->isNetworkReplica() && !other->isEnabled() &&
          siteOf(other) == site)
      {
        // Undoes the takeover in attachChild for the first disabled place found on the site, then
        // sends it the seat's crew state.
        other->setEnabled(true);
        other->setCarriedInside(false);
        sendSeatCrewState(std::int16_t(site), other);
        break;
      }
    requestNetUpdate();
  }
  if (m_pCrew && m_pCrew->getCrewBody() == child)
    m_pCrew = nullptr;
  // For a child of another class place is null; attachChild lists no null, so nothing is removed.
  m_ControlledChildren.erase(std::remove(m_ControlledChildren.begin(), m_ControlledChildren.end(), place),
                             m_ControlledChildren.end());
  CPhysicsBody::detachChild(child);
}

// The order and widths must match readExtraState. An occupant follows only a non-zero stamp, so a
// free seat takes just id and stamp. Count and ids travel as single bytes, which limits both to
// 255.
void CControlled::writeExtraState(CNetPacket* packet)
{
  addField(packet, std::uint8_t(m_Seats.size()));
  for (const auto& [id, seat] : m_Seats)
  {
    addField(packet, std::uint8_t(id));
    addField(packet, seat.m_iStamp);
    if (seat.m_iStamp != 0)
      addField(packet, seat.m_iOccupant);
  }
  addField(packet, m_SeatFlags);
  addField(packet, m_fCanopyState);
  addField(packet, m_fWindowState);
  const CDecalSetHandle set = getDecalSet();
  addField(packet, std::uint8_t(set ? 1 : 0));
  if (set)
    writeDecalSet(*set, packet);
}

void CControlled::readExtraState(CNetPacket* packet)
{
  // The tail is applied only when it arrived whole.
  std::uint8_t count = 0, flags = 0, decals = 0;
  float canopy = 0.0f, window = 0.0f;
  std::map<std::int16_t, SSeat> seats;
  if (!takeField(packet, count))
    return;
  for (int i = 0; i < count; ++i)
  {
    std::uint8_t id = 0;
    SSeat seat;
    // Reading an occupant for a free seat would shift every later field, so the stamp decides, as
    // in the writer.
    if (!takeField(packet, id) || !takeField(packet, seat.m_iStamp) ||
        (seat.m_iStamp != 0 && !takeField(packet, seat.m_iOccupant)))
      return;
    seats[std::int16_t(id)] = seat;
  }
  if (!takeField(packet, flags) || !takeField(packet, canopy) || !takeField(packet, window) ||
      !takeField(packet, decals))
    return;
  decalSet received;
  initDecalSet(received);
  if (decals && !readDecalSet(received, packet))
    return;
  // The received table replaces the old one whole, so seats missing from the packet disappear.
  m_Seats = std::move(seats);
  m_SeatFlags = flags;
  m_fCanopyState = canopy;
  m_fWindowState = window;
  // A packet without decals leaves the present set as it is.
  if (decals)
    receiveDecalSet(received);
}
} // namespace SimulationSystem
