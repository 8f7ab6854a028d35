// The engine animation of a step: the airscrew and turbo-supercharger members, the cylinder
// phases, and each engine's starter, running, rpm, load, stall, turbo and air-wash commands,
// from which images rebuild the engines' sounds and animation.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/TurboSupercharger.h"

namespace SimulationSystem
{
namespace
{
constexpr int COMMAND_ENGINES = 3;
constexpr int IGNITION_TYPE = 69;
constexpr double STARTER_AUDIBLE = 0.001;
constexpr std::uint32_t STARTER_BIT = 1u;
constexpr std::uint32_t RUNNING_BIT = 0x40u;
constexpr std::uint32_t STALL_BIT = 0x8000u;
// Flag words of the commands: bits, and the two rate classes of the values.
constexpr std::uint16_t BITS = 2;
constexpr std::uint16_t LEVEL = 4;
constexpr std::uint16_t SPEED = 8;

void setBit(CPhysicsBody& body, std::uint32_t bit, bool on)
{
  body.setCommandBits(NET_CMD_ENGINES, on ? bit : 0u, bit, BITS);
}
} // namespace

void CPlane::enginesAnimation(double dt)
{
  for (int k = 0; k < m_nEngines && k < MAX_ENGINES; ++k)
  {
    SPlaneEngine& engine = m_Engines[k];
    if (const TVK::CAirscrew* airscrew = engine.m_pAirscrew)
    {
      engine.m_dPropellerRPM = airscrew->getRPM();
      engine.m_dPropellerPhaseAngle = airscrew->getPhaseAngle();
      engine.m_dPropellerBladeAngle = airscrew->getPitch().m_dBladeAngle;
    }
    advanceEngineRotationEvents(k + 1, dt);
    if (engine.m_pPistonEngine)
      if (const TVK::CTurboSupercharger* turbo = engine.m_pPistonEngine->getPointerToTurboSupercharger())
        engine.m_dTurboRPM = turbo->getRPM();
    const bool starter = engine.m_dStarterVolume > STARTER_AUDIBLE || engine.m_dStarterStartVolume > STARTER_AUDIBLE;
    if (k >= COMMAND_ENGINES)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "SimulationSystem::CPlane::enginesAnimation",
                                    "Only max 3 engines are supported here!");
      continue;
    }
    setBit(*this, STARTER_BIT << k, starter);
    if (starter)
      setCommand(NET_CMD_STARTER + k, float(engine.m_dStarterRPM), SPEED);
    setBit(*this, RUNNING_BIT << k, m_abEngineRunning[k]);
    if (m_abEngineRunning[k])
      setCommand(NET_CMD_LOAD + k, engine.m_fLoadSound, LEVEL);
    setCommand(NET_CMD_RPM + k, float(engine.m_dRPM), SPEED);
    setBit(*this, STALL_BIT << k, engine.m_dStallPeriod > 0.0);
    if (engine.m_dStallPeriod > 0.0)
      setCommand(NET_CMD_STALL + k, float(engine.m_dStallPeriod), LEVEL);
    setCommand(NET_CMD_TURBO + k, float(engine.m_dTurboRPM), SPEED);
    setCommand(NET_CMD_AIR_WASH + k, m_AirWash[k], SPEED);
    if (k == 0 && m_planeType == IGNITION_TYPE)
      setCommand(NET_CMD_IGNITION, float(m_iIgnitionMode), SPEED);
  }
}
} // namespace SimulationSystem
