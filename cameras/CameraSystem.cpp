#include "cameras/CameraSystem.h"

#include <algorithm>
#include <cmath>

bool CCameraSystem::init(std::uint32_t flags, bool playback)
{
  m_uFlags = flags;
  m_bPlayback = playback;
  return true;
}

void CCameraSystem::setAspectFactor(float factor)
{
  constexpr double PI = 3.14159265358979323846;
  double fov = 2.0 * std::atan(double(factor) * 0.72654253);
  m_fFieldOfView = float(std::clamp(fov, PI / 2.0, 5.0 * PI / 6.0));
}

void CCameraSystem::writeView(SimulationSystem::SViewState&) const {}

void CCameraSystem::forgetObject(SimulationSystem::CGameObject* object)
{
  if (object && object == m_pTarget)
    m_pTarget = nullptr;
}

bool CCameraSystem::getTargetPosition(double position[3]) const
{
  if (!m_pTarget)
    return false;
  for (int i = 0; i < 3; ++i)
    position[i] = m_TargetPosition[i];
  return true;
}

void CCameraSystem::setTarget(SimulationSystem::CGameObject* object, const double position[3])
{
  m_pTarget = object;
  for (int i = 0; i < 3; ++i)
    m_TargetPosition[i] = position ? position[i] : 0.0;
}
