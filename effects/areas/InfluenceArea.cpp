/*
 * Keeps a mission area's boundary and its per-coalition count of live aircraft, and reports
 * changes to the mission log. The mission object supplies the boundary, the first simulation step
 * lifts it to world height, and later steps recount at intervals. Each report is a full snapshot
 * packed by packAreaRecord and queued on the world. Replicas get country, counts and boundary from
 * the placement packet instead.
 */
#include "effects/areas/InfluenceArea.h"

#include "crew/bot/CrewWorld.h"
#include "interfaces/mission/MCU.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetTypes.h"
#include "objects/CommandMonitor.h"
#include "objects/GameObjectTypes.h"
#include "objects/InfoFlags.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "recording/MissionEvent.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Gives coalition 0 when the world, the manager or the mission is absent.
std::int32_t coalitionOf(IObjectWorld* world, std::int32_t country)
{
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  const MissionManagerSpace::Mission* mission = manager ? manager->getMission() : nullptr;
  return mission ? mission->getMissionCountryCoalition(country) : 0;
}
} // namespace

CInfluenceArea::CInfluenceArea(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBlock(gid, typeId, world)
{
}

void CInfluenceArea::takeMissionObject(const MissionManagerSpace::MCU_TR_InfluenceArea& source)
{
  // Only x and z are kept here; the height comes from the placement once the world boundary is
  // built.
  m_MissionBoundary.clear();
  for (const auto& point : source.getBoundary())
    m_MissionBoundary.push_back({point.x, point.z});
  getAttr().m_CountryID = std::int16_t(source.getCountry());
}

void CInfluenceArea::setEnabled(bool enabled)
{
  // The event carries the flag after the change, as the count and country events do.
  CStaticBlock::setEnabled(enabled);
  if (!isNetworkReplica())
    sendAreaEvent(EVENT_STATE);
}

void CInfluenceArea::simulate(float step)
{
  CStaticBlock::simulate(step);
  // Waits for the first step because the height is read from the placement matrix, which may be
  // set after the mission object is taken.
  if (!m_bBoundaryBuilt)
    buildWorldBoundary();
  m_dElapsed += step;
  // The comparison is strict: with 0.5 s steps the first count comes at 5.5 s, not 5.0, and the
  // next at 11.0. The time is noted even if the recount returned early, so a failed one is tried
  // again only after another full period.
  if (m_dElapsed - m_dLastCount > RECOUNT_PERIOD)
  {
    recountAircraft();
    m_dLastCount = m_dElapsed;
  }
}

void CInfluenceArea::buildWorldBoundary()
{
  const double y = getPlacement().m_Matrix[13];
  for (const auto& point : m_MissionBoundary)
    m_WorldBoundary.push_back({point[0], y, point[1]});
  // Points are appended, so a second build would double the boundary; this flag prevents it.
  m_bBoundaryBuilt = true;
  markDamageStateChanged();
  sendAreaEvent(EVENT_BOUNDARY);
}

void CInfluenceArea::recountAircraft()
{
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  // The inside test belongs to the mission object, not to m_WorldBoundary, so without that object
  // the old counts stay.
  const auto* area = manager ? dynamic_cast<const MissionManagerSpace::MCU_TR_InfluenceArea*>(
                                 manager->getObjectByID(getMissionObjectId()))
                             : nullptr;
  auto* bodies = dynamic_cast<ICrewWorld*>(m_pWorld);
  if (!area || !bodies)
    return;
  const MissionManagerSpace::Mission* mission = manager->getMission();
  std::uint8_t counts[SInfluenceAreaRecord::COALITIONS] = {};
  for (CPhysicsBody* body : bodies->getBodies())
  {
    // Only planes with the alive flag count; a wreck inside the area drops out at the next
    // recount.
    if (!body || body->getObjectType() != GOT_PLANE || !(body->getInfoFlags() & BIF_ALIVE))
      continue;
    const Vec3d position = body->getWorldPosition();
    const double point[3] = {position.x, position.y, position.z};
    if (!area->isPointInsideBoundary(point))
      continue;
    const int coalition = mission ? mission->getMissionCountryCoalition(body->getAttr().m_CountryID) : 0;
    // A coalition outside 0 to 4 has no slot in the array and is left out. Without a mission every
    // plane counts under coalition 0.
    if (coalition >= 0 && coalition < SInfluenceAreaRecord::COALITIONS)
      ++counts[coalition];
  }
  // Unchanged counts send nothing, which keeps the log to one event per real change.
  if (std::memcmp(counts, m_Counts, sizeof(counts)) == 0)
    return;
  // Stored before the event goes out, since sendAreaEvent reads the counts from the members.
  std::memcpy(m_Counts, counts, sizeof(counts));
  markDamageStateChanged();
  sendAreaEvent(EVENT_STATE);
}

void CInfluenceArea::setCountry(std::int16_t country)
{
  getAttr().m_CountryID = country;
  markDamageStateChanged();
  sendAreaEvent(EVENT_STATE);
}

void CInfluenceArea::onMissionCommand(std::int32_t code, const SMissionCommand* record)
{
  if (record && record->m_iCommand == COMMAND_COUNTRY)
    setCountry(std::int16_t(record->m_iParam));
  CStaticBlock::onMissionCommand(code, record);
}

void CInfluenceArea::fillAreaRecord(SInfluenceAreaRecord& record) const
{
  record.m_iId = getId();
  record.m_iCountry = getAttr().m_CountryID;
  record.m_iCoalition = std::int16_t(coalitionOf(m_pWorld, record.m_iCountry));
  record.m_bEnabled = isEnabled() ? 1 : 0;
  std::memcpy(record.m_Counts, m_Counts, sizeof(m_Counts));
  record.m_Points = m_WorldBoundary;
}

void CInfluenceArea::sendAreaEvent(std::int32_t type)
{
  SInfluenceAreaRecord record;
  fillAreaRecord(record);
  const std::vector<std::uint8_t> bytes = packAreaRecord(record);
  // The record takes 20 + 8n bytes, so 253 points (2044 bytes) are still logged and 254 (2052
  // bytes) are dropped without a message. The limit also keeps the copy below inside the event.
  if (bytes.size() >= LOGGED_RECORD_LIMIT || !m_pWorld)
    return;
  SMissionEvent event;
  event.m_iAType = type;
  std::memcpy(reinterpret_cast<std::uint8_t*>(&event) + EVENT_RECORD_OFFSET, bytes.data(), bytes.size());
  m_pWorld->queueMissionMessage(MISSION_MESSAGE_EVENT, &event, std::int32_t(sizeof(event)));
}

void CInfluenceArea::writePlacement(CNetPacket* packet)
{
  CStaticBlock::writePlacement(packet);
  const std::int16_t country = getAttr().m_CountryID;
  packet->add(2, &country);
  packet->add(int(sizeof(m_Counts)), m_Counts);
  // A boundary longer than the packet holds goes out as far as it fits.
  const int room = (int(NET_MAX_PACKET) - packet->size() - 4) / NET_POINT_SIZE;
  // The 4 bytes taken off the room are for the count itself: with 100 bytes left, (100 - 4) / 24 =
  // 4 points go out. The max keeps a full packet from giving a negative count.
  const std::int32_t n = std::min(std::int32_t(m_WorldBoundary.size()), std::max(room, 0));
  packet->add(4, &n);
  for (std::int32_t i = 0; i < n; ++i)
    packet->add(NET_POINT_SIZE, m_WorldBoundary[std::size_t(i)].data());
}

void CInfluenceArea::readPlacement(CNetPacket* packet)
{
  CStaticBlock::readPlacement(packet);
  std::int16_t country = 0;
  std::uint8_t counts[SInfluenceAreaRecord::COALITIONS] = {};
  std::int32_t n = 0;
  if (!packet || !packet->take(2, &country) || !packet->take(int(sizeof(counts)), counts) || !packet->take(4, &n))
    return;
  getAttr().m_CountryID = country;
  std::memcpy(m_Counts, counts, sizeof(counts));
  m_WorldBoundary.clear();
  // Stops simulate from appending the mission points to a boundary that came over the network.
  m_bBoundaryBuilt = true;
  // A count the remaining bytes cannot hold leaves the boundary empty, while the country and the
  // aircraft counts have already been taken.
  if (n < 0 || n > packet->remaining() / NET_POINT_SIZE)
    return;
  m_WorldBoundary.resize(std::size_t(n));
  for (auto& point : m_WorldBoundary)
    packet->take(NET_POINT_SIZE, point.data());
}
} // namespace SimulationSystem
