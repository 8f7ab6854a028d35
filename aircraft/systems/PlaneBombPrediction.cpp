// Where the next bomb would land: the real release for the AI and the bomb sight's line. Both
// search a trajectory only every 0.2 to 0.26 s and glide in between.
#include "aircraft/object/Plane.h"

#include "effects/ordnance/Ballistics.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
// The wait between two searches is this plus a random part of the spread below, so the holders'
// searches do not all keep falling on the same step.
constexpr float BOMB_PREDICTION_REFRESH = 0.2f;
constexpr float BOMB_PREDICTION_REFRESH_SPREAD = 0.06f;
// Below this length the push range gives no usable direction: dropStart then takes straight down,
// which also avoids dividing by a length near zero.
constexpr float BOMB_PREDICTION_MIN_PUSH_RANGE = 0.01f;
// Both predictions give up below this push. The release tests m_dPush and the sight tests m_dFelt,
// its negative, so the two limits are the same one.
constexpr double MIN_PUSH_ACCELERATION = 0.01;
// Share of the way to its target the sight line moves each step.
constexpr double SIGHT_RELAXATION = 0.01;

// LEAST (waits for the world's bomb-sight settings to reach the aircraft library): the simulation
// thread keeps them (inbox message 35); the aircraft uses their defaults: altitude, indicated
// speed, wind direction and wind speed.
constexpr float SIGHT_SETTINGS[4] = {1000.0f, 50.0f, 0.0f, 0.0f};

float nextRefresh()
{
  return BOMB_PREDICTION_REFRESH + BOMB_PREDICTION_REFRESH_SPREAD * TVK::CRandomizer::instance()->getRandom();
}

} // namespace

// What both predictions need to know about the moment of release. dropStart fills it anew for each
// search and nothing is kept between searches.
struct CPlane::SDropStart
{
  // Own axes: the release point and the unit push direction.
  TVK::CVector3D m_Point_ocs;
  TVK::CVector3D m_Push;
  // World: the release point.
  TVK::CVector3D m_Release;
  double m_dRange = 0.0;
  // The felt acceleration along the push, and the push it gives (its negative).
  double m_dFelt = 0.0;
  double m_dPush = 0.0;
  // Time to cover m_dRange from rest under the constant push; zero when the push does not act
  // along the direction.
  double m_dPushTime = 0.0;
};

// Works out where the bomb comes free and how hard it is driven there, from the holder's geometry
// and the aircraft's present acceleration. It uses m_pBody unchecked, so callers must test it
// first.
CPlane::SDropStart CPlane::dropStart(const SBombHolder& holder)
{
  SDropStart start;
  // The release point lies at the far end of the push, so the range is added to the attachment
  // position.
  const double point[3] = {double(holder.m_AttachPos[0]) + holder.m_PushRange[0],
                           double(holder.m_AttachPos[1]) + holder.m_PushRange[1],
                           double(holder.m_AttachPos[2]) + holder.m_PushRange[2]};
  start.m_Point_ocs = TVK::CVector3D(point);
  double release[3] = {};
  calcPosition_wcsByPosition_ocs(point, release);
  start.m_Release = TVK::CVector3D(release);
  const TVK::CVector3D range(holder.m_PushRange[0], holder.m_PushRange[1], holder.m_PushRange[2]);
  start.m_dRange = range.length();
  TVK::CVector3D push(0.0, -1.0, 0.0);
  if (start.m_dRange > BOMB_PREDICTION_MIN_PUSH_RANGE)
    push = range * (1.0 / start.m_dRange);
  // A holder whose object sits on an attach site has its push turned by that site's matrix. The
  // vector is multiplied as a row, and only the 3x3 part is used because a direction has no
  // position.
  if (const SAttachSite* site = holder.m_pObject ? getAttachSiteOfChild(holder.m_pObject) : nullptr)
  {
    const auto& m = site->m_ChildMatrix.m;
    push = TVK::CVector3D(push.x * m[0][0] + push.y * m[1][0] + push.z * m[2][0],
                          push.x * m[0][1] + push.y * m[1][1] + push.z * m[2][1],
                          push.x * m[0][2] + push.y * m[1][2] + push.z * m[2][2]);
  }
  start.m_Push = push;
  // Gravity enters as an upward acceleration, as an accelerometer would feel it. Upright in steady
  // flight a downward push gives m_dFelt of about -9.81 and m_dPush of +9.81; a range of 0.5 then
  // takes sqrt(1.0 / 9.81), about 0.32 s.
  const TVK::CVector3D felt =
    m_pBody->getAcceleration_ocs() +
    m_pBody->getOrientation().calcVector3D_ocsByVector3D_bcs(TVK::CVector3D(0.0, TVK::g_SeaLevelGravitation, 0.0));
  start.m_dFelt = felt.x * push.x + felt.y * push.y + felt.z * push.z;
  start.m_dPush = -start.m_dFelt;
  start.m_dPushTime = start.m_dPush > 0.0 ? std::sqrt(2.0 * start.m_dRange / start.m_dPush) : 0.0;
  return start;
}

// Keeps the impact point of a real release. While the timer runs the point only glides at its last
// rate; when it runs out, a new search sets the rate for the next period. The point is meaningful
// only while the valid flag is set, since the glide does not test it.
void CPlane::calcBombTargeting(SBombHolder& holder, double dt)
{
  // Slot 0 of the timers and flags belongs to the real release, slot 1 to the sight line, so each
  // keeps its own rhythm.
  float& timer = holder.m_PredictionTimer[0];
  bool& valid = holder.m_PredictionValid[0];
  if (timer > 0.0f)
  {
    for (int k = 0; k < 3; ++k)
      holder.m_ImpactPoint[k] += dt * holder.m_ImpactRate[k];
    timer -= float(dt);
    return;
  }
  // The timer restarts before any check, so a failed attempt also waits a full period instead of
  // searching again on the next step.
  timer = nextRefresh();
  auto* ballistics = dynamic_cast<CBallistics*>(holder.m_pObject);
  if (!m_pBody || !ballistics)
    return;
  const SDropStart start = dropStart(holder);
  if (start.m_dPush < MIN_PUSH_ACCELERATION)
  {
    valid = false;
    return;
  }
  const TVK::COrientation& frame = m_pBody->getOrientation();
  // The speed is taken at the release point rather than for the body as a whole, then turned to
  // world axes. The push adds its final speed, acceleration times push time.
  const TVK::CVector3D aircraft = frame.calcVector3D_bcsByVector3D_ocs(m_pBody->calcSpeed_ocsInPoint_ocs(start.m_Point_ocs));
  const TVK::CVector3D pushed =
    frame.calcVector3D_bcsByVector3D_ocs(start.m_Push * (start.m_dPush * start.m_dPushTime));
  const TVK::CVector3D velocity = aircraft + pushed;
  TVK::CVector3D wind;
  if (m_pAtmosphere)
  {
    // Doors not yet fully open delay the drop: at position 0.25 with an open period of 4 s, 3 s
    // remain. This delay only moves the place where the wind is sampled, not the start of the
    // trajectory.
    double opening = 0.0;
    if (m_BombDoors.getCount() > 0 && m_BombDoors.getDoor(0).m_fPosition < 1.0f)
      opening = double(1.0f - m_BombDoors.getDoor(0).m_fPosition) * m_BombDoors.getDoor(0).m_fOpenPeriod;
    double at[3], out[3];
    (start.m_Release + aircraft * (opening + start.m_dPushTime)).toArray(at);
    m_pAtmosphere->getWind(at, false, 1.0, out);
    wind = TVK::CVector3D(out);
  }
  else
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, "SimulationSystem::CPlane::calcBombTargeting",
                                  "ASSERTE!");
  // Without a valid point to glide from, an extra search for a release now supplies one. With a
  // valid point this is skipped, as the glide has already carried it to the present.
  if (!valid)
  {
    // aim takes the start of the fall in this vector and leaves the impact in the same place.
    TVK::CVector3D impact = start.m_Release + aircraft * start.m_dPushTime;
    impact.toArray(holder.m_ImpactPoint);
    valid = ballistics->aim(impact, velocity, wind, m_pTerrain, holder.m_dFlightTime, -1.0);
    if (valid)
      impact.toArray(holder.m_ImpactPoint);
  }
  if (!valid)
    return;
  // The second search starts one period ahead. Dividing the remaining distance by the period makes
  // the glide arrive there just as the next search is due, which also absorbs earlier error: 12 m
  // over 0.24 s gives 50 m/s.
  TVK::CVector3D impact = start.m_Release + aircraft * (start.m_dPushTime + timer);
  if (!ballistics->aim(impact, velocity, wind, m_pTerrain, holder.m_dFlightTime, -1.0))
  {
    valid = false;
    return;
  }
  ((impact - TVK::CVector3D(holder.m_ImpactPoint)) * (1.0 / timer)).toArray(holder.m_ImpactRate);
}

// Keeps the line from the start of the fall to the impact, for level flight at the sight's
// settings instead of the aircraft's real speed. Searches only move the target; the line itself
// follows it between them.
void CPlane::calcBombSightLine(SBombHolder& holder, double dt, float altitude, float speed, float windDirection,
                               float windSpeed)
{
  float& timer = holder.m_PredictionTimer[1];
  bool& valid = holder.m_PredictionValid[1];
  if (timer > 0.0f)
  {
    // The share is per call and does not depend on dt. After 100 steps about 63 percent of the way
    // to a fixed target is covered.
    for (int k = 0; k < 3; ++k)
      holder.m_SightLine[k] += (holder.m_SightLineTarget[k] - holder.m_SightLine[k]) * SIGHT_RELAXATION;
    timer -= float(dt);
    return;
  }
  timer = nextRefresh();
  auto* ballistics = dynamic_cast<CBallistics*>(holder.m_pObject);
  if (!m_pBody || !ballistics)
    return;
  const SDropStart start = dropStart(holder);
  const TVK::COrientation& frame = m_pBody->getOrientation();
  if (start.m_dFelt > -MIN_PUSH_ACCELERATION)
  {
    valid = false;
    const TVK::CVector3D down = frame.calcVector3D_bcsByVector3D_ocs(TVK::CVector3D(0.0, -1.0, 0.0));
    const TVK::CVector3D line(holder.m_SightLine);
    (line + (down - line) * SIGHT_RELAXATION).toArray(holder.m_SightLine);
    return;
  }
  // The sight's settings: nothing of them may be zero.
  const double h = altitude == 0.0f ? 1.0 : double(altitude);
  const double s = speed == 0.0f ? 1.0 : double(speed);
  const double tas = calcTAS(h, s);
  const TVK::CVector3D forward = frame.calcVector3D_bcsByVector3D_ocs(TVK::CVector3D(1.0, 0.0, 0.0));
  // Only the horizontal part of the nose direction counts. Pointing straight up or down leaves
  // none, so a fixed axis stands in and the division by zero is avoided.
  TVK::CVector3D heading(forward.x, 0.0, forward.z);
  const double across = heading.length();
  heading = across > 0.0 ? heading * (1.0 / across) : TVK::CVector3D(1.0, 0.0, 0.0);
  // The wind direction is in radians and relative to the heading: 0 blows along it, and a quarter
  // turn with heading (1, 0, 0) gives (0, 0, -1).
  const double c = std::cos(double(windDirection)), n = std::sin(double(windDirection));
  const TVK::CVector3D wind =
    TVK::CVector3D(heading.x * c + heading.z * n, 0.0, heading.z * c - heading.x * n) * double(windSpeed);
  const TVK::CVector3D velocity = heading * (tas != 0.0 ? tas : s) + wind;
  // The first valid result is put straight into the line, so it does not creep over from a stale
  // one.
  if (!valid)
  {
    const TVK::CVector3D from = start.m_Release + velocity * start.m_dPushTime;
    TVK::CVector3D impact = from;
    double time = 0.0;
    if (ballistics->aim(impact, velocity, wind, m_pTerrain, time, h))
    {
      valid = true;
      (impact - from).toArray(holder.m_SightLine);
      holder.m_dFlightTime = time;
    }
  }
  if (!valid)
    return;
  const TVK::CVector3D from = start.m_Release + velocity * (start.m_dPushTime + timer);
  TVK::CVector3D impact = from;
  double time = 0.0;
  if (!ballistics->aim(impact, velocity, wind, m_pTerrain, time, h))
  {
    valid = false;
    return;
  }
  (impact - from).toArray(holder.m_SightLineTarget);
  // Both predictions write this field. predictBombDrop runs the sight second, so its time stands
  // when both search in the same step.
  holder.m_dFlightTime = time;
}

// Runs both predictions for one holder, then copies the sight's result to the aircraft. Each call
// overwrites that copy, so with several holders the last one served is shown.
void CPlane::predictBombDrop(SBombHolder& holder, double dt)
{
  calcBombTargeting(holder, dt);
  calcBombSightLine(holder, dt, SIGHT_SETTINGS[0], SIGHT_SETTINGS[1], SIGHT_SETTINGS[2], SIGHT_SETTINGS[3]);
  m_bBombSightValid = holder.m_PredictionValid[1];
  for (int k = 0; k < 3; ++k)
    m_BombSightLine[k] = holder.m_SightLine[k];
}
} // namespace SimulationSystem
