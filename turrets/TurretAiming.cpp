#include "turrets/TurretAiming.h"

#include "turrets/Turret.h"

#include "effects/ordnance/BulletReader.h"
#include "effects/ordnance/FiringTable.h"
#include "interfaces/flightmodel/BulletParameters.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace SimulationSystem
{
namespace
{
// Half the sea-level air density, kg/m³.
constexpr float HALF_AIR_DENSITY = 0.6125f;
} // namespace

CTurretAiming::CTurretAiming(CTurret* turret) : m_pTurret(turret)
{
  const std::int32_t g = turret->getSelectedGun();
  if (const CTurretsGun* gun = turret->getPosGun(g))
  {
    selectFiringTable(g, gun->getAmmunitionSetIndex());
    return;
  }
  m_pFiringTable = std::make_unique<SFiringTable>();
  m_pFiringTable->load(turret->getTargetingScript());
}

CTurretAiming::~CTurretAiming() = default;

void CTurretAiming::selectFiringTable(std::int32_t g, std::int32_t set)
{
  if (m_pFiringTable && m_iFiringTableGun == g && m_iFiringTableSet == set)
    return;
  const CTurretsGun* gun = m_pTurret->getPosGun(g);
  const std::string path = gun ? gun->getParallaxConfigName(set) : std::string(m_pTurret->getTargetingScript());
  if (!path.empty())
  {
    m_pFiringTable = std::make_unique<SFiringTable>();
    m_pFiringTable->load(path.c_str());
    m_iFiringTableGun = g;
    m_iFiringTableSet = set;
  }
  if (!gun || gun->getBulletConfigName(set).empty())
    return;
  IObjectWorld* world = m_pTurret->getWorld();
  const std::string first = gun->getFirstBulletConfigName();
  const CFGREADER* config = world && !first.empty() ? world->getObjectConfig(first.c_str()) : nullptr;
  TVK::BulletParameters bullet;
  if (!config || !readBulletParameters(&bullet, config))
    return;
  // A massless bullet gives no drag correction.
  m_fDragFactor = bullet.m_fMass > 0.0f ? bullet.m_fCx0 * HALF_AIR_DENSITY * bullet.m_fArea / bullet.m_fMass : 0.0f;
}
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
