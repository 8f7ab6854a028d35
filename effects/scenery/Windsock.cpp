/*
 * Turns the wind at the top of the pole into four animation values. The simulation step and the
 * network step both run the base class first and then one update, which samples the wind, turns
 * the sock and derives flutter, rotation, roll and elevation. The motion state is kept in the
 * object and advances by the time step, so a second update within one step would double the speed.
 * The two output methods read only the latest values.
 */
#include "effects/scenery/Windsock.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/math/3DMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr float MAX_ROTATION = 0.999f;
constexpr float STANDING_WIND = 5.0f;
// Lies above MAX_ELEVATION, so the gradual approach in updateSock reaches the clamp at 0.5 instead
// of only creeping towards it.
constexpr float STANDING_ELEVATION = 0.505f;
constexpr float MAX_ELEVATION = 0.5f;

// Advances a pair of wobble phases (the second at 0.7 of the first's rate), each kept in 0..2π.
void advancePhases(float (&phases)[2], float dt, float rate)
{
  phases[0] += dt * std::numbers::pi_v<float> * rate;
  phases[1] += dt * 0.7f * std::numbers::pi_v<float> * rate;
  for (float& phase : phases)
    while (phase > 2.0f * std::numbers::pi_v<float>)
      phase -= 2.0f * std::numbers::pi_v<float>;
}

// Peaks at 1.7 times the amplitude, when both sines crest together.
float wobble(const float (&phases)[2], float amplitude)
{
  return amplitude * std::sin(phases[0]) + 0.7f * amplitude * std::sin(phases[1]);
}
} // namespace

CWindsock::CWindsock(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBody(gid, typeId, world, GOT_WINDSOCK)
{
  m_ImageAttrs = IMAGE_ATTRS;
}

bool CWindsock::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CStaticBody::init(config, attr))
    return false;
  if (!config)
    return true;
  // The order must match fillArguments, which pairs values with m_Args by position. A missing key
  // keeps the default number.
  static const char* const KEYS[4] = {"argNaturalOsc", "argRotation", "argElevation", "argRollOsc"};
  for (int i = 0; i < 4; ++i)
    m_Args[i] = std::int16_t(config->GetVarInt(KEYS[i], m_Args[i]));
  m_fPodHeight = config->GetVarFloat("podHeight", m_fPodHeight);
  return true;
}

void CWindsock::simulate(float step)
{
  CStaticBody::simulate(step);
  updateSock(step);
}

void CWindsock::preProcessNetworkData(float step)
{
  CStaticBody::preProcessNetworkData(step);
  updateSock(step);
}

void CWindsock::sampleWind()
{
  // Zeroed first, so without an atmosphere the wind reads as calm and updateSock leaves the
  // heading alone.
  m_Wind[0] = m_Wind[1] = m_Wind[2] = 0.0;
  const TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::instance();
  if (!atmosphere)
    return;
  const Vec3d base = getWorldPosition();
  const double top[3] = {base[0], base[1] + double(m_fPodHeight), base[2]};
  // The gust query at factor 0: the server's calm air adds no gusts, so it is the mean wind.
  double wind[3];
  atmosphere->getWind(top, wind);
  for (int i = 0; i < 3; ++i)
    m_Wind[i] = double(float(wind[i]));
}

void CWindsock::turnHeading(float dt, float s)
{
  float target = _3DMath::Get2DAngle(float(m_Wind[2]), float(m_Wind[0]));
  if (target < 0.0f)
    target += 2.0f * std::numbers::pi_v<float>;
  // The short way round.
  m_fHeadingError = target - m_fHeading;
  if (m_fHeadingError > std::numbers::pi_v<float>)
    m_fHeadingError -= 2.0f * std::numbers::pi_v<float>;
  else if (m_fHeadingError < -std::numbers::pi_v<float>)
    m_fHeadingError += 2.0f * std::numbers::pi_v<float>;
  // Closes the gap at 2π times the error per second: with dt 0.02 that is about 12.6 percent per
  // step. The wobble below is added to the same stored heading, and this pull keeps it from
  // wandering off.
  m_fHeading += m_fHeadingError * 2.0f * std::numbers::pi_v<float> * dt;
  advancePhases(m_HeadingPhases, dt, 10.0f - 9.8f / (0.05f * s * s + 1.0f));
  m_fHeading += wobble(m_HeadingPhases, 0.0055f / (0.01f * s * s + 1.0f) + 0.0005f);
  while (m_fHeading < 0.0f)
    m_fHeading += 2.0f * std::numbers::pi_v<float>;
  while (m_fHeading > 2.0f * std::numbers::pi_v<float>)
    m_fHeading -= 2.0f * std::numbers::pi_v<float>;
}

void CWindsock::updateSock(float dt)
{
  sampleWind();
  const float s = float(std::sqrt(m_Wind[0] * m_Wind[0] + m_Wind[1] * m_Wind[1] + m_Wind[2] * m_Wind[2]));
  const float s2 = s * s;
  const float s3 = s2 * s;

  // Runs from one sixth of a cycle per second in calm to nearly 2.5 in strong wind.
  m_fFlutter += (3.0f - 2.8f / (0.01f * s3 + 1.0f)) * dt * 0.8333333f;
  while (m_fFlutter > 1.0f)
    m_fFlutter -= 1.0f;

  // Calm air has no direction, so the sock keeps its last heading.
  if (s != 0.0f)
    turnHeading(dt, s);
  float d = m_fHeading - getHeading();
  if (d > std::numbers::pi_v<float>)
    d -= 2.0f * std::numbers::pi_v<float>;
  else if (d < -std::numbers::pi_v<float>)
    d += 2.0f * std::numbers::pi_v<float>;
  // A sock in line with the body's heading gives 0.5; a quarter turn, d = π/2, gives 0.75.
  m_fRotation = d / (2.0f * std::numbers::pi_v<float>) + 0.5f;
  if (m_fRotation > 1.0f)
    m_fRotation = MAX_ROTATION;
  else if (m_fRotation < 0.0f)
    m_fRotation = 0.0f;

  advancePhases(m_RollPhases, dt, 5.0f - 4.99f / (0.005f * s3 + 1.0f));
  m_fRoll = wobble(m_RollPhases, 0.035f / (0.02f * s3 + 1.0f) + 0.005f) + 0.5f;

  // Grows with the wind up to 5: a wind of 3 aims at 0.3.
  const float target = s > STANDING_WIND ? STANDING_ELEVATION : 0.1f * s;
  const float held = std::clamp(m_fElevation + (target - m_fElevation) * 5.0f * dt, 0.0f, MAX_ELEVATION);
  advancePhases(m_ElevationPhases, dt, 10.0f - 9.8f / (0.05f * s2 + 1.0f));
  // Added after the clamp, so the stored value can pass the limits by a hair; the next update
  // clamps again.
  m_fElevation = held + wobble(m_ElevationPhases, 0.00095f / (0.01f * s2 + 1.0f) + 0.0005f);
}

void CWindsock::fillArguments(float (&values)[4]) const
{
  values[0] = m_fFlutter;
  values[1] = m_fRotation;
  values[2] = m_fElevation;
  values[3] = m_fRoll;
}

void CWindsock::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  float values[4];
  fillArguments(values);
  for (int i = 0; i < 4; ++i)
  {
    SAnimationVal value;
    value.m_iId = m_Args[i];
    value.setValue(values[i]);
    list.push_back(value);
  }
}

void CWindsock::receiveNetArguments(CCommandMap& arguments)
{
  float values[4];
  fillArguments(values);
  for (int i = 0; i < 4; ++i)
  {
    // Overwrites what the map holds for these arguments with the locally computed values, adding
    // entries that are absent.
    SAnimationVal& value = arguments.findOrInsert(m_Args[i]);
    value.m_iId = m_Args[i];
    value.setValue(values[i]);
    value.m_uFlags = 0;
  }
}
} // namespace SimulationSystem
