// The pilot's goggles and the oxygen the aircraft offers its crew.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/OxygenSystem.h"

namespace SimulationSystem
{
namespace
{
constexpr std::uint32_t GOGGLES_OXYGEN_SUPPLY_BIT = 0x2000;
constexpr double GOGGLES_FLIGHT_TIME = 3.0;
constexpr double GOGGLES_SPEED = 1.0;
} // namespace

// Running engines, flight or speed call for goggles; a client's aircraft tells its ground state.
bool CPlane::checkReasonToPutOnProtectiveGlasses()
{
  bool reason = false;
  for (int i = 0; i < MAX_ENGINES && !reason; ++i)
    reason = m_abEngineRunning[i];
  if (!reason && isNetworkReplica())
    reason = !m_Net.m_bGround;
  else if (!reason && m_pAeroplane)
    reason = m_pAeroplane->getInFlightTimer() > GOGGLES_FLIGHT_TIME;
  else if (!reason)
  {
    reportNoAeroplane(__LINE__, "SimulationSystem::CPlane::checkReasonToPutOnProtectiveGlasses");
    return false;
  }
  if (!reason)
    reason = Math::length(getVelocity()) > GOGGLES_SPEED;
  return reason;
}

bool CPlane::isOxygenSupplied()
{
  if (!m_pAeroplane)
    return false;
  const TVK::COxygenSystem* oxygen = m_pAeroplane->getPointerToOxygenSystem();
  return oxygen && oxygen->getOxygenFlow() > 0.0;
}

float CPlane::getOxygenFlow() const
{
  const TVK::COxygenSystem* oxygen = m_pAeroplane ? m_pAeroplane->getPointerToOxygenSystem() : nullptr;
  return oxygen ? float(oxygen->getOxygenFlow()) : 0.0f;
}

// A client's aircraft publishes its supply in the engine-state command.
float CPlane::getOxygenSupply()
{
  if (isNetworkReplica())
  {
    std::int32_t state = 0;
    return getCommandValue(CMD_ENGINE_STATE, &state) && (std::uint32_t(state) & GOGGLES_OXYGEN_SUPPLY_BIT) ? 1.0f : 0.0f;
  }
  return isOxygenSupplied() ? 1.0f : 0.0f;
}
} // namespace SimulationSystem
