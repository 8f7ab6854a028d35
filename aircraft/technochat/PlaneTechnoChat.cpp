// The technical-chat pass of a player-flown aircraft: the gate, then the engine reports, the
// damage-time and critical modes, the airframe reports and the engine condition, and the tips.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Pilot.h"

namespace SimulationSystem
{
namespace
{
constexpr double WARM_UP_TIME = 2.0;
constexpr int SWITCH_AIR_START = 17;
constexpr int SWITCH_AUTO_THROTTLE_LIMIT = 2;
} // namespace

void CPlane::technochat(double dt)
{
  double passTime = 0.0;
  if (m_TechnoChat.beginPass(dt, passTime))
    technochatPass(passTime);
}

void CPlane::technochatPass(double passTime)
{
  m_TechnoChat.setWorld(getWorld());
  if (m_dFlightModelTime < WARM_UP_TIME)
  {
    m_TechnoChat.m_bAirStart = m_TechnoChat.m_bAutoThrottleLimit = 0;
    m_TechnoChat.m_bAutoPitch = m_TechnoChat.m_bAutoMixture = m_TechnoChat.m_bAutoRadiators = 0;
    m_TechnoChat.m_Reports.m_bParkingBrake = 0;
  }
  if (getPilotBot())
  {
    const std::uint8_t airStart = m_pPilot ? m_pPilot->getSwitch(SWITCH_AIR_START) : 0;
    const std::uint8_t limit = m_pPilot ? m_pPilot->getSwitch(SWITCH_AUTO_THROTTLE_LIMIT) : 0;
    m_TechnoChat.postFlag(8, m_TechnoChat.m_bAirStart, airStart != 0);
    m_TechnoChat.postFlag(9, m_TechnoChat.m_bAutoThrottleLimit, limit != 0);
    technochatEngines();
    technochatDamageModes();
    if (m_pAeroplane)
      technochatReports();
    technochatEngineCondition();
  }
  tipsInTechnochat(passTime);
}
} // namespace SimulationSystem
