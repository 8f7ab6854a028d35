/*
 * Blends the atmosphere's wind at the body with a smoothed random gust into one velocity per
 * update. A body must be bound before readConfig, which takes the landscape from the body's world;
 * without a landscape the ground height stays 0. With no body, update returns early and the last
 * wind stands.
 */
#include "objects/WindForce.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/mission/DBLandscape.h"
#include "objects/DistortedHeightProperty.h"
#include "objects/PhysicsBody.h"

#include <cmath>
#include <cstdlib>

namespace SimulationSystem
{
namespace
{
constexpr unsigned HEIGHT_QUERY = 7;
constexpr float GUST_SMOOTHING = 0.1f;
constexpr float MIN_GUST_FACTOR = 0.001f;

double randomComponent()
{
  return double(std::rand()) / 32767.0 - 0.5;
}
} // namespace

void CWindForce::readConfig(CFGREADER* config)
{
  if (m_pBody)
    m_pLandscape = getWorldLandscape(m_pBody->getWorld());
  if (config)
    m_fGustFactor = config->GetVarFloat("RNDWindFactor", m_fGustFactor);
}

void CWindForce::update(float dt)
{
  if (!m_pBody)
    return;
  const Vec3d p = m_pBody->getWorldPosition();
  double air[3] = {};
  if (const TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::instance())
    atmosphere->getWind(&p[0], false, 1.0, air);
  if (m_fGustFactor > MIN_GUST_FACTOR && (m_fGustTime < 0.0f || m_fTime - m_fGustTime > GUST_PERIOD))
  {
    const Vec3d direction{randomComponent(), randomComponent(), randomComponent()};
    const double size = Math::length(direction);
    m_GustDirection = size > 0.0 ? direction / size : direction;
    m_fGustTime = m_fTime;
  }
  m_fTime += dt;
  // Each call closes a tenth of the gap to the chosen direction, whatever dt is; after 10 calls
  // about 65% of a change is in.
  m_Gust = m_GustDirection * double(GUST_SMOOTHING) + m_Gust * double(1.0f - GUST_SMOOTHING);
  if (m_pBody->getUpdateCount() % GROUND_PERIOD == 0 && m_pLandscape)
    m_fGround = float(m_pLandscape->getHeight(p.x, p.z, nullptr, HEIGHT_QUERY));
  const double h = p.y - double(m_fGround);
  // At 12.5 above the ground the scale is (12.5 - 5) / 15 = 0.5.
  double scale = 1.0;
  if (h <= CALM_HEIGHT)
    scale = 0.0;
  else if (h < FULL_WIND_HEIGHT)
    scale = (h - CALM_HEIGHT) / (FULL_WIND_HEIGHT - CALM_HEIGHT);
  m_Wind = m_Gust * double(m_fGustFactor) + Vec3d{air[0], air[1], air[2]} * scale;
}
} // namespace SimulationSystem
