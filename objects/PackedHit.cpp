/*
 * Packs a hit's velocity and normal into small integers and unpacks them again, to within half a
 * unit while they are in range.
 */
#include "objects/PackedHit.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float VELOCITY_UNIT = 0.05f;

// Rounds to the nearest step and limits both signs alike, so a normal's component never packs to
// -128.
int packed(float value, float scale, int limit)
{
  double v = std::floor(double(value) * scale + 0.5);
  return int(std::clamp(v, double(-limit), double(limit)));
}
} // namespace

void SPackedHit::setOffset(Math::Vector<3, float>& v)
{
  const float length = Math::length(v);
  // A speed of 0.01 along x would round to 0 and lose its direction; stretched to 0.05 it packs as
  // 1.
  if (length > 0.0f && length < VELOCITY_UNIT)
    v = v * (VELOCITY_UNIT / length);
  for (int i = 0; i < 3; ++i)
    m_Velocity[i] = std::int16_t(packed(v[i], 1.0f / VELOCITY_UNIT, 32767));
}

void SPackedHit::setNormal(const Math::Vector<3, float>& v)
{
  for (int i = 0; i < 3; ++i)
    m_Normal[i] = std::int8_t(packed(v[i], 127.0f, 127));
}

Math::Vector<3, float> SPackedHit::getOffset() const
{
  return {m_Velocity[0] * VELOCITY_UNIT, m_Velocity[1] * VELOCITY_UNIT, m_Velocity[2] * VELOCITY_UNIT};
}

Math::Vector<3, float> SPackedHit::getNormal() const
{
  return {m_Normal[0] / 127.0f, m_Normal[1] / 127.0f, m_Normal[2] / 127.0f};
}
} // namespace SimulationSystem
