// The animation arguments the aircraft computes from its surroundings: the oil film on the
// windscreen, the wheels rolling on the ground and the side pair of a slipping aircraft.
#include "aircraft/object/Plane.h"

#include "aircraft/animation/ArgumentAppend.h"
#include "aircraft/animation/PilotFigure.h"
#include "crew/bot/Bot.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/OilSystem.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Computes the arguments that depend on the aircraft's surroundings and appends them through the
// caller's appender. The oil film combines airspeed, engine and radiator leaks and canopy opening;
// it builds up in a member from step to step, and the share reaching the pilot goes to the bot as
// an exposure level. The wheel step reads the landing gear, stores each wheel's roll and the
// average ground speed, and publishes which wheels roll. The side pair is worked out afresh from
// slip, altitude and lateral speed.
constexpr const char* ANIMATION_SURFACES_METHOD = "SimulationSystem::CPlane::getAnimationState";
constexpr std::uint16_t ANIMATION_SURFACES_PLAIN = 0;
constexpr std::uint16_t ANIMATION_SURFACES_STEP_FLAGS = 4;
constexpr std::uint16_t ANIMATION_SURFACES_REPLICATED = 2;

// The oil film: its per-step constants assume the fixed 0.02 s world step.
constexpr std::int32_t ARG_OIL_FILM = 23000;
constexpr std::int32_t ARG_OIL_SECOND = 23001;
constexpr double FILM_SPEED_SCALE = 0.12;
constexpr double FILM_SPEED_OFFSET = 0.6666666666666666;
constexpr double LEAK_RPM_OFFSET = 50.0;
constexpr double LEAK_RPM_SCALE = 0.004;
constexpr double LEAK_PER_MINUTE = 60.0;
constexpr double FACE_SHARE = 0.05;
constexpr double FILM_SHARE = 0.0016666666666666668;
constexpr double RADIATOR_FILM_SHARE = 0.03333333333333333;
// 0.02 in single precision.
constexpr double FILM_STEP = double(0.02f);

constexpr std::int32_t ARG_WHEEL_WWI = 45400;
constexpr std::int32_t ARG_WHEEL_WWII = 50400;
constexpr int CONTENT_WWI = 2;
// One bit per wheel place in the shared CMD_ENGINE_STATE word; the array's length ties it to
// MAX_WHEELS.
constexpr std::uint32_t WHEEL_BITS[CPlane::MAX_WHEELS] = {0x2, 0x4, 0x8, 0x10};
constexpr int WATER_KIND = 1;
constexpr int ROLL_FREE_SURFACE = 6;
// km/h over 100.
constexpr double ROLL_SCALE = 3.6 * 0.01;
constexpr double ROLL_MIN = 0.001;

constexpr std::int32_t ARG_SIDE[2] = {50010, 50011};
constexpr double SIDE_ALTITUDE = 5.0;
constexpr double SIDE_SLIP = 4.0;
constexpr double SIDE_SCALE = double(0.33333334f);
constexpr double LATERAL_SCALE = 0.7;

// Takes the line from the caller, so that the message points at the check that failed and not at
// this helper.
void surfacesAssertion(int line)
{
  TVK::CDebugInfo::errorMessage(2, 1, 1, line, ANIMATION_SURFACES_METHOD, "ASSERTE!");
}

// Takes the first row of the matrix and scales it to length 1, so that the product of two such
// axes is the cosine of the angle between them.
Vec3f firstAxis(const CPhysicsBody::Mat4d& world)
{
  const Vec3f axis{float(world.m[0][0]), float(world.m[0][1]), float(world.m[0][2])};
  const float length = Math::length(axis);
  // An axis of length 0 is taken as it is.
  return length > 0.0f ? axis * (1.0f / length) : axis;
}
} // namespace

double CPlane::oilFilmSpeedFactor() const
{
  if (!m_pAeroplane)
    return 0.0;
  // Speed recovered from dynamic pressure, v = sqrt(2q / density). The factor below is 0 at a
  // speed of about 5.56 and reaches its limit of 1 at about 13.89.
  const double speed = std::sqrt(2.0 * m_pAeroplane->m_dDynamicPressure / TVK::g_AirDensity);
  // The one-bound limit keeps negative factors down to −1; only a positive one grows the film.
  return TVK::CMathematics::limitValue(speed * FILM_SPEED_SCALE - FILM_SPEED_OFFSET, 1.0);
}

// Adds to face and film instead of assigning them, so the caller has to start both at 0.
void CPlane::oilFilmSources(double& face, double& film) const
{
  for (int k = 0; k < m_nEngines && k < MAX_ENGINES; ++k)
  {
    TVK::CEngine* engine = m_Engines[k].m_pEngine;
    if (!engine || !m_fragmentState.m_Engines[k].m_bFireReachesPilot)
      continue;
    // Weights the leak by engine speed: 50 rpm or less gives nothing, 175 rpm gives 0.5, and 300
    // rpm or more gives 1.
    const double w = TVK::CMathematics::limitValue((m_Engines[k].m_dRPM - LEAK_RPM_OFFSET) * LEAK_RPM_SCALE, 1.0);
    if (w <= 0.0)
      continue;
    const TVK::COilSystem* oil = engine->getPointerToOilSystem();
    if (!oil)
    {
      TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, ANIMATION_SURFACES_METHOD,
                                    "Can not get the pointer to the OilSystem of Engine #%i!\n\nAirplane model name: \"%s\"",
                                    k + 1, getModelName());
      continue;
    }
    const double leak = oil->getOilLeakFromEngine() * LEAK_PER_MINUTE * w;
    // Of the weighted leak per minute, a twentieth counts towards the pilot's face and a
    // six-hundredth towards the windscreen film.
    face += leak * FACE_SHARE;
    film += leak * FILM_SHARE;
  }
  for (const SAeroplaneFragment::SRadiatorEffect& radiator : m_fragmentState.m_OilRadiators)
    if (radiator.m_bInUse)
    {
      face += radiator.m_dValue;
      film += radiator.m_dValue * RADIATOR_FILM_SHARE;
    }
}

double CPlane::pilotFacing() const
{
  ICrewMember* pilot = getPilotBot();
  const CControlled* body = pilot ? pilot->getCrewBody() : nullptr;
  if (!body)
    return 0.0;
  const Vec3f a = firstAxis(body->getWorldMatrix());
  const Vec3f b = firstAxis(getWorldMatrix());
  // 1 when the pilot's body points the same way as the aircraft, 0 when it is turned sideways,
  // negative when it faces backwards.
  return double(a.x * b.x + a.y * b.y + a.z * b.z);
}

void CPlane::oilFilmAnimation(CArgumentAppender& out)
{
  ICrewMember* pilot = getPilotBot();
  const double s = oilFilmSpeedFactor();
  const double opening = getCanopyState();
  double face = 0.0, film = 0.0;
  // Sources are gathered just when they can matter: with enough airspeed, and either a pilot
  // behind an open canopy or a film that is not yet complete.
  if (s > 0.0 && ((opening > 0.0 && pilot) || m_dOilFilm < 1.0))
  {
    oilFilmSources(face, film);
    // A closed canopy makes the opening 0 and so keeps oil off the face, while the film grows
    // regardless of the canopy.
    face *= opening * s;
    film *= s;
    if (face > 0.0 && pilot && pilot->getCrewBody())
    {
      const double c = pilotFacing();
      // A pilot turned away from the direction of flight gets no oil in the face; otherwise the
      // amount shrinks with the angle.
      face = c > 0.0 ? face * c : 0.0;
    }
  }
  face = TVK::CMathematics::limitValue(face, 1.0);
  // Sent on every step, including with 0, so that an earlier exposure does not linger after the
  // leak or the opening ends.
  if (pilot)
    if (auto* bot = pilotFigureAs<CBot>(pilot->getCrewBody()))
      bot->setExposureLevel(float(face));
  // The film carries over between steps and stops at 1. A source of 0.5 adds 0.01 a step, so a
  // bare windscreen is covered after about 100 steps.
  m_dOilFilm = TVK::CMathematics::limitValue(m_dOilFilm + film * FILM_STEP, 1.0);
  out.append(ARG_OIL_FILM, float(m_dOilFilm), ANIMATION_SURFACES_STEP_FLAGS);
  out.append(ARG_OIL_SECOND, 0.0f, ANIMATION_SURFACES_STEP_FLAGS);
}

void CPlane::wheelsAnimation(CArgumentAppender& out)
{
  TVK::CLandingGear* gear = m_pAeroplane->getPointerToLandingGear();
  double sum = 0.0;
  int rolling = 0;
  const std::uint32_t wheels = std::min<std::uint32_t>(m_nWheels, MAX_WHEELS);
  // Every wheel's roll cleared at once (a count known when compiled), the aircraft's own set after.
  for (double& roll : m_WheelRoll)
    roll = 0.0;
  for (std::uint32_t k = 0; k < wheels; ++k)
  {
    double roll = 0.0;
    const std::int32_t item = m_Wheels[k].m_iItem;
    // Item 0 and numbers from m_nItems on are rejected before the item array is indexed. A failed
    // check is reported and leaves that wheel's roll at 0.
    if (item < 1 || unsigned(item) >= m_nItems)
      surfacesAssertion(__LINE__);
    else if (TVK::CWheel* wheel = gear ? gear->getPointerToWheelOfItem(item) : nullptr;
             !m_ppItems || !m_ppItems[item] || !wheel)
      surfacesAssertion(__LINE__);
    else if (item < MAX_ITEMS && m_abItemExists[item] && wheel->isInContact())
    {
      TVK::STerrainProperties surface;
      wheel->getTerrainProperties(surface);
      // A wheel on water counts neither towards the average speed nor as rolling.
      if (surface.m_iKind != WATER_KIND)
      {
        sum += wheel->getGroundSpeed();
        ++rolling;
        // On this surface the wheel still counts towards the average ground speed, but its own
        // roll stays 0.
        if (surface.m_iSurface != ROLL_FREE_SURFACE)
        {
          roll = wheel->getGroundSpeed() * ROLL_SCALE;
          // A speed of 10 gives 0.36 and anything from about 27.8 up gives 1. Tiny and negative
          // speeds become 0, which also keeps the wheel's bit clear.
          roll = roll < ROLL_MIN ? 0.0 : std::min(roll, 1.0);
        }
      }
    }
    m_WheelRoll[k] = roll;
  }
  // With no wheel on the ground the average is 0, which avoids a division by zero.
  m_dAverageGroundSpeed = rolling > 0 ? sum / rolling : 0.0;
  const std::int32_t base = m_contentType == CONTENT_WWI ? ARG_WHEEL_WWI : ARG_WHEEL_WWII;
  std::uint32_t set = 0, clear = 0;
  for (std::uint32_t k = 0; k < wheels; ++k)
    out.append(base + std::int32_t(k), float(m_WheelRoll[k]), ANIMATION_SURFACES_STEP_FLAGS);
  // Runs over MAX_WHEELS and not just the aircraft's own wheels: the places it lacks were zeroed
  // above, so their bits are cleared.
  for (int k = 0; k < MAX_WHEELS; ++k)
    (m_WheelRoll[k] > 0.0 ? set : clear) |= WHEEL_BITS[k];
  m_CommandHints.setWordBits(*this, CMD_ENGINE_STATE, set, clear, ANIMATION_SURFACES_REPLICATED);
}

void CPlane::sidePairAnimation(CArgumentAppender& out) const
{
  // The slip decides first: below its threshold the altitude (a terrain query) changes nothing.
  const double slip = std::fabs(m_pAeroplane->m_dSlipAngle);
  // Either 0 or a slip above 4, so the later test on a covers the altitude condition as well.
  const double a = slip > SIDE_SLIP && getTrueAltitude() > SIDE_ALTITUDE ? slip : 0.0;
  const double w = LATERAL_SCALE * m_pAeroplane->getDynamicBody().getLateralSpeedRatio();
  double g = 0.0, u = 0.0;
  if (a > SIDE_SLIP)
  {
    // Grows from 0 at a slip of 4 to 1 at 7; a slip of 5.5 gives 0.5.
    g = std::min((a - SIDE_SLIP) * SIDE_SCALE, 1.0);
    u = g;
    if (w > 0.0)
      u = (1.0 - std::min(w, LATERAL_SCALE)) * g;
    else if (w < 0.0)
      g = (1.0 + std::max(w, -LATERAL_SCALE)) * g;
  }
  out.append(ARG_SIDE[0], float(g), ANIMATION_SURFACES_PLAIN);
  out.append(ARG_SIDE[1], float(u), ANIMATION_SURFACES_PLAIN);
}
} // namespace SimulationSystem
