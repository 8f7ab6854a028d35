// =================================================================================================
// PLACEHOLDERS: the steps of the on-board systems and of later aircraft issues that the owner's
// step calls, in its order. Each does nothing, answers "nothing happened", or (where marked) does
// the least the step needs, until its issue fills it: start-up steps and head shake; pilot
// presence and the pilot controls step (its least: the aircraft's own command controls);
// fuel-system effects (its least: the engines' phases and air wash); sounds; engine
// animation (its least: the running flags and their commands); technical chat; telemetry; the
// radio's ambient flag; the command monitor's group queries.
// =================================================================================================
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/PulseJetEngine.h"
#include "interfaces/flightmodel/TurboJetEngine.h"

namespace SimulationSystem
{
void CPlane::runStartupSteps() {}
void CPlane::pilotPresenceStep(double) {}
void CPlane::setSound(double) {}
void CPlane::technochat(double) {}
void CPlane::setupPlaneTelemetry() {}

// LEAST (waits for the aircraft control step): without a flight-model pilot, a control source or an
// awake pilot every command is released, once; else, with a controller answering for his controls, the
// commanded direction, the trimmer and stabiliser sync and the engine, gear, flap, brake, light,
// gun, bomb and rocket commands alone.
void CPlane::pilotControlsStep(double dt)
{
  const ICrewMember* figure = getPilotBot();
  if (!m_pPilot || m_Release.m_uPilotControlMode == 0 || (figure && figure->getLossOfConsciousness() >= 1.0))
  {
    // Once as the controls go: nothing presses them again meanwhile, and a release at every step
    // would wipe the contact pushes the world's collision pass gathered for this step before it.
    if (!m_bControlsReleased)
      releaseControls();
    m_bControlsReleased = true;
    return;
  }
  m_bControlsReleased = false;
  if (!CPilotControls(*this).getController())
    return;
  checkInputAxesSettings();
  if (!commandedDirectionControl())
  {
    checkReSetTrimmersControl(false);
    adjustableStabilizerControl();
  }
  multiEnginesControl(dt);
  gearFlapsAndBrakesControl();
  lightsControl();
  gunsightControl();
  gunsMove();
  maintenanceRequestButtons(CPilotControls(*this));
  bombsControl();
  rocketsControl();
}

// LEAST (waits for the fuel-system effects issue): of the effects pass, the engines' phases and
// their air wash with each engine's slipstream along its axis; nothing once wrecked.
void CPlane::fuelSystemEffects(double dt)
{
  if (m_bWrecked)
    return;
  advanceEnginePhases(dt);
  for (int i = 0; i < MAX_ENGINES && i < AIR_WASHES; ++i)
  {
    const SPlaneEngine& engine = m_Engines[i];
    double wind = 0.0;
    if (engine.m_pAirscrew)
      wind = engine.m_pAirscrew->getAxisWind();
    else if (engine.m_pTurboJetEngine)
      wind = engine.m_pTurboJetEngine->getParameters().getAirFlowSpeed();
    else if (engine.m_pPulseJetEngine)
      wind = engine.m_pPulseJetEngine->getParameters().getAirFlowSpeed();
    m_EngineAirWash[i].m_dAxisWind = wind;
  }
  setEnginesAirWashData(dt);
}

bool CPlane::isCargoUnloadingCondition()
{
  return false;
}

double CPlane::getFuelFireDuration() const
{
  return 0.0;
}

bool CPlane::isRadioAudible() const
{
  return true;
}

bool CPlane::isGroupLeader() const
{
  return false;
}

bool CPlane::hasSharedGroup() const
{
  return false;
}

// LEAST: the engines' running flags, and what images read of them (command 2002 bits 6..8 and
// the rotation speeds 2006 + i); the engine animation comes with its issue.
void CPlane::enginesAnimation(double)
{
  static constexpr std::uint32_t RUNNING_BITS = 0x1C0;
  static constexpr std::uint16_t REPLICATED = 2;
  std::uint32_t running = 0;
  for (int i = 0; i < MAX_ENGINES; ++i)
  {
    m_abEngineRunning[i] = m_Engines[i].m_pEngine && m_Engines[i].m_pEngine->getState();
    if (i >= SNetImageState::ENGINES || !m_Engines[i].m_pEngine)
      continue;
    running |= m_abEngineRunning[i] ? 1u << (6 + i) : 0u;
    setCommand(NET_CMD_RPM + i, float(m_Engines[i].m_pEngine->getRPM(1)), REPLICATED);
  }
  setCommandBits(NET_CMD_ENGINES, running, RUNNING_BITS & ~running, REPLICATED);
}

} // namespace SimulationSystem
