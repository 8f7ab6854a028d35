/*
 * Holds one piece's life and fire level inside 0..1: non-finite input leaves both as they were,
 * and results are clamped.
 */
#include "interfaces/flightmodel/DamageModel.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
double CDamageModel::damage(double value)
{
  if (std::isfinite(value) && value > 0.0)
    m_dLife = std::max(m_dLife - value, 0.0);
  return m_dLife;
}

double CDamageModel::repair(double share)
{
  if (!std::isfinite(share))
    return m_dLife;
  const double v = std::clamp(share, 0.0, 1.0);
  // Closes that share of the missing life: life 0.4 with share 0.5 gives 0.7. A full share assigns
  // 1.0 outright, so no rounding is left.
  m_dLife = v >= 1.0 ? 1.0 : std::max(m_dLife, m_dLife + (1.0 - m_dLife) * v);
  if (v >= 1.0)
    m_dFire = 0.0;
  return m_dLife;
}

void CDamageModel::setLife(double life)
{
  if (std::isfinite(life))
    m_dLife = std::clamp(life, 0.0, 1.0);
}

double CDamageModel::getSteelFragmentProjectionArea(double mass)
{
  constexpr double STEEL_DENSITY = 7850.0;
  if (!std::isfinite(mass) || mass <= 0.0)
    return 0.0;
  // A 7.85 kg fragment has a side of 0.1 m and shows 0.015 m².
  const double side = std::cbrt(mass / STEEL_DENSITY);
  return 1.5 * side * side;
}

void CDamageModel::setFire(double fire)
{
  if (std::isfinite(fire))
    m_dFire = std::clamp(fire, 0.0, 1.0);
}
} // namespace TVK
