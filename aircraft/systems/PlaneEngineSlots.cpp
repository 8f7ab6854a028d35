// The aircraft's engine slots kept in step with the flight model, the airscrew discs of the
// aircraft types for the air wash, and the engines' rotation phases and events.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/PulseJetEngine.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "interfaces/flightmodel/TurboJetEngine.h"

#include <algorithm>
#include <vector>

namespace SimulationSystem
{
namespace
{
constexpr double PHASE_RPM_LIMIT = 500.0;
constexpr double PHASE_RPM_PER_REVOLUTION_RATE = 120.0;
constexpr double ROTATION_EVENT_TIME = 0.2;

// An airscrew disc: radius, then x, y, z in the aircraft frame (metres).
struct SAirWashDisc
{
  double m_dRadius;
  double m_Position[3];
};

enum EAirWashLayout
{
  AWL_SINGLE,
  // Engines 1 and 2, the second mirrored in z.
  AWL_TWIN,
  // Engines 1..3 as given.
  AWL_THREE,
};

struct SAirWashRow
{
  std::vector<int> m_Types;
  EAirWashLayout m_eLayout;
  std::vector<SAirWashDisc> m_Discs;
};

const std::vector<SAirWashRow>& airWashRows()
{
  static const std::vector<SAirWashRow> rows = {
    {{1}, AWL_SINGLE, {{1.5, {2.706, 0.0, 0.0}}}},
    {{2, 6, 18, 23, 34, 35, 53, 66}, AWL_SINGLE, {{1.521, {2.409, 0.0, 0.0}}}},
    {{7, 21, 83}, AWL_TWIN, {{1.6, {2.608, -0.258, -2.397}}}},
    {{12},
     AWL_THREE,
     {{1.45, {3.029, -0.329, -4.136}}, {1.45, {5.203, 0.285, 0.0}}, {1.45, {3.029, -0.329, 4.136}}}},
    {{29}, AWL_TWIN, {{1.275, {2.342, -0.352, -1.9}}}},
    // The shipped twin and biplane: their flight models' engine positions and airscrew diameters.
    {{30}, AWL_TWIN, {{1.6, {1.5, -0.2, -2.6}}}},
    {{38}, AWL_SINGLE, {{1.3, {1.1, 0.0, 0.0}}}},
    {{52}, AWL_SINGLE, {{1.981, {5.077, 0.0, 0.0}}}},
    {{55}, AWL_TWIN, {{0.0, {-0.592, -0.72, -2.231}}}},
    {{78}, AWL_SINGLE, {{0.0, {-5.33, 0.816, 0.0}}}},
    {{100}, AWL_SINGLE, {{1.5, {0.0, 0.0, 0.0}}}},
  };
  return rows;
}

// The types the table covers; those of them without a row here have no air wash.
bool isAirWashType(int type)
{
  return (type >= 1 && type <= 84) || type == 100;
}

void setDisc(CEngineAirWash& wash, const SAirWashDisc& disc, double zSign)
{
  wash.m_dRadius = disc.m_dRadius;
  wash.m_Position[0] = disc.m_Position[0];
  wash.m_Position[1] = disc.m_Position[1];
  wash.m_Position[2] = disc.m_Position[2] * zSign;
}

// The two rotation angles and timers of an engine turning at rate (rad/s); a stopped engine raises
// an event when an angle wraps after more than 0.2 s.
void advanceRotationEvents(SPlaneEngine& record, double rate, bool running, double dt)
{
  for (int k = 0; k < 2; ++k)
  {
    record.m_Angles[k] += rate * dt;
    record.m_Timers[k] += dt;
    const bool wraps = record.m_Angles[k] >= record.m_dPeriod || record.m_Angles[k] < 0.0;
    // A running engine's angles are kept within the period too, so they never lose precision; one
    // already within it is left as it is (the reduction would give it back unchanged).
    const bool within = record.m_Angles[k] >= 0.0 && record.m_Angles[k] < record.m_dPeriod;
    if ((running && !within) || (wraps && record.m_Timers[k] > ROTATION_EVENT_TIME))
      record.m_Angles[k] = TVK::CMathematics::reduceToRange(record.m_Angles[k], 0.0, record.m_dPeriod);
    if (!running && wraps && record.m_Timers[k] > ROTATION_EVENT_TIME)
    {
      record.m_Events[k] = 1;
      record.m_Timers[k] = TVK::CMathematics::reduceToRange(record.m_Timers[k], 0.0, ROTATION_EVENT_TIME);
    }
  }
}
} // namespace

CEngineAirWash::CEngineAirWash()
{
  m_Timer.setPeriod(PERIOD);
  m_Timer.simulate(double(TVK::CRandomizer::instance()->getRandom()) * PERIOD);
}

void CPlane::initEnginesAirWashData()
{
  if (!isAirWashType(m_planeType))
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::initEnginesAirWashData",
                                  "Unknoun plane type! m_planeType = %i", m_planeType);
    return;
  }
  for (const SAirWashRow& row : airWashRows())
  {
    if (std::find(row.m_Types.begin(), row.m_Types.end(), m_planeType) == row.m_Types.end())
      continue;
    if (row.m_eLayout == AWL_TWIN)
    {
      setDisc(m_EngineAirWash[0], row.m_Discs[0], 1.0);
      setDisc(m_EngineAirWash[1], row.m_Discs[0], -1.0);
    }
    else
      for (std::size_t i = 0; i < row.m_Discs.size() && i < std::size_t(AIR_WASHES); ++i)
        setDisc(m_EngineAirWash[i], row.m_Discs[i], 1.0);
    return;
  }
}

void CPlane::checkEnginesExist()
{
  const CBatchFactory* factory = getBatchFactory();
  for (int i = 0; i < MAX_ENGINES; ++i)
  {
    TVK::CEngine* engine = m_pAeroplane && i < m_nEngines && i < m_pAeroplane->getEnginesCount()
                             ? m_pAeroplane->getPointerToEngine(i + 1)
                             : nullptr;
    SEngineObjects objects;
    objects.m_pEngine = engine;
    // Each engine class of the flight model has its own kind.
    const TVK::EEngineKind kind = engine ? engine->getKind() : TVK::ENGINE_KIND_PISTON;
    objects.m_pPistonEngine = engine && kind == TVK::ENGINE_KIND_PISTON ? static_cast<TVK::CPistonEngine*>(engine) : nullptr;
    objects.m_pTurboJetEngine =
      engine && kind == TVK::ENGINE_KIND_TURBOJET ? static_cast<TVK::CTurboJetEngine*>(engine) : nullptr;
    objects.m_pPulseJetEngine =
      engine && kind == TVK::ENGINE_KIND_PULSEJET ? static_cast<TVK::CPulseJetEngine*>(engine) : nullptr;
    objects.m_pAirscrew = engine ? m_pAeroplane->getPointerToAirscrew(i + 1) : nullptr;
    if (engine && engine->shouldBeWithAirscrew() && !objects.m_pAirscrew)
      TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, "SimulationSystem::CPlane::checkEnginesExist",
                                    "The pointer to the Airscrew for the Engine #%i is NULL!\n\nAirplane model name: \"%s\"",
                                    i + 1, m_pAeroplane->getModelName().c_str());
    static_cast<SEngineObjects&>(m_Engines[i]) = objects;
    static_cast<SEngineObjects&>(m_fragmentState.m_Engines[i]) = objects;
    m_abEngineRunning[i] = engine && engine->getState();
    if (engine)
      createEngineTrailsEffects(i + 1, factory);
    else if (i < m_nEngines)
      deleteEngineTrailsEffects(i + 1);
    else
      for (CFreeEffectHandle& trail : m_Engines[i].m_Trails)
        trail.release(factory);
  }
}

void CPlane::advanceEnginePhases(double dt)
{
  for (SPlaneEngine& engine : m_Engines)
  {
    if (!engine.m_pPistonEngine)
      continue;
    const double rpm = std::min(engine.m_pPistonEngine->getRPM(1), PHASE_RPM_LIMIT);
    engine.m_dPhase = TVK::CMathematics::reduceToRange(engine.m_dPhase + rpm / PHASE_RPM_PER_REVOLUTION_RATE * dt, 0.0, 1.0);
  }
}

void CPlane::advanceEngineRotationEvents(int engine, double dt)
{
  if (engine < 1 || engine > m_nEngines || engine > MAX_ENGINES || !m_Engines[engine - 1].m_pEngine)
    return;
  SPlaneEngine& record = m_Engines[engine - 1];
  advanceRotationEvents(record, record.m_pEngine->getRPM(1) / TVK::g_RotationSpeedToRPM, m_abEngineRunning[engine - 1], dt);
}

// An image's engine turns its angles by the rpm and running state its owner sent.
void CPlane::netEngineCycleEvents(int engine, double dt)
{
  if (engine < 0 || engine >= m_nEngines || engine >= SNetImageState::ENGINES || !m_Engines[engine].m_pEngine)
    return;
  const SNetEngineImage& image = m_Net.m_Engines[engine];
  advanceRotationEvents(m_Engines[engine], image.m_dRPM / TVK::g_RotationSpeedToRPM, image.m_bRunning, dt);
}
} // namespace SimulationSystem
