/*
 * Sends the state of planes, ships and submarines to all receivers and keeps one smoothed track
 * per craft. The sender goes from sendPicture to writeRecord, the receiver from onRadarPacket to
 * readRecord, and both finish in updateTrack, which corrects the sample for delay.
 * extrapolateTracks then moves the shown positions between samples and drops tracks that went
 * silent. Time is counted in mission updates of 0.02 seconds. The fields are raw bytes without
 * tags, so writeRecord and readRecord must keep the same order and sizes.
 */
#include "mission/Radar.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetTypes.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "objects/Controlled.h"
#include "objects/DistantLOD.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/RotationHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SimulationSystem
{
namespace
{
// Clamps before the cast so that a large value saturates instead of wrapping, then rounds halves
// upwards: 2.5 gives 3, -2.5 gives -2 and 300 gives 127.
std::int8_t packUnit(float value)
{
  return std::int8_t(std::floor(std::min(std::max(value, -127.0f), 127.0f) + 0.5f));
}

// The cast test matters beyond filtering: writeRecord uses a static_cast to CControlled and relies
// on it.
bool isRadarCraft(const CPhysicsBody& body)
{
  const std::int32_t kind = body.getGameObjectType();
  return (kind == GOT_PLANE || kind == GOT_SHIP || kind == GOT_SUBMARINE) && body.isNetworkActive() &&
         dynamic_cast<const CControlled*>(&body);
}

// The type of the argument sets the width in the packet, so changing a variable's type changes the
// format.
template <class T>
void addValue(CNetPacket& packet, const T& value)
{
  packet.add(sizeof(T), &value);
}
} // namespace

CRadar::CRadar(CGameMission& mission, IMissionHost* host) : m_Mission(mission), m_pHost(host) {}

CRadar::~CRadar() = default;

// Steps of 2 in one byte: 101 becomes 50.5 and is stored as 51, and speeds beyond 254 either way
// are held at the limit.
std::int8_t CRadar::packVelocity(float v)
{
  return packUnit(v * 0.5f);
}

std::int8_t CRadar::packOrientation(float q)
{
  return packUnit(q * 127.0f);
}

// For example, 100.3 gives 201.1 and is stored as 201, which readRecord turns into 100.5. The
// highest value that fits is 16383.5.
std::int16_t CRadar::packAltitude(double y)
{
  // Half metres, truncated; kept inside the field instead of wrapping.
  const double half = std::clamp(y * 2.0 + 0.5, double(std::numeric_limits<std::int16_t>::min()),
                                 double(std::numeric_limits<std::int16_t>::max()));
  return std::int16_t(half);
}

std::int32_t CRadar::now() const
{
  return m_Mission.getUpdateCount();
}

// Creates the track on first use. Each track is a separate heap object, so the reference stays
// good while others are added, until this track is erased.
SRadarTrack& CRadar::trackOf(std::int32_t craftId)
{
  std::unique_ptr<SRadarTrack>& track = m_Tracks[craftId];
  if (!track)
  {
    track = std::make_unique<SRadarTrack>();
    track->m_pRadar = this;
    track->m_iCraftId = craftId;
  }
  return *track;
}

const SRadarTrack* CRadar::findTrack(std::int32_t craftId) const
{
  auto it = m_Tracks.find(craftId);
  return it == m_Tracks.end() ? nullptr : it->second.get();
}

// ---- owner side ---------------------------------------------------------------------------

void CRadar::openPacket(CNetPacket& packet)
{
  packet.open();
  // Raised for every packet opened, sent or not. Gaps do no harm, as the receiver only asks for a
  // higher number than the last.
  ++m_iCounter;
  addValue(packet, m_iCounter);
  addValue(packet, now());
}

void CRadar::sendPicture(const CQuickVector<CPhysicsBody*>& bodies)
{
  const CNetSimulated::SChannel& channel = m_Mission.getChannel(MissionRecords::CH_RADAR);
  if (!channel.m_pPacket)
    return;
  CNetPacket& packet = *channel.m_pPacket;
  openPacket(packet);
  int records = 0;
  for (int i = 0; i < int(bodies.size()); ++i)
  {
    CPhysicsBody* body = bodies[i];
    if (!body || !isRadarCraft(*body))
      continue;
    writeRecord(packet, *body, trackOf(body->getId()));
    // A full packet goes out at once and a new one is opened, even if no craft follows. The test
    // after the loop keeps that empty packet from being sent.
    if (++records % RECORDS_PER_PACKET == 0)
    {
      packet.close();
      m_Mission.send(channel, NET_TARGET_ALL, MissionRecords::DELIVERY_MS);
      openPacket(packet);
    }
  }
  packet.close();
  if (records % RECORDS_PER_PACKET != 0)
    m_Mission.send(channel, NET_TARGET_ALL, MissionRecords::DELIVERY_MS);
}

void CRadar::writeRecord(CNetPacket& packet, const CPhysicsBody& craft, SRadarTrack& track)
{
  const auto& controlled = static_cast<const CControlled&>(craft);
  const Vec3d position = craft.getWorldPosition();
  const Quatf orientation = matrixToQuaternion(craft.getWorldMatrix());
  const Vec3f velocity = craft.getVelocity();
  track.m_State = controlled.getDLODNibbles();
  addValue(packet, craft.getId());
  addValue(packet, float(position.x));
  addValue(packet, packAltitude(position.y));
  addValue(packet, float(position.z));
  for (float v : {velocity.x, velocity.y, velocity.z})
    addValue(packet, packVelocity(v));
  for (float q : {orientation.x, orientation.y, orientation.z, orientation.w})
    addValue(packet, packOrientation(q));
  addValue(packet, track.m_State);
  // The sender keeps its own track from the exact values, not the packed ones, with the current
  // step as sender step, so its delay is 0.
  track.m_Received = position;
  track.m_Velocity = velocity;
  track.m_ReceivedOrientation = orientation;
  track.m_iSenderStep = now();
  updateTrack(track);
}

// ---- receiver -----------------------------------------------------------------------------

bool CRadar::onRadarPacket(CNetPacket* packet)
{
  std::int32_t counter = 0, senderStep = 0;
  // Drops repeated and late packets: after counter 7, a 5 or another 7 is ignored and an 8 is
  // taken.
  if (!packet || !packet->take(sizeof(counter), &counter) || counter <= m_iCounter)
    return true;
  m_iCounter = counter;
  if (!packet->take(sizeof(senderStep), &senderStep))
    return true;
  while (packet->remaining() >= RECORD_BYTES && readRecord(*packet, senderStep))
  {
  }
  return true;
}

bool CRadar::readRecord(CNetPacket& packet, std::int32_t senderStep)
{
  std::int32_t id = 0;
  float x = 0.0f, z = 0.0f;
  std::int16_t y = 0;
  std::int8_t velocity[3] = {}, orientation[4] = {};
  std::uint8_t state = 0;
  // The record is 4 + 4 + 2 + 4 + 3 + 4 + 1 = 22 bytes. It is read into locals first, so a short
  // record leaves the track untouched.
  if (!packet.take(sizeof(id), &id) || !packet.take(sizeof(x), &x) || !packet.take(sizeof(y), &y) ||
      !packet.take(sizeof(z), &z) || !packet.take(sizeof(velocity), velocity) ||
      !packet.take(sizeof(orientation), orientation) || !packet.take(sizeof(state), &state))
    return false;
  SRadarTrack& track = trackOf(id);
  track.m_Received = Vec3d{double(x), double(y) * 0.5, double(z)};
  track.m_Velocity = Vec3f{unpackVelocity(velocity[0]), unpackVelocity(velocity[1]), unpackVelocity(velocity[2])};
  // Packing to whole steps of 1/127 leaves the quaternion slightly off unit length, and the slerp
  // in extrapolateTracks needs unit ones.
  track.m_ReceivedOrientation = Quatf{unpackOrientation(orientation[0]), unpackOrientation(orientation[1]),
                                      unpackOrientation(orientation[2]), unpackOrientation(orientation[3])}
                                  .normalize();
  track.m_State = state;
  track.m_iSenderStep = senderStep;
  updateTrack(track);
  return true;
}

// Expects the received position, velocity, orientation and sender step to be set already, and
// moves the received position in place, so it must run once per sample.
void CRadar::updateTrack(SRadarTrack& track)
{
  const std::int32_t step = now();
  const bool first = track.m_iLastArrival == 0;
  const float since = first ? 50.0f : float(step - track.m_iLastArrival);
  // Running average that takes a quarter of each difference: with 50 stored, an arrival after 30
  // steps gives 45. A first sample counts as 50 steps, one second.
  track.m_fInterval += (since - track.m_fInterval) * 0.25f;
  track.m_iLastArrival = step;

  // Three jumps in a row (or the first sample) move the offset at once; smaller drifts are kept.
  const float d = float(step - track.m_iSenderStep);
  if (track.m_iOffsetCount < 1 && std::fabs(d - track.m_fOffset) > 10.0f)
  {
    // Counts down 0, -1, -2, -3 over successive jumps of more than 10 steps; a sample within 10
    // steps sets it back to 0 and the run starts over.
    --track.m_iOffsetCount;
    if (first || track.m_iOffsetCount <= -3)
    {
      track.m_fOffset = d;
      track.m_iOffsetCount = 5;
    }
  }
  else if (track.m_iOffsetCount < 0)
    track.m_iOffsetCount = 0;
  for (; track.m_iOffsetCount > 0; --track.m_iOffsetCount)
    track.m_fOffset = (d + track.m_fOffset) * 0.5f;

  // A track that went quiet starts again from its sample instead of standing still.
  if (!track.m_bHasSample)
  {
    track.m_Position = track.m_PrevPosition = track.m_Received;
    track.m_Orientation = track.m_PrevOrientation = track.m_ReceivedOrientation;
    track.m_PrevVelocity = track.m_Velocity;
    track.m_bHasSample = 1;
  }
  else
  {
    // The position now shown becomes the start of the next blend, so a new sample does not make
    // the craft jump.
    track.m_PrevPosition = track.m_Position;
    track.m_PrevOrientation = track.m_Orientation;
  }
  // Age of the sample beyond the usual delay. With 14 steps since sending and an offset of 10, t
  // is 4 * 0.02 = 0.08 s, and a velocity of 100 moves the position by 8.
  const double t = (double(step) - double(track.m_fOffset) - double(track.m_iSenderStep)) * 0.02;
  for (int i = 0; i < 3; ++i)
    track.m_Received[i] += double(track.m_Velocity[i]) * t;

  // Two samples of one sender step give no rate of change.
  const std::int32_t steps = track.m_iSenderStep - track.m_iPrevSenderStep;
  // Change per second, averaged with the old value: from 100 to 110 in 25 steps is 10 * 50 / 25 =
  // 20, and with 0 before it 10 is kept.
  if (steps > 0)
    for (int i = 0; i < 3; ++i)
      track.m_Acceleration[i] =
        ((track.m_Velocity[i] - track.m_PrevVelocity[i]) * 50.0f / float(steps) + track.m_Acceleration[i]) * 0.5f;
  track.m_PrevVelocity = track.m_Velocity;
  track.m_iPrevSenderStep = track.m_iSenderStep;
  if (!track.m_bDistantLooked)
    findDistantObject(track);
}

// The type id of the craft's map-icon record; 0 until the icon list names the craft, so the
// track asks again.
static std::uint32_t craftTypeId(const CGameMission& mission, std::int32_t craftId)
{
  for (const SMapIcon& icon : mission.getMapIcons())
    if (icon.m_iObjectId == craftId)
      return icon.m_uTypeId;
  return 0;
}

void CRadar::findDistantObject(SRadarTrack& track)
{
  const std::uint32_t typeId = craftTypeId(m_Mission, track.m_iCraftId);
  const std::string path = m_pHost && typeId ? m_pHost->getTypePath(typeId) : std::string();
  if (path.empty())
    return;
  // Set only once the type path is known. Until then each new sample asks again; afterwards the
  // search is not repeated, even if no distant object comes of it.
  track.m_bDistantLooked = 1;
  CFGHandle config = CCFGPool::inst()->getConfig(path);
  const std::string distant = config.get() ? config->GetVarString(DISTANT_KEY, "") : "";
  if (distant.empty())
    return;
  SObjectAttr attr;
  // The host is not null here, since a path could only come from it.
  CGameObject* object = m_pHost->createObject(distant.c_str(), 0, &attr);
  if (auto* lod = dynamic_cast<IDistantLOD*>(object))
  {
    lod->linkCraft(track.m_iCraftId);
    track.m_iDistantId = object->getId();
  }
  else if (object)
    object->setStateFlag(1);
}

// ---- display ------------------------------------------------------------------------------

void CRadar::extrapolateTracks()
{
  const std::int32_t step = now();
  for (auto it = m_Tracks.begin(); it != m_Tracks.end();)
  {
    SRadarTrack& track = *it->second;
    const std::int32_t silent = step - track.m_iLastArrival;
    if (silent > SILENT_STEPS)
    {
      dropTrack(track);
      it = m_Tracks.erase(it);
      continue;
    }
    const float seconds = float(silent) * 0.02f;
    // Within 4 seconds, 200 steps, the track is moved on. After that it stands still and the
    // cleared flag makes updateTrack restart it from the next sample.
    if (track.m_bHasSample && seconds < 4.0f)
    {
      // Share of the way from the last shown position to the sample: with an interval of 50, 25
      // silent steps give 0.5, and from 50 on it stays 1.
      const float h = std::clamp(float(silent) / track.m_fInterval, 0.0f, 1.0f);
      // Limits the lead to four intervals, as 0.08 is 4 * 0.02. With an interval of 20 the cap is
      // 1.6 s, so after 2 s of silence the craft is still led by only 1.6 s.
      const float l = std::max(0.0f, std::min(track.m_fInterval * 0.08f, seconds));
      for (int i = 0; i < 3; ++i)
        track.m_Position[i] = track.m_PrevPosition[i] + (track.m_Received[i] - track.m_PrevPosition[i]) * h +
                              double(track.m_Velocity[i] * l + track.m_Acceleration[i] * l * l * 0.5f);
      track.m_Orientation = Math::slerp<float>(track.m_PrevOrientation, track.m_ReceivedOrientation, h);
    }
    else
      track.m_bHasSample = 0;
    ++it;
  }
}

// Lets go of the distant object only; erasing the track is left to the caller. An id of -1 means
// none was made, and the object may already be gone from the world.
void CRadar::dropTrack(const SRadarTrack& track)
{
  IObjectWorld* world = m_Mission.getWorld();
  if (CGameObject* distant = world && track.m_iDistantId != -1 ? world->getObject(track.m_iDistantId) : nullptr)
    distant->setStateFlag(1);
}

void CRadar::clearTracks()
{
  // Must come before the clear, because the tracks hold the ids of the distant objects.
  for (const auto& [id, track] : m_Tracks)
    dropTrack(*track);
  m_Tracks.clear();
}
} // namespace SimulationSystem
