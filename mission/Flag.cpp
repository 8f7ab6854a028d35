/*
 * Decides who holds a flag and animates it in the wind. Each simulated step counts the live craft
 * in the zone by coalition and turns the balance into a signed rate that moves the height between
 * 0 and 1; a flag lowered to 0 passes to the strongest challenger's country. Changes of owner and
 * crossings of the block threshold are reported to the mission, and changes worth sending mark the
 * placement dirty. The placement packet carries height, country and rate to other peers, where
 * preProcessNetworkData runs the animation without the capture.
 */
#include "mission/Flag.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/FlightModel.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionCraft.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionMessages.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "mission/ReportedCraft.h"
#include "objects/BodyEvents.h"
#include "objects/CommandMonitor.h"
#include "objects/CountryCoalition.h"
#include "objects/ObjectWorld.h"
#include "objects/PacketFields.h"
#include "objects/VehicleTypes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

namespace SimulationSystem
{
using namespace MissionManagerSpace;

namespace
{
constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2.0f * PI;
// The order is shared with the value table in getAnimationState: key i names the argument that
// value i drives.
constexpr const char* ARGUMENT_KEYS[CFlag::FA_COUNT] = {"argNaturalOsc", "argTexture",   "argRotation",
                                                         "argHeight",     "argElevation", "argRollOsc"};
// Script height commands keep the flag off both ends of the staff.
constexpr float MIN_COMMAND_HEIGHT = 0.00001f;
constexpr float MAX_COMMAND_HEIGHT = 0.99999f;
constexpr float HEIGHT_SEND_STEP = 0.01f;

// In [-π, π] in one step, whatever the angle: a heading from a packet may be anything.
float wrapPi(float angle)
{
  // An infinite angle would come out of the remainder as NaN and spread through the heading, so it
  // becomes 0. A finite angle of 4.0 becomes about -2.28.
  if (!std::isfinite(angle))
    return 0.0f;
  if (angle > PI || angle < -PI)
    angle = std::remainder(angle, TWO_PI);
  return angle;
}

// One bad number makes readPlacement drop the whole tail, since a NaN in the height or radius
// would spoil later comparisons.
bool allFinite(const SFlagPlacement& tail)
{
  const float values[] = {tail.m_Orientation[0], tail.m_Orientation[1], tail.m_Orientation[2], tail.m_fRadius,
                          tail.m_fHeight,        tail.m_fCaptureRate,   tail.m_fSmoothing};
  return std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
}

bool isAlive(const CPhysicsBody& body)
{
  return (body.getInfoFlags() & BIF_ALIVE) != 0;
}

double horizontalSquared(const Vec3d& a, const Vec3d& b)
{
  const double dx = a[0] - b[0];
  const double dz = a[2] - b[2];
  return dx * dx + dz * dz;
}
} // namespace

CFlag::CFlag(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBody(gid, typeId, world, GOT_FLAG)
  , m_pHost(dynamic_cast<IMissionHost*>(world))
{
  m_ContactMask = FLAG_CONTACT_MASK;
}

bool CFlag::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CStaticBody::init(config, attr))
    return false;
  if (config)
  {
    // An argument without a key defaults to its own index in the table.
    for (int i = 0; i < FA_COUNT; ++i)
      m_Arguments[i] = std::int16_t(config->GetVarInt(ARGUMENT_KEYS[i], i));
    m_fPodHeight = config->GetVarFloat("podHeight", m_fPodHeight);
    m_fStaffHeight = config->GetVarFloat("flagStaffHeight", m_fStaffHeight);
  }
  setEnabled(true);
  return true;
}

void CFlag::initFromMissionFlag(std::int32_t missionObjectId)
{
  MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const auto* flag = manager ? dynamic_cast<const MFlag*>(manager->getObjectByID(missionObjectId)) : nullptr;
  if (!flag)
    return;
  // Both heights start equal, so the start height does not count as a change to send.
  m_fHeight = m_fReplicatedHeight = flag->getStartHeight();
  m_fCaptureRate = 0.0f;
  m_fSpeedFactor = flag->getSpeedFactor();
  m_fBlockThreshold = std::clamp(flag->getBlockThreshold(), MIN_THRESHOLD, MAX_THRESHOLD);
  m_dRadius = flag->getRadius();
  m_iZoneType = flag->getFlagType();
  m_bCountPlanes = flag->getCountPlanes();
  m_bCountVehicles = flag->getCountVehicles();
}

Vec3d CFlag::getFlagPosition() const
{
  const double* matrix = getPlacement().m_Matrix;
  return {matrix[12], matrix[13], matrix[14]};
}

// The result indexes the per-coalition arrays in evaluateCapture, so anything out of range becomes
// 0, a coalition that cannot become dominant there.
std::int32_t CFlag::coalitionOf(std::int32_t country) const
{
  const std::int32_t coalition = countryCoalition(m_pWorld ? m_pWorld->getMissionManager() : nullptr, country);
  return coalition >= 0 && coalition < COALITIONS ? coalition : 0;
}

void CFlag::reportEvent(std::int32_t code, std::int32_t coalition)
{
  SScriptEvent event;
  event.m_iCode = code;
  event.m_iParam1 = coalition;
  reportToMission(-1, event);
}

void CFlag::setCountry(std::int16_t country)
{
  // The country is set before the event goes out, so whatever reacts to the event finds the new
  // owner. There is no test for an unchanged country: each call reports a capture.
  getAttr().m_CountryID = country;
  markPlacementDirty();
  reportEvent(MSPM_FLAG_CAPTURED_BY, coalitionOf(country));
}

void CFlag::markHeightChanged()
{
  // Small moves are held back until they add up to 0.01 from the last marked height: after 0.50, a
  // height of 0.505 waits and 0.511 is marked. A full height of 1 is exempt, or the last bit of
  // the rise might not be sent.
  if (m_fHeight != 1.0f && std::fabs(m_fHeight - m_fReplicatedHeight) < HEIGHT_SEND_STEP)
    return;
  m_fReplicatedHeight = m_fHeight;
  markPlacementDirty();
}

void CFlag::onMissionCommand(std::int32_t code, const SMissionCommand* record)
{
  CStaticBody::onMissionCommand(code, record);
  if (!record || !isEnabled())
    return;
  if (record->m_iCommand == MSPM_CMD_BEHAVIOUR_COUNTRY)
    setCountry(std::int16_t(record->m_iParam));
  else if (record->m_iCommand == MSPM_CMD_BEHAVIOUR_PARAMETER)
  {
    // The integer parameter carries the bits of a float, so it is reinterpreted, not converted:
    // 0x3F000000 means 0.5.
    const float value = std::bit_cast<float>(record->m_iParam);
    // A NaN from the script leaves the height as it is.
    if (value == value)
    {
      m_fHeight = std::clamp(value, MIN_COMMAND_HEIGHT, MAX_COMMAND_HEIGHT);
      markHeightChanged();
    }
  }
}

void CFlag::simulate(float step)
{
  CStaticBody::simulate(step);
  // The wind is sampled before the animation, which works from m_Wind.
  updateWind();
  updateAnimation(step);
  std::int16_t country = 0;
  std::int32_t coalition = -1;
  const float rate = evaluateCapture(country, coalition);
  // Only a change between rising, falling and resting counts, or a new dominant coalition. A rate
  // going from 0.010 to 0.012 is not stored or sent, though the height below moves by the fresh
  // rate.
  const bool signChanged = (m_fCaptureRate == 0.0f) != (rate == 0.0f) || m_fCaptureRate * rate < 0.0f;
  if (coalition != m_iCapturingCoalition || signChanged)
  {
    m_iCapturingCoalition = coalition;
    m_fCaptureRate = rate;
    markPlacementDirty();
  }
  if (rate == 0.0f)
    return;
  const float from = m_fHeight;
  const float to = std::clamp(from + rate * step, 0.0f, 1.0f);
  const float threshold = m_fBlockThreshold;
  // The start may lie on the threshold but the end must pass it, so each crossing is reported
  // once. With a threshold of 0.5, a step from 0.49 to 0.5 reports nothing and the next, to 0.51,
  // reports the unblocking.
  if (from <= threshold && to > threshold)
    reportEvent(MSPM_EVENT_FLAG_UNBLOCKED);
  else if (from >= threshold && to < threshold)
    reportEvent(MSPM_EVENT_FLAG_BLOCKED);
  // The clamp gives exactly 0, so the comparison is exact. From the next step the new country's
  // coalition is the owner, and its craft raise the flag.
  if (to == 0.0f)
    setCountry(country);
  m_fHeight = to;
  markHeightChanged();
}

// The path without capture: height, country and rate come from readPlacement, and only the wind
// and animation are worked out here.
void CFlag::preProcessNetworkData(float step)
{
  CStaticBody::preProcessNetworkData(step);
  updateWind();
  updateAnimation(step);
}

bool CFlag::isAirborneCraft(const CPhysicsBody& body) const
{
  const auto* aircraft = dynamic_cast<const IAircraftReports*>(&body);
  return aircraft && aircraft->isAirborne();
}

// A turret on a living plane counts as an aircraft in its own right, beside the plane that carries
// it.
bool CFlag::countsCraft(const CPhysicsBody& body) const
{
  const std::int32_t type = body.getObjectType();
  const CPhysicsBody* parent = body.getParentBody();
  const bool aircraft = type == GOT_PLANE || (type == GOT_VEHICLE_TURRET && parent &&
                                              parent->getObjectType() == GOT_PLANE && isAlive(*parent));
  return (m_bCountPlanes && aircraft) || (m_bCountVehicles && isVehicleObjectType(type));
}

// The edge belongs to the zone. With a radius of 100, a craft 60 away and 90 up is outside a
// sphere, as 3600 + 8100 exceeds 10000, but inside a cylinder, which ignores height.
bool CFlag::isInZone(const CPhysicsBody& body) const
{
  const Vec3d centre = getFlagPosition();
  const Vec3d position = body.getWorldPosition();
  const double radiusSquared = m_dRadius * m_dRadius;
  switch (m_iZoneType)
  {
  case FZT_SPHERE:
  {
    const double dy = position[1] - centre[1];
    return horizontalSquared(position, centre) + dy * dy <= radiusSquared;
  }
  case FZT_CYLINDER:
    return horizontalSquared(position, centre) <= radiusSquared;
  // Planes must not be airborne, and a plane's turret is judged by its plane. Other bodies must be
  // slower than the ground capture speed.
  case FZT_GROUND:
  {
    const std::int32_t type = body.getObjectType();
    const CPhysicsBody* parent = body.getParentBody();
    if (type == GOT_PLANE)
    {
      if (isAirborneCraft(body))
        return false;
    }
    else if (type == GOT_VEHICLE_TURRET && parent && parent->getObjectType() == GOT_PLANE)
    {
      if (isAirborneCraft(*parent))
        return false;
    }
    else if (Math::length(body.getVelocity()) >= GROUND_CAPTURE_SPEED)
      return false;
    return horizontalSquared(position, centre) <= radiusSquared;
  }
  default:
    return false;
  }
}

// Returns the change of height per second: positive when the owner's craft outnumber the strongest
// challenger, negative when they are outnumbered, 0 at a standstill. The dominant coalition and
// its country are filled in even when the rate is 0.
float CFlag::evaluateCapture(std::int16_t& country, std::int32_t& coalition)
{
  std::array<int, COALITIONS> airfields{}, players{}, present{};
  // Craft present per country, in ascending country order.
  std::map<std::int16_t, int> countries;
  if (m_pHost)
    for (CPhysicsBody* body : m_pHost->getBodies())
    {
      if (!body || !body->isEnabled())
        continue;
      const std::int16_t bodyCountry = body->getAttr().m_CountryID;
      const std::size_t c = std::size_t(coalitionOf(bodyCountry));
      const std::int32_t type = body->getObjectType();
      // Airfields count before the alive test, so a destroyed one still puts its coalition in
      // play.
      if (type == GOT_AIRFIELD)
        ++airfields[c];
      if (!isAlive(*body))
        continue;
      // Players are counted across the whole world, not just in the zone, because they feed the
      // team balance below.
      if ((body->getInfoFlags() & BIF_PLAYER) && (type == GOT_PLANE || type == GOT_VEHICLE_TURRET))
        ++players[c];
      if (countsCraft(*body) && isInZone(*body))
      {
        ++present[c];
        ++countries[bodyCountry];
      }
    }

  const int owners = coalitionOf(getCountry());
  const int t = present[std::size_t(owners)];
  int inPlay = 0, playerSum = 0, dominant = -1, most = 0, dominantPlayers = 0, largest = 0, second = 0;
  // Starts at 1, so coalition 0 neither dominates nor challenges.
  for (int i = 1; i < COALITIONS; ++i)
  {
    const std::size_t c = std::size_t(i);
    if (airfields[c] || players[c])
      ++inPlay;
    playerSum += players[c];
    // The strict comparison leaves a tie with the lower-numbered coalition.
    if (present[c] > most)
    {
      most = present[c];
      dominant = i;
      dominantPlayers = players[c];
    }
    if (i == owners)
      continue;
    // Keeps the two largest challengers. If two have the same count, second equals largest, which
    // the deadlock test below relies on.
    if (present[c] > largest)
    {
      second = largest;
      largest = present[c];
    }
    else if (present[c] > second)
      second = present[c];
  }
  // The average number of players per coalition in play, divided by the dominant one's players,
  // which slows the bigger team. With 8 against 4 players, the side of 8 gets 12 / 16 = 0.75 and
  // the side of 4 gets 12 / 8 = 1.5. A zero divisor gives 1.
  const float balance =
    playerSum == 0 || inPlay * dominantPlayers == 0 ? 1.0f : float(playerSum) / float(inPlay * dominantPlayers);
  // The base rate: with a speed factor of 1, a lead of one craft and even teams, the full height
  // takes CAPTURE_SECONDS.
  const float m = m_fSpeedFactor / CAPTURE_SECONDS;

  coalition = dominant;
  country = 0;
  int best = 0;
  // Picks the dominant coalition's country with the most craft in the zone. The map runs in
  // ascending order and the comparison is strict, so a tie goes to the lowest country number.
  for (const auto& [candidate, count] : countries)
    if (count > best && coalitionOf(candidate) == dominant)
    {
      best = count;
      country = candidate;
    }
  m_fSmoothing = SMOOTHING;

  CGameMission* mission = m_pHost ? m_pHost->getMission() : nullptr;
  if ((mission && !mission->isQuorumAchieved()) || t == largest)
    return 0.0f;
  // Each craft beyond a lead of one adds a fifth of the base rate, up to three times that rate. At
  // balance 1 a lead of 3 gives 1.4 m, and the cap is reached at a lead of 11.
  if (t > largest)
    return std::max(0.0f, std::min(3.0f * m, (m + 0.2f * m * float(t - largest - 1)) * balance));
  // Two equally strong challengers block each other, so the flag does not fall even though both
  // outnumber the owner.
  if (second == largest)
    return 0.0f;
  return std::min(0.0f, std::max(-3.0f * m, (-m - 0.2f * m * float(largest - t - 1)) * balance));
}

void CFlag::updateWind()
{
  const TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::instance();
  if (!atmosphere)
  {
    m_Wind[0] = m_Wind[1] = m_Wind[2] = 0.0;
    return;
  }
  // The wind is taken where the flag is drawn on the staff. A negative smoothed height means no
  // animation query has set it yet, so the real height stands in.
  const float shown = m_fSmoothedHeight < 0.0f ? m_fHeight : m_fSmoothedHeight;
  const Vec3d base = getFlagPosition();
  const double top[3] = {base[0], base[1] + double(m_fStaffHeight * shown + m_fPodHeight), base[2]};
  double wind[3];
  atmosphere->getWind(top, wind);
  for (int i = 0; i < 3; ++i)
    m_Wind[i] = double(float(wind[i]));
}

void CFlag::updateAnimation(float step)
{
  const float w = float(std::sqrt(m_Wind[0] * m_Wind[0] + m_Wind[1] * m_Wind[1] + m_Wind[2] * m_Wind[2]));
  const float w2 = w * w;
  const float w3 = w2 * w;

  // Sets the flutter speed: about 0.17 cycles a second in still air, rising toward 4.17 in strong
  // wind.
  const float r = 4.8f / (0.01f * w3 + 1.0f);
  m_fNaturalPhase += (5.0f - r) * step * 0.8333333f;
  // A loop, because a long step can pass more than one whole cycle.
  while (m_fNaturalPhase > 1.0f)
    m_fNaturalPhase -= 1.0f;

  if (w != 0.0f)
  {
    float direction = _3DMath::Get2DAngle(float(m_Wind[2]), float(m_Wind[0]));
    if (direction < 0.0f)
      direction += TWO_PI;
    // The wrap makes the flag turn the shorter way round to the wind.
    m_fRelativeWind = wrapPi(direction - m_fHeading);
    const float sign = m_fRelativeWind > 0.0f ? 1.0f : (m_fRelativeWind < 0.0f ? -1.0f : 0.0f);
    // Turns fastest when the flag points against the wind and slowest when it lies along it. With
    // a squared wind speed of 10 and the flag fully reversed, the bracket is 2.5, or about 1.57
    // radians a second.
    m_fHeading += sign * (2.0f - 1.0f / (0.1f * w2 + 1.0f) - std::cos(m_fRelativeWind)) * 0.62831855f * step;
    if (m_fHeading < 0.0f)
      m_fHeading += TWO_PI;
  }
  else
    m_fHeading = 0.0f;
  // Maps the heading relative to the flag's own body onto 0 to 1: 0.5 is straight ahead, and half
  // a turn either way reaches an end.
  m_fRotation = wrapPi(m_fHeading - getHeading()) / TWO_PI + 0.5f;
  if (m_fRotation > 1.0f)
    m_fRotation = 0.999f;
  else if (m_fRotation < 0.0f)
    m_fRotation = 0.0f;

  // The rolling is almost still in calm air, with k at 0.01, and quickens toward 12. The second
  // phase runs at 0.7 of the first, so the sum of the two sines does not look like one plain
  // swing.
  const float k = 12.0f - 11.99f / (0.005f * w3 + 1.0f);
  m_RollPhases[0] += PI * k * step;
  m_RollPhases[1] += 0.7f * PI * k * step;
  for (float& phase : m_RollPhases)
    while (phase >= TWO_PI)
      phase -= TWO_PI;
  // The swing narrows as the wind grows, from 0.04 down toward 0.005. At its widest the roll stays
  // within 0.068 of its middle, 0.5.
  const float amplitude = 0.035f / (0.02f * w3 + 1.0f) + 0.005f;
  m_fRoll = std::sin(m_RollPhases[1]) * amplitude * 0.7f + std::sin(m_RollPhases[0]) * amplitude + 0.5f;

  const float e = 0.05f * w2 + 1.0f;
  const float angle = std::fabs(m_fRelativeWind);
  // Equals (0.5 - 0.0637 * angle) * (1 - 1 / e): 0 in still air, and lower the further the flag is
  // off the wind. With e at 2, a flag along the wind aims for 0.25 and a reversed one for about
  // 0.15.
  const float target = 0.5f - 0.5f / e - (0.06366198f * angle - 0.06366198f * angle / e);
  m_fElevation = std::clamp(m_fElevation + (target - m_fElevation) * step, 0.0f, 0.5f);
}

void CFlag::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  // The first query takes the height as it is, so the flag does not slide up from a false start.
  // Later ones close a share of the gap per query, not per second.
  if (m_fSmoothedHeight < 0.0f)
    m_fSmoothedHeight = m_fHeight;
  m_fSmoothedHeight = (m_fHeight - m_fSmoothedHeight) * m_fSmoothing + m_fSmoothedHeight;
  // The coalition picks a band one hundredth wide and the offset lands in its middle: coalition 2
  // gives 0.025.
  const float values[FA_COUNT] = {m_fNaturalPhase, float(getCoalition()) * 0.01f + 0.005f,
                                  m_fRotation,     m_fSmoothedHeight,
                                  m_fElevation,    m_fRoll};
  for (int i = 0; i < FA_COUNT; ++i)
  {
    SAnimationVal value;
    value.m_iId = m_Arguments[i];
    value.setValue(values[i]);
    list.push_back(value);
  }
}

void CFlag::writePlacement(CNetPacket* packet)
{
  CStaticBody::writePlacement(packet);
  SFlagPlacement tail;
  for (int i = 0; i < 3; ++i)
    tail.m_Orientation[i] = getOrientationAngle(i);
  tail.m_fRadius = float(m_dRadius);
  tail.m_fHeight = m_fHeight;
  tail.m_iCountry = getCountry();
  tail.m_fCaptureRate = m_fCaptureRate;
  tail.m_iCapturingCoalition = m_iCapturingCoalition;
  tail.m_fSmoothing = m_fSmoothing;
  addField(packet, tail);
}

void CFlag::readPlacement(CNetPacket* packet)
{
  CStaticBody::readPlacement(packet);
  SFlagPlacement tail;
  // The base part is already applied here; a short or non-finite tail is dropped whole and the
  // flag's previous values stay.
  if (!packet || !takeField(packet, tail) || !allFinite(tail))
    return;
  // The packet carries three angles, so the fourth keeps this peer's value.
  setOrientation(tail.m_Orientation[0], tail.m_Orientation[1], tail.m_Orientation[2], getOrientationAngle(3));
  m_dRadius = tail.m_fRadius;
  // Both heights are set, so a received height is not taken for a local change.
  m_fHeight = m_fReplicatedHeight = tail.m_fHeight;
  // Written directly, because setCountry would mark the placement again and report a second
  // capture.
  getAttr().m_CountryID = tail.m_iCountry;
  m_fCaptureRate = tail.m_fCaptureRate;
  m_iCapturingCoalition = tail.m_iCapturingCoalition;
  m_fSmoothing = tail.m_fSmoothing;
}

SFlagSnapshot CFlag::getSnapshot() const
{
  SFlagSnapshot snapshot;
  snapshot.m_iObjectId = getId();
  snapshot.m_uEnabled = isEnabled() ? 1 : 0;
  snapshot.m_fRadius = float(m_dRadius);
  snapshot.m_fHeight = m_fHeight;
  snapshot.m_iCountry = getCountry();
  snapshot.m_iCoalition = getCoalition();
  snapshot.m_fCaptureRate = m_fCaptureRate;
  snapshot.m_iCapturingCoalition = m_iCapturingCoalition;
  const Vec3d position = getFlagPosition();
  for (int i = 0; i < 3; ++i)
    snapshot.m_Position[i] = float(position[i]);
  return snapshot;
}

void CFlag::packSnapshot(std::uint8_t (&out)[sizeof(SFlagSnapshot)]) const
{
  const SFlagSnapshot snapshot = getSnapshot();
  std::memcpy(out, &snapshot, sizeof(snapshot));
}

// Returns the number of flags found. Flags that already belong to the country are counted and
// report a capture too.
int CFlag::giveAllFlagsTo(IMissionHost& host, std::int16_t country)
{
  int count = 0;
  // A copy: the capture events may change the world's list.
  const CQuickVector<CPhysicsBody*> bodies = host.getBodies();
  for (CPhysicsBody* body : bodies)
    if (auto* flag = dynamic_cast<CFlag*>(body))
    {
      flag->setCountry(country);
      ++count;
    }
  return count;
}
} // namespace SimulationSystem
