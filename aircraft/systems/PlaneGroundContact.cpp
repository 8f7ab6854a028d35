// The airframe's scrape on the ground: dust or spray, and the crash fire of a hard impact.
#include "aircraft/object/Plane.h"
#include "effects/debris/GroundImpactEffect.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "interfaces/flightmodel/Terrain.h"

namespace SimulationSystem
{
namespace
{
// Watches the airframe for contact with the ground. A call refreshes the airborne bit and the
// smoothed sink speed, then, once the check interval has run, asks the flight model how hard the
// airframe scrapes. A strong enough scrape raises spray on water or dust on land, and a harder one
// away from water can end in a fuel tank explosion, with a chance taken from sink speed, fires and
// leaks.
constexpr std::uint32_t AIRBORNE_BIT = 0x1;
constexpr double GROUND_CONTACT_AIRBORNE_TIME = 3.0;
constexpr double MIN_DUST = 0.001;
constexpr double LAND_DUST = 3.0;
constexpr double CRASH_INTENSITY = 10.0;
// 150 km/h downwards.
constexpr double CRASH_SINK_SPEED = -41.666666666666664;
constexpr int CRASH_FIRE_PLANE_TYPE = 51;
constexpr int GROUND_CONTACT_IMPACT_SIZE = 2;
} // namespace

double CPlane::crashFireChance() const
{
  double b = 100.0;
  // Sinking faster than the limit keeps b at 100 whatever else is wrong. Otherwise the causes add
  // up: an engine fire sum of 1 and a leak give 5 + 25 + 10 = 40, a chance of 0.4 before
  // getDamageable() scales it.
  if (!(m_dSmoothedVerticalSpeed < CRASH_SINK_SPEED))
  {
    const TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem();
    b = 5.0 + 25.0 * engineFireLevelsSum();
    if (const_cast<CPlane*>(this)->isFuelTanksFire())
      b += 50.0;
    if (fuel && fuel->getFuelLeak() > 0.0)
      b += 10.0;
  }
  return getDamageable() * TVK::CMathematics::limitValue(b * 0.01, 1.0);
}

void CPlane::checkGroundCollision(double dt)
{
  setCommandBits(CMD_ENGINE_STATE, m_pAeroplane->getInFlightTimer() > GROUND_CONTACT_AIRBORNE_TIME ? AIRBORNE_BIT : 0u,
                 AIRBORNE_BIT, 2);
  // Closes the share dt of the gap, a time constant of one second: dt = 0.02 closes 2 %. It stands
  // before the interval check so that no step is left out of the average.
  if (m_pBody)
    m_dSmoothedVerticalSpeed += (m_pBody->getSpeed_bcs().y - m_dSmoothedVerticalSpeed) * dt;
  m_dGroundCheckTimer += dt;
  if (!(m_dGroundCheckTimer > GROUND_CHECK_INTERVAL))
    return;
  TVK::CVector3D point;
  const double intensity = m_pAeroplane->getDust(point);
  if (intensity <= MIN_DUST || m_dFlightModelTime <= GROUND_CONTACT_AIRBORNE_TIME)
    return;
  if (m_pTerrain && m_pTerrainPoint)
  {
    m_pTerrainPoint->m_Position = point;
    const bool water = m_pTerrain->getTerrainSurfaceType(point.x, point.z) == TVK::SURFACE_WATER;
    TVK::STerrainProperties properties;
    m_pTerrain->getTerrainProperties(point.x, point.z, properties);
    m_pTerrainPoint->m_Properties = properties;
    const bool dust = intensity > LAND_DUST && !raisesNoGroundEffect(properties);
    if (water || dust)
    {
      // Restarted only when an effect is raised, so a contact too weak for one is tested again on
      // the next call.
      m_dGroundCheckTimer = 0.0;
      calcGroundImpactEffect(nullptr, getWorld(), {getAttr().m_CountryID, getId()}, point.x, point.z, GROUND_CONTACT_IMPACT_SIZE,
                             1.0f, water);
    }
    // Water ends the check here, so no crash fire follows on it.
    if (water)
      return;
  }
  else
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::checkGroundCollision", "ASSERTE!");
  if (intensity > CRASH_INTENSITY && (m_contentType == TVK::CContentType::CONTENT_WWI || m_planeType == CRASH_FIRE_PLANE_TYPE) &&
      TVK::CRandomizer::instance()->isEvent(float(crashFireChance())))
    explosionFuelTanks(-1);
}
} // namespace SimulationSystem
