/*
 * Decides whether a projectile glances off a surface and computes the velocity and attitude it
 * leaves with. The spreads are drawn first, then the angle and speed tests may refuse, and then
 * the velocity is turned about the surface normal and lifted past the surface. The speed factor
 * shrinks with steeper impacts, and the body's attitude is scattered separately from its path.
 * Early returns leave the zero velocity set at the start, which callers read as no ricochet.
 */
#include "effects/ordnance/Ricochet.h"

#include "effects/ordnance/BulletReader.h"
#include "platform/CrtRandom.h"
#include "interfaces/flightmodel/BulletParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace SimulationSystem
{
namespace
{
using TVK::CVector3D;

constexpr std::uint32_t LCG_MULTIPLIER = 1664525u;
constexpr std::uint32_t LCG_INCREMENT = 1013904223u;
constexpr double INVERSE_2_POW_31 = 1.0 / 2147483648.0;
constexpr float PITCH_FACTOR_LIMIT = 0.9f;
// A direction this close to the horizontal plane tumbles about the horizontal side axis.
constexpr double LEVEL_ENOUGH = 0.9;

float unitDraw(CCrtRandom& random)
{
  return float(random.next()) / float(CRT_RAND_MAX);
}

CVector3D normalized(const CVector3D& v)
{
  const double length = v.length();
  return length > 0.0 ? v * (1.0 / length) : v;
}

// Rodrigues: v turned about the unit axis by the angle (right-handed).
CVector3D rotated(const CVector3D& v, const CVector3D& axis, double angle)
{
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return v * c + axis.cross(v) * s + axis * (axis.dot(v) * (1.0 - c));
}

// Uniform in ±range.
double scatter(float range, CCrtRandom& random)
{
  // A draw of 0 gives -range and a draw of CRT_RAND_MAX gives +range.
  return double(float(random.next()) * 2.0f / float(CRT_RAND_MAX) * range - range);
}

CVector3D tumble(const CVector3D& direction, float range, CCrtRandom& random)
{
  // For a steeper direction the z axis serves as the side. It cannot be parallel to a unit
  // direction whose horizontal part is below 0.9, so the cross product below does not vanish.
  const bool level = std::sqrt(direction.x * direction.x + direction.z * direction.z) >= LEVEL_ENOUGH;
  const CVector3D side = normalized(level ? CVector3D(-direction.z, 0.0, direction.x) : CVector3D(0.0, 0.0, 1.0));
  const CVector3D other = normalized(side.cross(direction));
  const CVector3D once = rotated(direction, side, scatter(range, random));
  return rotated(once, other, scatter(range, random));
}
} // namespace

void computeRicochet(TVK::BulletParameters* record, const CVector3D& velocity, const CVector3D& normal,
                     CVector3D& resultVelocity, CVector3D& resultDirection, CCrtRandom& random)
{
  resultVelocity = CVector3D();
  resultDirection = CVector3D(1.0, 0.0, 0.0);
  if (!record || record->m_fVelDecK == 0.0f)
    return;
  // The order of the draws is part of the result, as the generator is shared. Four are taken
  // before the tests, so a refused ricochet uses four and a completed one six.
  const int r1 = random.next();
  const int r2 = random.next();
  float k = record->m_fVelDecK - float(r2) / float(CRT_RAND_MAX) * record->m_fVelDecKRnd;
  // Two further values are derived from r1 by unsigned arithmetic that wraps at 32 bits, without
  // another draw. Read as signed and scaled, they lie within ±1.
  const std::uint32_t x1 = std::uint32_t(r1) * LCG_MULTIPLIER + LCG_INCREMENT;
  const std::uint32_t x2 = x1 * LCG_MULTIPLIER + LCG_INCREMENT;
  const double yaw = double(std::int32_t(x1)) * -INVERSE_2_POW_31 * record->m_fVelDirKRnd;
  // The limit of 0.9 keeps the leaving angle between 0.1 and 1.9 times the incidence, so the
  // projectile does not leave into the surface.
  const double pitch = std::clamp(double(std::int32_t(x2)) * -INVERSE_2_POW_31 * record->m_fVelPitchKRnd,
                                  -double(PITCH_FACTOR_LIMIT), double(PITCH_FACTOR_LIMIT));
  const float largest = record->m_fVelAngMax - unitDraw(random) * record->m_fVelAngMaxRnd;
  const float leastHorizontal = record->m_fVelXMin - unitDraw(random) * record->m_fVelXMinRnd;

  const CVector3D unit = normalized(velocity);
  // Angle between path and surface, 0 when grazing. With the normal pointing out, a dot product of
  // -0.5 gives 120° - 90° = 30°.
  const double incidence = std::acos(std::clamp(normal.dot(unit), -1.0, 1.0)) - M_PI / 2.0;
  if (incidence >= largest || std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) <= leastHorizontal)
    return;
  const CVector3D yawed = rotated(velocity, normal, yaw);
  // Turning about this axis swings the path towards the normal. A head-on hit has no such axis and
  // is refused. With a = 10° and p = 0.5 the turn is 15° and the path leaves at 5°.
  const CVector3D axis = yawed.cross(normal);
  if (axis.length() == 0.0)
    return;
  // Turned past the surface by (2 − p) × a, it leaves at (1 − p) × a.
  const CVector3D leaving = rotated(yawed, normalized(axis), (2.0 - pitch) * incidence);
  if (largest != 0.0f)
  {
    // A configuration without a largest angle loses the whole speed factor.
    const double share = record->m_fVelAngMax != 0.0f ? incidence / record->m_fVelAngMax : 1.0;
    // The share is taken of the configured angle, not the drawn one: 0.1 rad of 0.4 is 0.25, which
    // leaves 0.75 of k.
    k *= float(1.0 - std::clamp(share, 0.01, 1.0));
  }
  resultVelocity = leaving * double(k);
  resultDirection = tumble(normalized(resultVelocity), record->m_fOrientDev, random);
  if (!isFuseArmed(record))
    return;
  // The first armed ricochet starts the timer; later ones raise the count without restarting it.
  if (record->m_iHitCount == 0)
    record->m_fDelayedActionTimer = record->m_fHitDelay;
  ++record->m_iHitCount;
}
} // namespace SimulationSystem
