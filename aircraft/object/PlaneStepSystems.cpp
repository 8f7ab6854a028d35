// =================================================================================================
// PLACEHOLDERS: the steps of the on-board systems and of later aircraft issues that the owner's
// step calls, in its order. Each does nothing, answers "nothing happened", or (where marked) does
// the least the step needs, until its issue fills it: start-up steps and head shake; pilot
// presence and the pilot controls step (its least: the aircraft's own command controls);
// technical chat; telemetry; the radio's ambient flag; the command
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

bool CPlane::isCargoUnloadingCondition()
{
  return false;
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
