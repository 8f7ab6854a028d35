// The map icons of the mission: the host's list of craft, airfields, flags and spotted targets on
// channel 14, and the run-length-coded record packets that channels 13 and 14 share.
#include "mission/GameMission.h"

#include "interfaces/math/3DMath.h"
#include "interfaces/net/NetPacket.h"
#include "mission/Airfield.h"
#include "mission/Flag.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "objects/Controlled.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "objects/VehicleTypes.h"
#include "recording/Encoder.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
using namespace MissionRecords;

namespace
{
// Gathers one fixed-size record for each body that deserves an icon and one for each registered
// spotter pair, then posts the list locally and sends it to the peers. On a replica, readMapIcons
// unpacks the same records, replaces m_MapIcons with them and posts the same message, so both ends
// share one path from there on. sendCodedRecords and takeCodedRecords are two halves of one format
// and must change together: a count, a coded size, then the run-length-coded bytes.
constexpr std::int32_t MOUT_MAP_ICONS = 4;
constexpr std::int32_t GROUP_COMMAND = 10000;
constexpr std::int32_t BALLOON_TYPE = 2;
// A peer never takes more icons than this.
constexpr std::uint32_t MAX_MAP_ICONS = 1 << 16;
// Bytes one coded byte can stand for at most: a run of 257 equal bytes costs more than 8 bits.
constexpr std::uint64_t MAX_BYTES_PER_CODED_BYTE = 257;

// Turrets count only while the player flag is set on them; the other types listed qualify by type
// alone.
bool hasMapIcon(const CPhysicsBody& body)
{
  const std::int32_t type = body.getObjectType();
  return type == GOT_PLANE || isVehicleObjectType(type) || type == BALLOON_TYPE || type == GOT_AIRFIELD ||
         type == GOT_FLAG || (type == GOT_VEHICLE_TURRET && (body.getInfoFlags() & BIF_PLAYER));
}

// The fields every icon has: ids, type, place, name and flags of the body.
SMapIcon baseIcon(const CPhysicsBody& body)
{
  SMapIcon icon;
  // Records travel as raw bytes, so padding and the fields that only some types fill must be zero
  // rather than stack leftovers.
  std::memset(&icon, 0, sizeof(icon));
  icon.m_iObjectId = body.getId();
  const CPhysicsBody* parent = body.getParentBody();
  icon.m_iParentId = parent ? parent->getId() : -1;
  icon.m_uTypeId = body.getHashCode();
  const Vec3d position = body.getWorldPosition();
  for (int i = 0; i < 3; ++i)
    icon.m_Position[i] = float(position[i]);
  const auto& matrix = body.getWorldMatrix();
  icon.m_fHeading = _3DMath::Get2DAngle(float(matrix.m[1][2]), float(matrix.m[1][0]));
  // Copies at most 19 characters; the twentieth byte keeps its zero from the memset, so a longer
  // name is cut but still terminated.
  std::strncpy(icon.m_sName, body.getMissionObjectName().c_str(), SMapIcon::NAME_SIZE - 1);
  icon.m_uObjectType = std::uint8_t(body.getObjectType());
  icon.m_uDetailType = std::uint8_t(body.getDetailType());
  icon.m_iCountry = body.getAttr().m_CountryID;
  icon.m_iInfoFlags = body.getInfoFlags();
  icon.m_uLocalFlags = std::uint8_t(body.getLocalFlags());
  return icon;
}
} // namespace

// Keeps ids instead of pointers. buildMapIcons looks both up afresh on each pass and skips the
// pair when either object cannot be found.
void CGameMission::registerSpotter(std::int32_t spotterId, std::int32_t targetId)
{
  m_Spotters.emplace(spotterId, targetId);
}

// Several fields change meaning with the object type, so a reader must check m_uObjectType before
// using the value, call sign or extra field.
void CGameMission::addMapIcon(CPhysicsBody& body)
{
  SMapIcon icon = baseIcon(body);
  std::int32_t group = 0;
  // Only a positive group is stored; otherwise the icon keeps group 0.
  if (body.getCommandValue(GROUP_COMMAND, &group) && group > 0)
    icon.m_iGroupId = group;
  if (const auto* controlled = dynamic_cast<const CControlled*>(&body))
  {
    // The cap comes before the narrowing to a byte: 20 seats are sent as 16, and a very large
    // count cannot wrap round.
    icon.m_uStations = std::uint8_t(std::min<std::size_t>(controlled->getSeats().size(), SMapIcon::MAX_STATIONS));
    if (controlled->areSeatsLocked())
      icon.m_uFlags |= SMapIcon::FLAG_SEAT;
    if (body.getInfoFlags() & BIF_PLAYER)
      icon.m_uFlags |= SMapIcon::FLAG_PLAYER;
  }
  const auto* source = dynamic_cast<const IMapIconSource*>(&body);
  switch (body.getObjectType())
  {
  case GOT_PLANE:
    if (source)
    {
      icon.m_uCallSign = source->getIconCallSign();
      icon.m_uExtra = source->getIconExtraByte();
    }
    break;
  case BALLOON_TYPE:
    icon.m_fValue = source ? source->getIconValue() : 0.0f;
    break;
  case GOT_AIRFIELD:
    // Sign in the high byte, number in the low one: call sign 3 with number 7 gives 775.
    if (const auto* airfield = dynamic_cast<const CAirfield*>(&body))
      icon.m_uCallSign = std::uint16_t(airfield->getCallSign() * 256 + airfield->getCallNumber());
    break;
  case GOT_FLAG:
    if (const auto* flag = dynamic_cast<const CFlag*>(&body))
      icon.m_fValue = flag->getSnapshot().m_fRadius;
    break;
  case GOT_PHYS_PLATFORM:
    icon.m_uCallSign = source ? source->getIconCallSign() : 0;
    break;
  default:
    if (isVehicleObjectType(body.getObjectType()) && source)
      icon.m_uExtra = source->getIconExtraByte();
    break;
  }
  m_MapIcons.push_back(icon);
}

// The spotter must implement ISpotterIcon, since the cast result is used directly; buildMapIcons
// tests that before calling. The station and call-sign fields carry the spotter's own values here.
void CGameMission::addSpotterIcon(CPhysicsBody& spotter, const CPhysicsBody& target)
{
  const auto* values = dynamic_cast<const ISpotterIcon*>(&spotter);
  SMapIcon icon = baseIcon(spotter);
  icon.m_uStations = values->getSpotterValueByte();
  icon.m_uCallSign = values->getSpotterValueWord();
  icon.m_iTargetId = target.getId();
  float spotted = 0.0f;
  // Without a positive command value from the target, m_fValue stays 0.
  if (target.getCommand(CMD_SPOTTER, &spotted) && spotted > 0.0f)
    icon.m_fValue = spotted;
  if (values->isSpotting())
    icon.m_uFlags |= SMapIcon::FLAG_SPOTTING;
  m_MapIcons.push_back(icon);
}

void CGameMission::buildMapIcons()
{
  // Cleared before the early return, so a mission lacking its host or world is left with no icons
  // instead of old ones.
  m_MapIcons.clear();
  if (!m_pHost || !m_pWorld)
    return;
  for (CPhysicsBody* body : m_pHost->getBodies())
    if (body && body->isEnabled() && hasMapIcon(*body))
      addMapIcon(*body);
  // A spotter that also passes hasMapIcon gets a second record here, told apart by its target id.
  for (const auto& [spotterId, targetId] : m_Spotters)
  {
    auto* spotter = dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(spotterId));
    const auto* target = dynamic_cast<const CPhysicsBody*>(m_pWorld->getObject(targetId));
    if (spotter && target && dynamic_cast<const ISpotterIcon*>(spotter))
      addSpotterIcon(*spotter, *target);
  }
  // An empty list is posted and sent too; that is how the peers learn to drop the icons they still
  // hold.
  const std::uint32_t count = std::uint32_t(m_MapIcons.size());
  postStructMessage(MOUT_MAP_ICONS, m_MapIcons.data(), std::int32_t(count * sizeof(SMapIcon)), std::int32_t(count));
  sendCodedRecords(CH_MAP_ICONS, m_MapIcons.data(), count, sizeof(SMapIcon));
}

bool CGameMission::readMapIcons(CNetPacket* packet)
{
  std::vector<std::uint8_t> bytes;
  std::uint32_t count = 0;
  // Refused packets also return true, and leave the previous icons untouched with no message
  // posted.
  if (!takeCodedRecords(packet, sizeof(SMapIcon), MAX_MAP_ICONS, bytes, count))
    return true;
  m_MapIcons.clear();
  for (std::uint32_t i = 0; i < count; ++i)
  {
    SMapIcon icon;
    std::memcpy(&icon, bytes.data() + std::size_t(i) * sizeof(SMapIcon), sizeof(icon));
    m_MapIcons.push_back(icon);
  }
  postStructMessage(MOUT_MAP_ICONS, bytes.data(), std::int32_t(bytes.size()), std::int32_t(count));
  return true;
}

void CGameMission::sendCodedRecords(std::int32_t channelId, const void* records, std::uint32_t count,
                                    std::uint32_t size)
{
  const SChannel& channel = getChannel(channelId);
  if (!channel.m_pPacket)
    return;
  CNetPacket* packet = channel.m_pPacket;
  packet->open();
  bool written = true;
  // With no records the packet goes out without even a head, which takeCodedRecords reads as a
  // count of zero.
  if (count > 0)
  {
    CEncoderRLE<unsigned char> coder;
    coder.open();
    coder.encode(static_cast<const unsigned char*>(records), count * size);
    const std::uint32_t head[2] = {count, std::uint32_t(coder.getDataSize())};
    written = packet->add(sizeof(head), head) && packet->add(coder.getDataSize(), coder.getData());
    coder.close();
  }
  packet->close();
  // If either part failed to fit, nothing is sent, so peers keep their last full list instead of
  // getting a truncated one.
  if (written)
    send(channel, NET_TARGET_ALL, DELIVERY_MS);
}

// Unpacks what sendCodedRecords wrote. On failure it returns false and leaves out as it was; count
// may already be 0, so callers should use neither.
bool CGameMission::takeCodedRecords(CNetPacket* packet, std::uint32_t size, std::uint32_t limit,
                                    std::vector<std::uint8_t>& out, std::uint32_t& count)
{
  // Only the owner's records count.
  if (!isNetworkReplica() || packet->sender() != ownerIndex())
    return false;
  std::uint32_t head[2] = {};
  count = 0;
  // An empty packet stands for no records.
  if (packet->remaining() == 0)
  {
    out.clear();
    return true;
  }
  // The coded size must match the rest of the packet exactly; both a short and an overlong packet
  // are refused.
  if (!packet->take(sizeof(head), head) || head[1] != std::uint32_t(packet->remaining()))
    return false;
  // Widened to 64 bits because the count comes from the packet: 60,000,000 records of 80 bytes
  // would overflow 32 bits.
  const std::uint64_t bytes = std::uint64_t(head[0]) * size;
  // Must stay ahead of the allocation below, which trusts this size. Ten coded bytes can stand for
  // 2570 at most, so 32 icons of 80 bytes (2560) pass and 33 (2640) do not.
  if (head[0] > limit || bytes > std::uint64_t(head[1]) * MAX_BYTES_PER_CODED_BYTE)
    return false;
  std::vector<std::uint8_t> decoded(bytes);
  if (bytes > 0)
  {
    CEncoderRLE<unsigned char> decoder;
    // Size minus remaining is the read position, just past the head already taken.
    decoder.open(packet->data() + (packet->size() - packet->remaining()), std::int32_t(head[1]));
    const bool whole = decoder.decode(decoded.data(), std::uint32_t(bytes)) == bytes;
    decoder.close();
    if (!whole)
      return false;
  }
  // Handed over only once decoding has produced every byte.
  out = std::move(decoded);
  count = head[0];
  return true;
}
} // namespace SimulationSystem
