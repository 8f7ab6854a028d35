// Inbox records that the controller addresses to the mission object.
#include "simulation/SimulationThread.h"

#include "interfaces/net/NetIndex.h"
#include "mission/DFMission.h"
#include "mission/GameMission.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <array>
#include <cstring>
#include <string>

namespace SimulationSystem
{
namespace
{
enum
{
  SIM_END_MISSION = 3,
  SIM_KICK_VOTE_TOGGLE = 8,
  SIM_BAN_VOTE_TOGGLE = 9,
  SIM_PLAYER_STREAK = 10,
  STREAK_TEXT_LIMIT = 64,
  SIM_REQUEST_COALITION = 15,
  SIM_LOBBY_SLOT = 16,
  SIM_SELECTION_FIRST = 20,
  SIM_SELECTION_LAST = 24,
  SIM_SIGHT_SETTINGS = 35,
  SIM_VALUE_TO_HOST = 36,
  SIM_RELAY_TO_HOST = 53,
  SIM_FLOAT_TO_HOST = 54,
  SIM_SPAWN_REQUEST = 17,
  SIM_SPAWN_STATUS = 18,
  SIM_DEFAULT_SPAWN = 19,
  SIM_AIRFIELD_INFO = 22,
  SIM_LEAVE_CRAFT = 30,
  SIM_CRAFT_SEAT = 31,
  SIM_CRAFT_STATIONS = 32,
  SIM_CREW_REMOVAL = 33,
  SIM_CRAFT_OPTION = 34,
  SIM_SERVER_INPUT = 40,
  SIM_STATISTICS_NOW = 41,
  SERVER_INPUT_LIMIT = 128,
  // Inbox 53: int32 length n, int32 slot, int32 the request's parameter, 4 reserved bytes, n bytes.
  RELAY_HEADER_SIZE = 16,
  GMM_VALUE = 49,
  GMM_FLOAT = 56,
  GMM_SEAT_REQUEST = 41,
  SOUT_SELECTION_FIRST = 37,
  SOUT_SPAWN_STATUS = 36,
  // Play states of a player record that sit in a craft.
  PLAYER_IN_CRAFT = 3,
  PLAYER_AT_CRAFT_SITE = 4,
};
} // namespace

bool CSimulationThread::handleMissionMessage(const SThreadBufferMessage& message)
{
  switch (message.m_iType)
  {
  case SIM_KICK_VOTE_TOGGLE:
  case SIM_BAN_VOTE_TOGGLE:
    if (m_Mission)
    {
      // The limit is one less than the record's id field, which leaves room there for the closing
      // NUL.
      const std::string userId = message.text(0, sizeof(SPlayerRecord::m_sUserId) - 1);
      if (message.m_iType == SIM_KICK_VOTE_TOGGLE)
        m_Mission->toggleKickVote(userId.c_str());
      else
        m_Mission->toggleBanVote(userId.c_str());
    }
    return true;
  case SIM_PLAYER_STREAK:
  {
    // The personage id, its NUL, then the 4-byte streak; the id ends within the first 64 bytes.
    const std::string id = message.text(0, STREAK_TEXT_LIMIT);
    float streak = 0.0f;
    // The streak follows the NUL directly: an id of 36 characters puts it at byte 37. An id of the
    // full 64 characters has no NUL within the limit, so the position of the streak is unknown and
    // the record is dropped.
    if (m_Mission && id.size() < STREAK_TEXT_LIMIT && message.read(id.size() + 1, streak))
      m_Mission->setPlayerRating(id.c_str(), streak);
    return true;
  }
  case SIM_REQUEST_COALITION:
  {
    std::int32_t coalition = 0;
    if (m_Mission && message.read(0, coalition) && getCommand() == SCMD_RUNNING &&
        m_Mission->getState() == GMS_STARTED)
      m_Mission->requestCoalition(coalition);
    return true;
  }
  case SIM_END_MISSION:
    if (getCommand() == SCMD_RUNNING && isMissionInPlay())
      m_Mission->finishMission();
    return true;
  case SIM_LOBBY_SLOT:
    // Four bytes are required although only the first is used, because the slot byte comes with
    // its three reserved ones.
    if (m_Mission && m_Mission->getState() == GMS_LOBBY && message.size() >= sizeof(std::int32_t))
    {
      // The slot byte, three reserved bytes, this peer's net index.
      std::uint8_t payload[8] = {message.m_pBegin[0]};
      // Only the low 10 bits of the net index are sent: 0x1405 becomes 5.
      const std::int32_t own = std::int32_t(CGNetIndex::sm_p->get() & 0x3FF);
      std::memcpy(payload + 4, &own, sizeof(own));
      SStructMessage out;
      out.m_iType = GMM_RESERVE_SLOT;
      // The message holds just a pointer to this local array, so it must not be used after the
      // block ends.
      out.m_pData = payload;
      out.m_iSize = sizeof(payload);
      m_Mission->sendMissionMessage(m_Mission->ownerIndex(), out);
    }
    return true;
  case SIM_SELECTION_FIRST:
  case SIM_SELECTION_FIRST + 1:
  case SIM_SELECTION_FIRST + 2:
  case SIM_SELECTION_FIRST + 3:
  case SIM_SELECTION_LAST:
    postSelectionList(message);
    return true;
  case SIM_SIGHT_SETTINGS:
    message.read(0, m_SightSettings);
    return true;
  case SIM_VALUE_TO_HOST:
  case SIM_RELAY_TO_HOST:
  case SIM_FLOAT_TO_HOST:
    sendToMissionHost(message);
    return true;
  default:
    // Types without a case above get a second chance there, and that method's answer becomes the
    // result.
    return handleMissionRequest(message);
  }
}

// Second half of handleMissionMessage, with the requests about spawning, craft and crew. As there,
// true means that the type is known, even if the request was dropped.
bool CSimulationThread::handleMissionRequest(const SThreadBufferMessage& message)
{
  std::array<std::int32_t, 4> request{};
  std::int32_t value = 0;
  std::int16_t seat = 0;
  std::uint8_t option = 0;
  // True only with a mission present, so the cases that test started may use m_Mission without a
  // null test of their own.
  const bool started = m_Mission && getCommand() == SCMD_RUNNING && m_Mission->getState() == GMS_STARTED;
  switch (message.m_iType)
  {
  // A spawn asked while the mission is not in play (it ends, or the next one loads) is refused at
  // once: the status (18) tells the player, who is never left waiting.
  case SIM_SPAWN_REQUEST:
    // The cast gives null both without a mission and for a mission of another kind, and then
    // nothing happens. With a dogfight, a record too short for its four integers is refused just
    // like a request made at the wrong time.
    if (auto* dogfight = dynamic_cast<CDFMission*>(m_Mission); dogfight && started && message.read(0, request))
      dogfight->requestSpawn(request[0], request[1], request[2], request[3]);
    else if (dogfight)
      dogfight->refuseSpawnRequest();
    return true;
  case SIM_SPAWN_STATUS:
  {
    std::int32_t serial = 0;
    double last = 0.0;
    const auto* dogfight = dynamic_cast<CDFMission*>(m_Mission);
    // Without a dogfight the answer is still posted, with status -1, serial 0 and time 0.0, so the
    // controller's question does not stay open.
    const std::int32_t status = dogfight ? dogfight->getSpawnRequestStatus(serial, last) : -1;
    PostOutMessage(SOUT_SPAWN_STATUS, &last, sizeof(last), status, serial);
    return true;
  }
  case SIM_DEFAULT_SPAWN:
    if (auto* dogfight = dynamic_cast<CDFMission*>(m_Mission); dogfight && started)
      dogfight->requestDefaultSpawn();
    else if (dogfight)
      dogfight->refuseSpawnRequest();
    return true;
  case SIM_LEAVE_CRAFT:
    if (m_Mission)
    {
      // The craft status goes out while the local bots still exist. Pausing is withdrawn below
      // even when there is no mission.
      m_Mission->sendLocalCraftStatus();
      m_Mission->removeLocalBots();
    }
    setPauseAllowed(false);
    return true;
  case SIM_CRAFT_SEAT:
    // The record is a 4-byte craft id, then a 2-byte seat; both must be there.
    if (message.read(0, value) && message.read(sizeof(value), seat))
      requestCraftSeat(value, seat);
    return true;
  case SIM_CRAFT_STATIONS:
    if (m_Mission && message.read(0, value))
      m_Mission->queryCraftStations(value);
    return true;
  case SIM_CREW_REMOVAL:
    if (m_Mission && message.read(0, value))
      m_Mission->requestCrewRemoval(value);
    return true;
  case SIM_CRAFT_OPTION:
    if (m_Mission && message.read(0, option))
      m_Mission->setLocalCraftOption(option);
    return true;
  case SIM_SERVER_INPUT:
    if (started)
      m_Mission->relayServerInput(message.text(0, SERVER_INPUT_LIMIT).c_str());
    return true;
  case SIM_STATISTICS_NOW:
    if (started)
      m_Mission->requestLogPart(true, false);
    return true;
  default:
    return false;
  }
}

// Answers the five list requests 20 to 24. The dogfight mission posts the contents itself; for any
// other mission an empty reply is posted here.
void CSimulationThread::postSelectionList(const SThreadBufferMessage& message)
{
  auto* dogfight = dynamic_cast<CDFMission*>(m_Mission);
  std::int32_t airfield = 0;
  if (!dogfight)
  {
    // Without a dogfight mission the controller gets the lists empty.
    PostOutMessage(SOUT_SELECTION_FIRST + (message.m_iType - SIM_SELECTION_FIRST), nullptr, 0);
    return;
  }
  switch (message.m_iType)
  {
  case SIM_SELECTION_FIRST:
    dogfight->postAirfieldList(0);
    break;
  case SIM_SELECTION_FIRST + 1:
    dogfight->postAirfieldList(3);
    break;
  case SIM_AIRFIELD_INFO:
    // Without an id nothing is found.
    dogfight->postAirfieldInfo(message.read(0, airfield) ? airfield : -1);
    break;
  case SIM_SELECTION_FIRST + 3:
    dogfight->postInfluenceAreas();
    break;
  // Only 24 arrives here, since the caller passes no type outside 20 to 24.
  default:
    dogfight->postFlags();
    break;
  }
}

// Asks the mission's owner for a seat; nothing changes locally. A craft id of -1 means the nearest
// suitable plane to the current view position, and the seat the caller gave is then replaced by
// the one that plane offers.
void CSimulationThread::requestCraftSeat(std::int32_t craftId, std::int16_t seat)
{
  if (!m_Mission || m_Mission->getState() != GMS_STARTED)
    return;
  const SPlayerRecord* local = m_Mission->findPlayer(m_Mission->getLocalNetIndex());
  // A player who is unknown, already in a craft or at a craft site may not ask for a seat.
  if (!local || local->m_iState == PLAYER_IN_CRAFT || local->m_iState == PLAYER_AT_CRAFT_SITE)
    return;
  if (craftId == -1)
  {
    double best = 0.0;
    const Vec3d view{m_View.m_Position[0], m_View.m_Position[1], m_View.m_Position[2]};
    for (CPhysicsBody* body : getBodies())
    {
      std::int16_t free = 0;
      if (!body || body->getGameObjectType() != GOT_PLANE || !body->isEnabled() || body->isCarriedInside() ||
          !offersFreeSeat(body, free))
        continue;
      const double distance = Math::length(body->getWorldPosition() - view);
      // While craftId is -1 no plane has been chosen, so the first candidate is taken at any
      // distance; best starts at 0.0 and would otherwise reject them all. With distances 900, 400
      // and 700, the first is taken, the second replaces it and the third is skipped. At equal
      // distance the earlier plane stays.
      if (craftId != -1 && distance >= best)
        continue;
      best = distance;
      craftId = body->getId();
      seat = free;
    }
    // No plane offers a seat: there is nothing to ask for.
    if (craftId == -1)
      return;
  }
  SStructMessage out;
  out.m_iType = GMM_SEAT_REQUEST;
  out.m_iParam1 = craftId;
  out.m_iParam2 = seat;
  m_Mission->sendMissionMessage(m_Mission->ownerIndex(), out);
}

// Turns inbox records 36, 53 and 54 into mission messages for the mission's owner. A record that
// fails a length test is dropped without sending anything.
void CSimulationThread::sendToMissionHost(const SThreadBufferMessage& message)
{
  // The float parameters travel as their bits.
  std::int32_t value = 0;
  std::int32_t floatBits = 0;
  if (!m_Mission)
    return;
  SStructMessage out;
  if (message.m_iType == SIM_FLOAT_TO_HOST)
  {
    if (!message.read(0, floatBits))
      return;
    // The float's record does not name its sender, so this peer's net index, cut to 10 bits, goes
    // along as the first parameter.
    out.m_iType = GMM_FLOAT;
    out.m_iParam1 = std::int32_t(CGNetIndex::sm_p->get() & 0x3FF);
    out.m_iParam2 = floatBits;
  }
  else
  {
    // Both 36 and 53 begin with two 4-byte fields. For 53 the first is the data length n and the
    // second the slot.
    if (!message.read(0, value) || !message.read(sizeof(value), floatBits))
      return;
    out.m_iType = message.m_iType == SIM_VALUE_TO_HOST ? std::int32_t(GMM_VALUE) : std::int32_t(GMM_RELAY);
    out.m_iParam1 = value;
    out.m_iParam2 = floatBits;
    // The relay carries the whole payload; the record stays the inbox's for this call.
    if (message.m_iType == SIM_RELAY_TO_HOST)
    {
      // The data its length announces must lie within the payload.
      if (message.size() < RELAY_HEADER_SIZE || value < 0 || std::size_t(value) > message.size() - RELAY_HEADER_SIZE)
        return;
      // The pointer still refers to the inbox record, header included.
      out.m_pData = const_cast<std::uint8_t*>(message.m_pBegin);
      out.m_iSize = std::int32_t(message.size());
    }
  }
  m_Mission->sendMissionMessage(m_Mission->ownerIndex(), out);
}
} // namespace SimulationSystem
