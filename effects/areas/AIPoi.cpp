/*
 * Holds the settings of a point of interest, taken from its mission object on placement and
 * carried to other machines through the placement packet. The country can also change later by
 * mission command. Writer and reader must keep the same field order and sizes, after the static
 * block's own data.
 */
#include "effects/areas/AIPoi.h"

#include "interfaces/mission/MCU.h"
#include "interfaces/net/NetPacket.h"
#include "objects/CommandMonitor.h"
#include "objects/ObjectAttr.h"

namespace SimulationSystem
{
CAIPoi::CAIPoi(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CStaticBlock(gid, typeId, world) {}

void CAIPoi::takeMissionObject(const MissionManagerSpace::MCU_TR_AI_Poi& source)
{
  m_bAttractVehicles = source.getAttractVehicles();
  m_bAttractPlanes = source.getAttractPlanes();
  m_bAttackGround = source.getAttackGround();
  m_bAttackAir = source.getAttackAir();
  m_bAttackGroundTargets = source.getAttackGroundTargets();
  m_uPriority = std::uint32_t(source.getPriority());
  m_dRadius = source.getRadius();
  m_iPoiType = source.getPoiType();
  getAttr().m_CountryID = std::int16_t(source.getCountry());
}

bool CAIPoi::setPosition(double x, double y, double z)
{
  placeAt(x, y, z);
  return true;
}

void CAIPoi::setCountry(std::int16_t country)
{
  getAttr().m_CountryID = country;
  // Marks the object as changed along with the new country; the placement packet is where that
  // country is written.
  markDamageStateChanged();
}

void CAIPoi::onMissionCommand(std::int32_t code, const SMissionCommand* record)
{
  if (record && record->m_iCommand == COMMAND_COUNTRY)
    setCountry(std::int16_t(record->m_iParam));
  // The base class gets the command in every case, including a country change already handled
  // above.
  CStaticBlock::onMissionCommand(code, record);
}

void CAIPoi::writePlacement(CNetPacket* packet)
{
  CStaticBlock::writePlacement(packet);
  const std::uint8_t enabled = isEnabled() ? 1 : 0;
  const std::int16_t country = getAttr().m_CountryID;
  const std::uint8_t vehicles = m_bAttractVehicles ? 1 : 0;
  const std::uint8_t planes = m_bAttractPlanes ? 1 : 0;
  // Hundredths of a metre, truncated toward zero.
  const std::int32_t radius = std::int32_t(m_dRadius * 100.0);
  // Seventeen bytes follow the base data. The three attack flags are not among them, so
  // readPlacement leaves the receiver's values as they were.
  packet->add(1, &enabled);
  packet->add(2, &country);
  packet->add(1, &vehicles);
  packet->add(1, &planes);
  packet->add(4, &m_uPriority);
  packet->add(4, &radius);
  packet->add(4, &m_iPoiType);
}

void CAIPoi::readPlacement(CNetPacket* packet)
{
  CStaticBlock::readPlacement(packet);
  std::uint8_t enabled = 0, vehicles = 0, planes = 0;
  std::int16_t country = 0;
  std::uint32_t priority = 0;
  std::int32_t radius = 0, type = 0;
  // Everything is read into locals first, so a packet that ends early changes none of the fields
  // below, though the base part has already been read.
  if (!packet || !packet->take(1, &enabled) || !packet->take(2, &country) || !packet->take(1, &vehicles) ||
      !packet->take(1, &planes) || !packet->take(4, &priority) || !packet->take(4, &radius) || !packet->take(4, &type))
    return;
  setEnabled(enabled != 0);
  getAttr().m_CountryID = country;
  m_bAttractVehicles = vehicles != 0;
  m_bAttractPlanes = planes != 0;
  m_uPriority = priority;
  // Back from hundredths: 12.345 m is sent as 1234 and arrives as 12.34 m.
  m_dRadius = double(radius) * 0.01;
  m_iPoiType = type;
}
} // namespace SimulationSystem
