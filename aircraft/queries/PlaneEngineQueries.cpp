// The engine, control, pilot-switch and maintenance queries the AI, the mission and the crew read.
// They copy what the flight model and the aircraft's steps keep and change nothing.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/AECS.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/Pilot.h"

namespace SimulationSystem
{
namespace
{
// The control unit's state value above this counts as on.
constexpr double AECS_ON = 0.5;
} // namespace

// Engines are numbered from 1, so engine 1 reads m_Engines[0]. The value is the one
// collectEngineSounds last stored, not a fresh reading, and 0 also stands for an engine number out
// of range.
float CPlane::getEngineParameter(int engine) const
{
  // The count alone does not bound the index: the test against MAX_ENGINES keeps it inside the
  // array when m_nEngines is larger.
  if (engine < 1 || engine > m_nEngines || engine > MAX_ENGINES)
    return 0.0f;
  return float(m_Engines[engine - 1].m_dRPM);
}

// Unlike the other engine queries, this one tells a missing engine (-1) from a stopped one (0).
int CPlane::getEngineOnFlag(int engine) const
{
  if (engine < 1 || engine > m_nEngines || engine > MAX_ENGINES)
    return -1;
  return m_abEngineRunning[engine - 1] ? 1 : 0;
}

// A result of 0 can mean no such engine, no control unit, or a unit whose start mode is 0.
unsigned CPlane::getEngineStartMode(int engine) const
{
  if (!hasEngine(engine))
    return 0;
  const TVK::CAECS* unit = m_Engines[engine - 1].m_pEngine->getPointerToAECS();
  return unit ? unit->getStartMode() : 0;
}

bool CPlane::getEngineAECSFlag(int engine) const
{
  if (!hasEngine(engine))
    return false;
  const TVK::CAECS* unit = m_Engines[engine - 1].m_pEngine->getPointerToAECS();
  return unit && unit->getStateValue() > AECS_ON;
}

double CPlane::getEngineThrottle(int engine) const
{
  return m_pAeroplane ? m_pAeroplane->getEngineThrottle(engine) : 0.0;
}

double CPlane::getControlSystemState() const
{
  return m_pAeroplane ? m_pAeroplane->getPointerToControlSystem()->getFlapsPosition() : 0.0;
}

char CPlane::getFlapsCommand() const
{
  return m_pAeroplane ? m_pAeroplane->getPointerToControlSystem()->getFlapsCommand() : 0;
}

char CPlane::getFlapsPositionCommand() const
{
  return m_pAeroplane ? m_pAeroplane->getPointerToControlSystem()->getFlapsPositionCommand() : 0;
}

bool CPlane::getAirBrakesCommand() const
{
  return m_pAeroplane && m_pAeroplane->getPointerToControlSystem()->getAirBrakesCommand();
}

// The gear is tested apart from the aeroplane, so the lack of either reads as unlocked.
bool CPlane::getTailWheelLockCommand() const
{
  const TVK::CLandingGear* gear = m_pAeroplane ? m_pAeroplane->getPointerToLandingGear() : nullptr;
  return gear && gear->getTailWheelLockCommand();
}

bool CPlane::getAeroplaneFlagA() const
{
  return m_pAeroplane && m_pAeroplane->isInFlight();
}

std::uint8_t CPlane::pilotSwitch(int index) const
{
  return m_pPilot ? m_pPilot->getSwitch(index) : 0;
}

float CPlane::getFuelSystemEffectIntensity(std::int32_t effect) const
{
  // A lookup with find adds no entry for an effect that was never started, which operator[] would
  // do.
  const auto found = m_Effects.m_Pipeline.find(effect);
  return found == m_Effects.m_Pipeline.end() ? 0.0f : float(found->second.m_dIntensity);
}

// Stores the text under its site, replacing an earlier one. A null or empty text leaves what was
// pending, so it cannot be used to clear a site.
void CPlane::setIndexedText(std::int32_t site, const char* text)
{
  if (text && *text)
    m_PendingAttachments[site] = text;
}
} // namespace SimulationSystem
