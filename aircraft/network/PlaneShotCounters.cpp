// Channel 31: the owner's shot counters, the image's firing flags, and flares as two commands.
#include "aircraft/object/Plane.h"

#include "interfaces/net/NetPacket.h"
#include "objects/CrewMember.h"
#include "objects/FlareStore.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
// Tells the images when guns start and stop by sending byte counters rather than states. On the
// owner countShots raises the counters and sendShotCounters packs them; on an image
// receiveShotCounters reads them in the same order and derives m_Net.m_Firing, which the gun
// replay uses. Both sides must agree on m_bExists, because that decides which bytes the packet
// holds. Flares take another path: launchFlare publishes a coded command and reproduceFlare
// decodes it on the image and launches the same colour.
constexpr int CH_SHOT_COUNTERS = 31;
constexpr int SHOT_COUNTERS_MODE = 4;
constexpr std::uint16_t ALL_PEERS = std::uint16_t(-1);
constexpr std::int16_t LAST_FLARE_SEQUENCE = 99;
constexpr std::uint16_t SHOT_COUNTERS_REPLICATED = 2;
// The image reads a flare command only inside these bounds: a sequence of 0..99 and a colour.
constexpr float FLARE_MIN = 0.5f;
// The largest code is 99 * 10 + 4 + 1 = 995, so valid codes stay below this.
constexpr float FLARE_MAX = 1000.5f;
constexpr float FLARE_ROUNDING = 0.5555f;
constexpr int FLARE_COLOURS = 5;
} // namespace

void CPlane::initNetwork()
{
  CControlled::initNetChannels();
  initNetChannel(CH_SHOT_COUNTERS, this, &CPlane::receiveShotCounters, SHOT_COUNTERS_MODE, false);
}

// A gun's counter goes up once per change, so from an even start it is odd while the gun fires and
// even when it rests: 0, start 1, stop 2. Wrapping from 255 to 0 keeps this. Counter 0 is
// different: it rises at the start of a burst and then once per BURST_PERIOD, as a heartbeat.
void CPlane::countShots(const bool* firing, double dt)
{
  bool any = false;
  for (int gun = 0; gun < MAX_GUNS; ++gun)
  {
    const std::uint8_t state = firing[gun] ? 1 : 0;
    any = any || state;
    if (state == m_Net.m_Firing[1 + gun])
      continue;
    m_Net.m_Firing[1 + gun] = state;
    ++m_ShotCounters[1 + gun];
    m_bShotCountersChanged = true;
  }
  if (!any)
  {
    // The end of a burst does not move counter 0; the gun counters have already told it.
    m_Net.m_Firing[0] = 0;
    m_Net.m_dBurstTimer = 0.0;
    return;
  }
  if (!m_Net.m_Firing[0])
  {
    m_Net.m_Firing[0] = 1;
    m_Net.m_dBurstTimer = 0.0;
    ++m_ShotCounters[0];
    m_bShotCountersChanged = true;
    return;
  }
  // A live stream keeps the images firing: their watchdog stops them after 10 s without a move.
  m_Net.m_dBurstTimer += dt;
  if (m_Net.m_dBurstTimer > SNetImageState::BURST_PERIOD)
  {
    m_Net.m_dBurstTimer = 0.0;
    ++m_ShotCounters[0];
    m_bShotCountersChanged = true;
  }
}

void CPlane::sendShotCounters()
{
  if (!m_bShotCountersChanged)
    return;
  m_bShotCountersChanged = false;
  const SChannel& channel = getChannel(CH_SHOT_COUNTERS);
  if (!channel.m_pPacket)
    return;
  channel.m_pPacket->open();
  channel.m_pPacket->add(1, &m_ShotCounters[0]);
  // Guns follow in slot order without numbers: with guns 0 and 3 the packet holds counters 0, 1
  // and 4.
  for (int gun = 0; gun < MAX_GUNS; ++gun)
    if (m_Guns[gun].m_bExists)
      channel.m_pPacket->add(1, &m_ShotCounters[1 + gun]);
  channel.m_pPacket->close();
  send(channel, ALL_PEERS, DELIVERY_MS);
}

bool CPlane::receiveShotCounters(CNetPacket* packet)
{
  // Before the slots are set up m_bExists is not settled and the bytes could not be assigned to
  // guns.
  if (!packet || !isNetworkReplica() || !m_Net.m_bGunsInitialised)
    return false;
  const std::uint8_t burst = m_Net.m_Firing[0];
  for (int i = 0; i < SHOT_COUNTERS; ++i)
  {
    if (i >= 1 && !m_Guns[i - 1].m_bExists)
      continue;
    std::uint8_t value = 0;
    // A short packet leaves the counters it does not reach as they were.
    if (!packet->take(1, &value))
      return false;
    const int step = int(value) - int(m_ShotCounters[i]);
    // Catches a burst that began and ended between two packets. From 4 to 6 the step is 2, and
    // from 254 to 0 it is -254 + 256 = 2, so both count as firing although the value is even. From
    // 255 to 0 is a single step and means stopped.
    const bool wrappedJump = value < m_ShotCounters[i] && step + 256 > 1;
    m_Net.m_Firing[i] = (value & 1) || step > 1 || wrappedJump ? 1 : 0;
    m_ShotCounters[i] = value;
    // Each heartbeat flips the parity of counter 0, and that flip restarts the image's watchdog.
    if (i == 0 && m_Net.m_Firing[0] != burst)
      m_Net.m_dBurstTimer = 0.0;
  }
  return true;
}

// Used by owner and image alike; the owner alone goes on to publish. A refused launch returns
// before the sequence or a command is changed.
bool CPlane::launchFlare(double step, std::int32_t colour)
{
  if (!getPilotBot() || !m_pFlareStore)
    return false;
  const double dirLocal[3] = {m_FlareDir[0], m_FlareDir[1], m_FlareDir[2]};
  const double posLocal[3] = {m_FlarePos[0], m_FlarePos[1], m_FlarePos[2]};
  double dirWorld[3], posWorld[3];
  if (!calcVector3D_wcsByVector3D_ocs(dirLocal, dirWorld) || !calcVector3D_wcsByVector3D_ocs(posLocal, posWorld))
    return false;
  const Vec3f velocity = getWorldVelocity();
  const Vec3d origin = getWorldPosition();
  float direction[3];
  float carrier[3];
  double point[3];
  for (int k = 0; k < 3; ++k)
  {
    direction[k] = float(dirWorld[k]);
    carrier[k] = velocity[k];
    // The start point is the turned offset from the origin, moved ahead by one step of the
    // aircraft's travel and by half the direction vector. At a speed of 100 and a step of 0.02 the
    // travel is 2.
    point[k] = double(float(origin[k]) + float(posWorld[k]) + carrier[k] * float(step) + 0.5f * direction[k]);
  }
  if (!m_pFlareStore->launch(colour, m_pWorld, point, direction, carrier, isNetworkReplica() ? 1 : 0, false))
    return false;
  if (isNetworkReplica())
    return true;
  m_Net.m_iFlareSequence =
    m_Net.m_iFlareSequence >= LAST_FLARE_SEQUENCE ? std::int16_t(0) : std::int16_t(m_Net.m_iFlareSequence + 1);
  // Sequence 3 with colour 2 gives 33. The added 1 keeps the code above zero even for sequence 0
  // and colour 0, so a zero command means no flare.
  setCommand(NET_CMD_FLARE, float(m_Net.m_iFlareSequence * 10 + colour + 1), SHOT_COUNTERS_REPLICATED);
  std::int32_t launched = 0;
  getCommandRaw(NET_CMD_FLARES, launched);
  setCommandI(NET_CMD_FLARES, std::uint32_t(launched + 1), SHOT_COUNTERS_REPLICATED);
  return true;
}

void CPlane::reproduceFlare(double step)
{
  if (m_pFlareStore)
  {
    m_pFlareStore->tick();
    m_pFlareStore->tick();
  }
  const float value = netFloat(NET_CMD_FLARE);
  if (!(value > FLARE_MIN && value < FLARE_MAX))
    return;
  // Adds a little over a half before truncating, so a value slightly off still gives its whole
  // number: 32.9 becomes 33.
  const int code = int(value + FLARE_ROUNDING);
  const auto sequence = std::int16_t(code / 10);
  // Undoes the owner's code: 33 is sequence 3, and 33 - 30 - 1 = 2 is the colour. A code of 30
  // would give colour -1, which the range test below refuses.
  const int colour = code - 10 * sequence - 1;
  if (sequence == m_Net.m_iLastFlareSequence)
    return;
  // Recorded whatever the launch does, so a refused flare is not tried again.
  m_Net.m_iLastFlareSequence = sequence;
  if (colour >= 0 && colour < FLARE_COLOURS)
    launchFlare(step, colour);
}

// A missing command and one that is not finite both read as 0, so callers need no test of their
// own.
float CPlane::netFloat(std::int32_t id) const
{
  float value = 0.0f;
  if (!getCommand(id, &value) || !std::isfinite(value))
    return 0.0f;
  return value;
}

std::uint32_t CPlane::netBits(std::int32_t id) const
{
  std::int32_t value = 0;
  getCommandRaw(id, value);
  return std::uint32_t(value);
}
} // namespace SimulationSystem
