// =================================================================================================
// PLACEHOLDERS: the steps of the on-board systems and of later aircraft issues that the owner's
// step calls, in its order. Each does nothing, answers "nothing happened", or (where marked) does
// the least the step needs, until its issue fills it: start-up steps and head shake; pilot
// presence and the pilot controls step (its least: the aircraft's own command controls);
// fuel-system effects (its least: the engines' phases and air wash); sounds (its least: the
// engines' state of the step); technical chat; telemetry; the radio's ambient flag; the command
// monitor's group queries.
// =================================================================================================
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/PulseJetEngine.h"
#include "interfaces/flightmodel/Starter.h"
#include "interfaces/flightmodel/TurboJetEngine.h"

namespace SimulationSystem
{
void CPlane::runStartupSteps() {}
void CPlane::pilotPresenceStep(double) {}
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

// LEAST (waits for the sound issue): of the engine half, the engines' state of the step that the
// engine animation and the animation state read; no sound variables.
void CPlane::setSound(double)
{
  static constexpr int IGNITION_TYPE = 69;
  for (int i = 0; i < m_nEngines && i < MAX_ENGINES; ++i)
  {
    SPlaneEngine& record = m_Engines[i];
    TVK::CEngine* engine = record.m_pEngine;
    if (!engine)
      continue;
    m_abEngineRunning[i] = engine->getState();
    record.m_dRPM = engine->getRPM(1);
    record.m_fLoadSound = float(engine->getEngineLoadSound());
    if (m_planeType == IGNITION_TYPE && m_Engines[0].m_pPistonEngine)
      m_iIgnitionMode = m_Engines[0].m_pPistonEngine->getIgnitionMode();
    record.m_dStallPeriod = record.m_pTurboJetEngine ? record.m_pTurboJetEngine->getTurboJetEngineStallPeriod() : 0.0;
    if (TVK::CStarter* starter = engine->getPointerToStarter())
    {
      record.m_dStarterVolume = starter->getStarterSoundVolume();
      record.m_dStarterStartVolume = starter->getStarterStartSoundVolume();
      record.m_dStarterRPM = starter->getStarterRPM();
    }
  }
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

} // namespace SimulationSystem
