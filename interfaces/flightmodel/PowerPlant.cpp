/*
 * Builds an aeroplane's engines and the systems around them from its data, then advances them each
 * step. A step gives every engine the same air, runs them in order against one of two fuel
 * sources, and afterwards updates the classic tanks, the oxygen system where there is one and the
 * impellers. Thrust is not stored: each query asks the engines again through one summing helper.
 */
#include "interfaces/flightmodel/PowerPlant.h"

#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/PipelineSystem.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/flightmodel/PulseJetEngine.h"
#include "interfaces/flightmodel/TurboJetEngine.h"

namespace TVK
{
namespace
{
std::unique_ptr<CEngine> makeEngine(const SAeroplaneData& data, const SEngineData& engine)
{
  if (engine.m_sKind == "jet")
    return std::make_unique<CTurboJetEngine>(engine);
  if (engine.m_sKind == "pulsejet")
    return std::make_unique<CPulseJetEngine>(engine);
  // The search runs to the end, so if two airscrews name this engine the last one wins. With no
  // match the piston engine is given null.
  const SAirscrewData* screw = nullptr;
  for (const SAirscrewData& s : data.m_Airscrews)
    if (s.m_iEngine == engine.m_iNumber)
      screw = &s;
  return std::make_unique<CPistonEngine>(engine, screw);
}

// Each engine's thrust along own x at its position.
template <class F>
void sumThrust(const std::vector<std::unique_ptr<CEngine>>& engines, F thrustOf, CVector3D& force_ocs, CVector3D& moment_ocs)
{
  force_ocs = moment_ocs = CVector3D();
  for (const auto& engine : engines)
  {
    const CVector3D thrust(thrustOf(*engine), 0.0, 0.0);
    force_ocs += thrust;
    // For a thrust T along x the cross product is (0, z·T, −y·T). An engine at z = 2 giving 1000
    // adds 2000 about y, and its equal at z = −2 cancels it.
    moment_ocs += CVector3D(engine->getData().m_Position).cross(thrust);
  }
}
} // namespace

// The data is kept by reference, so it must outlive the power plant.
CPowerPlant::CPowerPlant(const SAeroplaneData& data) : m_Data(data), m_Fuel(data.m_Tanks)
{
  for (const SEngineData& engine : data.m_Engines)
    m_Engines.push_back(makeEngine(data, engine));
  if (data.m_iContentType != CContentType::CONTENT_WWI)
    m_pOxygen = std::make_unique<COxygenSystem>();
  for (const SSirenData& siren : data.m_Sirens)
    m_Impellers.emplace_back(siren);
}

CPowerPlant::~CPowerPlant() = default;

CEngine* CPowerPlant::getEngine(int number, const char* method) const
{
  if (number >= 1 && number <= getEnginesCount())
    return m_Engines[std::size_t(number - 1)].get();
  CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method,
                           "The engine number %i is out of range: [1...%i]!\n\nAirplane model name: \"%s\"", number,
                           getEnginesCount(), m_Data.m_sModelName.c_str());
  return nullptr;
}

SEngineAir CPowerPlant::engineAir(const SAirState& air, double airspeed)
{
  return {air.m_dTemperature, air.m_dPressure, air.m_dDensity, airspeed};
}

void CPowerPlant::setThrottle(double throttle)
{
  for (const auto& engine : m_Engines)
    engine->setThrottle(throttle);
}

void CPowerPlant::place(bool running, bool warm, const SAirState& air, double airspeed)
{
  const SEngineAir around = engineAir(air, airspeed);
  for (const auto& engine : m_Engines)
    engine->place(running, warm, around);
}

void CPowerPlant::simulate(const SAirState& air, double airspeed, double altitude, double dt)
{
  const SEngineAir around = engineAir(air, airspeed);
  double use = 0.0;
  for (std::size_t e = 0; e < m_Engines.size(); ++e)
  {
    CEngine& engine = *m_Engines[e];
    if (m_pPipeline)
    {
      // The feed is asked for before the engine runs and the burnt fuel is reported after it,
      // because the flow is known only once the step is done.
      engine.simulate(around, m_pPipeline->isEngineFed(int(e) + 1), dt);
      m_pPipeline->feedEngine(int(e) + 1, engine.getFuelFlow() * dt);
      continue;
    }
    engine.simulate(around, m_Fuel.isFuelAvailable(), dt);
    use += engine.getFuelFlow() * dt;
  }
  // Drawn once after the loop, so one engine's use cannot change what the next one sees in the
  // same step. With a pipeline set the sum stays 0.
  m_Fuel.consume(use);
  m_Fuel.simulate(dt);
  if (m_pOxygen)
    m_pOxygen->simulate(altitude, dt);
  for (CImpeller& impeller : m_Impellers)
    impeller.simulate(airspeed, dt);
}

void CPowerPlant::calcThrust(double airspeed, double density, CVector3D& force_ocs, CVector3D& moment_ocs) const
{
  sumThrust(m_Engines, [&](const CEngine& e) { return e.calcThrust(airspeed, density); }, force_ocs, moment_ocs);
}

void CPowerPlant::calcSteadyThrust(double throttle, double airspeed, double density, CVector3D& force_ocs,
                                   CVector3D& moment_ocs) const
{
  sumThrust(m_Engines, [&](const CEngine& e) { return e.calcSteadyThrust(throttle, airspeed, density); }, force_ocs,
            moment_ocs);
}

double CPowerPlant::calcMaxThrust(double airspeed, double density) const
{
  CVector3D force, moment;
  calcSteadyThrust(1.0, airspeed, density, force, moment);
  // The x component is the whole force, since the helper sums thrust along x only.
  return force.x;
}
} // namespace TVK
