#pragma once
// The projectiles' drag coefficient by Mach number: Cx_0 up to Mkr, rising to Cx_max at Mach 1 and
// falling to Cx_1 at Mmax. The batch projectiles and the firing-table generator fly by this one law.
#include "interfaces/flightmodel/BulletParameters.h"

namespace SimulationSystem
{
struct SDragLaw
{
  explicit SDragLaw(const TVK::BulletParameters& p)
    : m_fMkr(p.m_fMkr), m_fMmax(p.m_fMmax), m_fCx0(p.m_fCx0), m_fCxMax(p.m_fCxMax), m_fCx1(p.m_fCx1)
  {
  }
  float m_fMkr, m_fMmax, m_fCx0, m_fCxMax, m_fCx1;
};

// 1 / 340.294 m/s, the sound speed the projectiles fly by.
inline constexpr float INVERSE_SOUND_SPEED = 0.0029386354f;

// Both bands are worked out and one taken, so a loop over records runs without branches; a band of
// no width (Mmax or Mkr at 1) stands at the maximum.
[[gnu::always_inline]] inline float dragOf(const SDragLaw& p, float mach)
{
  const float high = p.m_fMmax - 1.0f;
  const float low = 1.0f - p.m_fMkr;
  const float above = p.m_fCxMax + (p.m_fCx1 - p.m_fCxMax) * (mach - 1.0f) / (high != 0.0f ? high : 1.0f);
  const float below = p.m_fCxMax + (p.m_fCx0 - p.m_fCxMax) * (1.0f - mach) / (low != 0.0f ? low : 1.0f);
  const float supersonic = mach > p.m_fMmax ? p.m_fCx1 : (high != 0.0f ? above : p.m_fCxMax);
  const float subsonic = mach < p.m_fMkr ? p.m_fCx0 : (low != 0.0f ? below : p.m_fCxMax);
  return mach > 1.0f ? supersonic : subsonic;
}
} // namespace SimulationSystem
