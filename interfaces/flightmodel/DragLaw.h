#pragma once
// The drag coefficient by Mach number: Cx_0 up to Mkr, rising to Cx_max at Mach 1 and falling to
// Cx_1 at Mmax, Cx_1 beyond. Bullets, batch projectiles, solid stores and the firing tables fly by
// this one law.
#include "interfaces/flightmodel/BulletParameters.h"

namespace TVK
{
struct SDragLaw
{
  SDragLaw() = default;
  explicit SDragLaw(const BulletParameters& p)
    : m_fMkr(p.m_fMkr), m_fMmax(p.m_fMmax), m_fCx0(p.m_fCx0), m_fCxMax(p.m_fCxMax), m_fCx1(p.m_fCx1)
  {
  }
  float m_fMkr = 0.73f;
  float m_fMmax = 1.7f;
  float m_fCx0 = 0.194f;
  float m_fCxMax = 0.375f;
  float m_fCx1 = 0.313f;
};

// 1 / 340.294 m/s, the sound speed the projectiles fly by.
inline constexpr float INVERSE_SOUND_SPEED = 0.0029386354f;

// Both bands are worked out and one taken, so a loop over records runs without branches; a band of
// no width (Mmax or Mkr at 1) stands at the maximum rather than dividing by zero. Single precision
// for the batch loops, double for the bullets and the stores.
template <class T>
[[gnu::always_inline]] inline T dragOf(const SDragLaw& p, T mach)
{
  const T high = T(p.m_fMmax) - T(1);
  const T low = T(1) - T(p.m_fMkr);
  const T above = T(p.m_fCxMax) + (T(p.m_fCx1) - T(p.m_fCxMax)) * (mach - T(1)) / (high != T(0) ? high : T(1));
  const T below = T(p.m_fCxMax) + (T(p.m_fCx0) - T(p.m_fCxMax)) * (T(1) - mach) / (low != T(0) ? low : T(1));
  const T supersonic = mach > T(p.m_fMmax) ? T(p.m_fCx1) : (high != T(0) ? above : T(p.m_fCxMax));
  const T subsonic = mach < T(p.m_fMkr) ? T(p.m_fCx0) : (low != T(0) ? below : T(p.m_fCxMax));
  return mach > T(1) ? supersonic : subsonic;
}
} // namespace TVK
