#include "turrets/TurretAiming.h"

#include "turrets/Turret.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
bool CTurretAiming::getGunAngles(float& yaw, float& pitch) const
{
  const CTurretsPos* pos = m_pTurret->getCurrentPos();
  if (!pos)
    return false;
  const auto& axes = pos->getAxes();
  yaw = axes.size() > 0 ? float(axes[0].offset()) : 0.0f;
  pitch = axes.size() > 1 ? float(axes[1].offset()) : 0.0f;
  return true;
}

bool CTurretAiming::updateAimPoint()
{
  CTurretsPos* pos = m_pTurret->getCurrentPos();
  if (!pos)
    return false;
  for (std::size_t i = 0; i < 2 && i < pos->getAxes().size(); ++i)
    m_Targets[i] = float(pos->getAxes()[i].m_dRestValue);
  m_HasTargets = true;
  return false;
}

void CTurretAiming::setAimDirection(const Vec3f& direction)
{
  CTurretsPos* pos = m_pTurret->getCurrentPos();
  if (!pos)
    return;
  // Into the turret's frame: the rows of its world matrix are its axes.
  const auto& m = m_pTurret->getWorldMatrix();
  float local[3];
  for (int r = 0; r < 3; ++r)
    local[r] = float(m.m[r][0] * direction.x + m.m[r][1] * direction.y + m.m[r][2] * direction.z);
  const float length = std::sqrt(local[0] * local[0] + local[1] * local[1] + local[2] * local[2]);
  if (length <= 0.0f)
    return;
  const float angles[2] = {std::atan2(local[2], local[0]), std::asin(std::clamp(local[1] / length, -1.0f, 1.0f))};
  for (std::size_t i = 0; i < 2 && i < pos->getAxes().size(); ++i)
  {
    const CTurretsAxis& axis = pos->getAxes()[i];
    const double range = axis.m_dMax - axis.m_dMin;
    m_Targets[i] = float(range != 0.0 ? std::clamp((angles[i] - axis.m_dMin) / range, 0.0, 1.0) : axis.m_dRestValue);
  }
  m_HasTargets = true;
}

void CTurretAiming::aim(float dt)
{
  CTurretsPos* pos = m_pTurret->getCurrentPos();
  if (!pos || !m_HasTargets)
    return;
  for (std::size_t i = 0; i < 2 && i < pos->getAxes().size(); ++i)
  {
    CTurretsAxis& axis = pos->getAxes()[i];
    const double range = std::fabs(axis.m_dMax - axis.m_dMin);
    const double travel = range > 0.0 ? axis.m_dAngularSpeed * dt / range : 1.0;
    axis.m_dValue += std::clamp(m_Targets[i] - axis.m_dValue, -travel, travel);
    axis.setValue();
  }
}
} // namespace SimulationSystem
