/*
 * Simulates a take-off, climb, glide and fuel cut for one piston-engined type, then writes the
 * trace as CSV or plots it. The flight is a loop of fixed steps: the plane is advanced, a row is
 * sampled, the stage checks run, and the test pilot sets the controls that the next step will use.
 * Each stage is opened by the time stored by the one before, so they can only follow in order. The
 * averages are taken from the stored rows after the loop, and both writers work from those rows
 * alone.
 */
#include "bench/jsbsim/TakeOff.h"

#include "bench/jsbsim/TestPilot.h"
#include "bench/jsbsim/TracePlot.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/PistonEngine.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

namespace jsbsim
{
namespace
{
// The step has to equal the pilot's own tick, because its integrators multiply by that constant
// and are called once per step.
constexpr double TAKE_OFF_TICK = CTestPilot::TICK;
// Subtracted from kelvin to give degrees Celsius.
constexpr double CELSIUS = 273.15;
// The best-climb speed (m/s) and the attitude (rad) that about keeps it at full power.
constexpr double CLIMB_SPEED = 75.0;
constexpr double CLIMB_ATTITUDE = 0.15;
// Seconds spent in each stage: climbing, gliding with the throttle closed, and flying on after the
// fuel is cut.
constexpr double CLIMB_TIME = 60.0, GLIDE_TIME = 30.0, WINDMILL_TIME = 30.0;

// Reads one row from the plane's present state. The engine columns keep their zero defaults if the
// engine is not a piston engine, and oil or water stays at 0 when the engine has no such system.
STakeOffRow takeOffSample(const TVK::CAeroplane& plane, double time)
{
  STakeOffRow row;
  row.m_dTime = time;
  const TVK::CDynamicBody& body = plane.getDynamicBody();
  TVK::CVector3D tas;
  plane.getVectorTAS_wcs(tas);
  row.m_dAltitude = body.getPosition().y, row.m_dSpeed = tas.length(), row.m_dClimb = body.getVerticalSpeed();
  const auto* engine = dynamic_cast<const TVK::CPistonEngine*>(plane.getPointerToEngine(1));
  if (engine)
  {
    // Manifold pressure is divided by 1000 to turn pascals into the kPa of the row.
    row.m_dRPM = engine->getRPM(), row.m_dManifold = engine->getManifoldPressure() / 1000.0;
    row.m_dHead = engine->getEngineTemperature() - CELSIUS;
    if (engine->getPointerToOilSystem())
      row.m_dOil = engine->getPointerToOilSystem()->getOilTemperature() - CELSIUS;
    if (engine->getPointerToCoolingSystem())
      row.m_dWater = engine->getPointerToCoolingSystem()->getWaterTemperature() - CELSIUS;
    row.m_iRunning = engine->getState();
    row.m_dFuel = plane.getPowerPlant().getFuelSystem().getFuel();
    row.m_uStartMode = engine->getPointerToAECS()->getStartMode();
  }
  return row;
}

// Averages the climb rate of the rows between two times, both ends included. A window without rows
// gives 0 instead of dividing by zero.
double meanClimb(const std::vector<STakeOffRow>& rows, double from, double to)
{
  double sum = 0.0;
  int count = 0;
  for (const STakeOffRow& r : rows)
    if (r.m_dTime >= from && r.m_dTime <= to)
      sum += r.m_dClimb, ++count;
  return count ? sum / count : 0.0;
}
} // namespace

// Flies the whole sequence. The stage times start at -1, meaning not reached, and are set once
// each. With lift-off counted at 40 s, for example, the glide begins at 100 s, the cut comes at
// 130 s and the loop ends at 160 s.
bool flyTakeOff(const std::string& type, STakeOffResult& out, std::string& error)
{
  std::unique_ptr<TVK::CAeroplane> plane(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType(type.c_str())));
  // A null plane and an engine of another kind both end as a null pointer here, so one check
  // covers them. The pointer is borrowed and lives only as long as the plane.
  auto* engine = plane ? dynamic_cast<TVK::CPistonEngine*>(plane->getPointerToEngine(1)) : nullptr;
  if (!engine)
  {
    error = "no piston-engined type " + type;
    return false;
  }
  const TVK::SAeroplaneData& data = plane->getData();
  // Clears what an earlier flight left, which also puts the -1 marks back that the stage checks
  // test. After a later failure the rows flown so far remain in the result.
  out = STakeOffResult{};
  out.m_dStartTime = data.m_Engines[0].m_dColdStartTime;
  out.m_dPublishedClimbRate = data.m_Performance[2];
  const double at[3] = {0.0, data.m_dRestHeight, 0.0};
  plane->setOnTheGround(at, 0.0, data.m_dRestPitch, 0);
  // The brakes hold the aircraft while the engine starts and settles at idle.
  plane->setControl(TVK::CONTROL_BRAKES, 1.0);
  CTestPilot pilot(*plane);
  double time = 0.0, throttleAt = -1.0, climbFrom = -1.0, glideFrom = -1.0, cutAt = -1.0;
  engine->startEngine();
  // The limit of 600 simulated seconds ends a flight in which some stage is never reached.
  while (time < 600.0)
  {
    if (plane->simulate(TAKE_OFF_TICK) != TVK::RESULT_OK)
    {
      error = "the step failed";
      return false;
    }
    time += TAKE_OFF_TICK;
    out.m_Rows.push_back(takeOffSample(*plane, time));
    // A turning engine is not enough: the start mode must also have returned to 0.
    const bool running = engine->getState() && engine->getPointerToAECS()->getStartMode() == 0;
    if (out.m_dStartTook < 0.0 && running)
      out.m_dStartTook = time;
    // Three seconds at idle, then full throttle and the brakes off.
    if (throttleAt < 0.0 && out.m_dStartTook > 0.0 && time >= out.m_dStartTook + 3.0)
    {
      throttleAt = time;
      plane->setControl(TVK::CONTROL_BRAKES, 0.0);
      plane->setControl(TVK::CONTROL_THROTTLE, 1.0);
    }
    // Until full throttle the pilot is not called, so the stick and rudder are left alone on the
    // parked aircraft.
    if (throttleAt < 0.0)
      continue;
    // Lift-off is counted only once the in-flight timer has passed 1. The result is relative to
    // full throttle, while climbFrom keeps the absolute time for the later stages.
    if (out.m_dLiftOff < 0.0 && plane->isInFlight() && plane->getInFlightTimer() > 1.0)
      out.m_dLiftOff = time - throttleAt, climbFrom = time;
    // Reading the lever first means the gear is raised once, not commanded again on every step.
    if (climbFrom > 0.0 && plane->getControl(TVK::CONTROL_GEAR) > 0.0 && out.m_Rows.back().m_dAltitude > 20.0)
      plane->setControl(TVK::CONTROL_GEAR, 0.0);
    // Only the throttle changes: the pilot keeps holding the same speed, now by lowering the nose.
    if (glideFrom < 0.0 && climbFrom > 0.0 && time >= climbFrom + CLIMB_TIME)
      glideFrom = time, plane->setControl(TVK::CONTROL_THROTTLE, 0.0);
    if (cutAt < 0.0 && glideFrom > 0.0 && time >= glideFrom + GLIDE_TIME)
    {
      cutAt = time;
      // Read before the selector is closed, so it is the windmilling speed with fuel still
      // available.
      out.m_dRPMAtCut = engine->getRPM();
      plane->getPointerToFuelSystem()->setFuelSelector(TVK::FUEL_SELECTOR_OFF);
    }
    if (cutAt > 0.0 && time >= cutAt + WINDMILL_TIME)
      break;
    pilot.holdSpeed(CLIMB_SPEED, climbFrom > 0.0, CLIMB_ATTITUDE);
  }
  // An engine that never starts is reported as no lift-off too, since the throttle stage never
  // opens.
  if (climbFrom < 0.0 || cutAt < 0.0)
  {
    error = climbFrom < 0.0 ? "the aircraft never lifted off" : "the flight ended early";
    return false;
  }
  // With the climb from 40 s to 100 s this averages the rows from 70 s to 100 s, leaving out the
  // acceleration and gear retraction.
  out.m_dClimbRate = meanClimb(out.m_Rows, climbFrom + CLIMB_TIME - 30.0, climbFrom + CLIMB_TIME);
  // The first 10 s are skipped while the aircraft settles into the glide, which leaves 20 s to
  // average.
  out.m_dGlideRate = meanClimb(out.m_Rows, glideFrom + 10.0, glideFrom + GLIDE_TIME);
  // An engine that stopped through a failure does not count as stopped by the cut.
  out.m_bStoppedByFuelCut = !engine->getState() && !engine->getPointerToAECS()->isEngineFailure();
  out.m_dRPMAtEnd = engine->getRPM();
  return true;
}

// The header line and the values below must keep the same column order. The stream's state is
// returned, so a file that cannot be opened gives false.
bool writeTakeOffCsv(const std::string& path, const std::vector<STakeOffRow>& rows)
{
  std::ofstream out(path);
  out << "time_s,altitude_m,tas_mps,climb_mps,rpm,manifold_kpa,oil_c,water_c,head_c,fuel_kg,running,start_mode\n";
  // The default of six digits would shorten an altitude of 1234.567 to 1234.57.
  out.precision(10);
  for (const STakeOffRow& r : rows)
    out << r.m_dTime << ',' << r.m_dAltitude << ',' << r.m_dSpeed << ',' << r.m_dClimb << ',' << r.m_dRPM << ','
        << r.m_dManifold << ',' << r.m_dOil << ',' << r.m_dWater << ',' << r.m_dHead << ',' << r.m_dFuel << ','
        << r.m_iRunning << ',' << r.m_uStartMode << '\n';
  return bool(out);
}

bool plotTakeOff(const std::string& path, const std::vector<STakeOffRow>& rows, std::string& error)
{
  // Panels: altitude, airspeed, rpm, manifold pressure, temperatures (oil green, water blue, heads
  // red), fuel.
  constexpr std::array<std::uint8_t, 3> BLUE = {30, 60, 220}, RED = {220, 40, 30}, GREEN = {30, 150, 60};
  using F = double (*)(const STakeOffRow&);
  // Lambdas without captures convert to plain function pointers, so each column is one table
  // entry. A new panel also needs the panel count in the plotPanels call raised.
  const struct
  {
    int m_iPanel;
    F m_fColumn;
    std::array<std::uint8_t, 3> m_Colour;
  } columns[] = {
    {0, [](const STakeOffRow& r) { return r.m_dAltitude; }, BLUE},
    {1, [](const STakeOffRow& r) { return r.m_dSpeed; }, BLUE},
    {2, [](const STakeOffRow& r) { return r.m_dRPM; }, BLUE},
    {3, [](const STakeOffRow& r) { return r.m_dManifold; }, BLUE},
    {4, [](const STakeOffRow& r) { return r.m_dOil; }, GREEN},
    {4, [](const STakeOffRow& r) { return r.m_dWater; }, BLUE},
    {4, [](const STakeOffRow& r) { return r.m_dHead; }, RED},
    {5, [](const STakeOffRow& r) { return r.m_dFuel; }, BLUE},
  };
  std::vector<SPlotSeries> series;
  for (const auto& c : columns)
  {
    SPlotSeries s{c.m_iPanel, c.m_Colour, {}};
    for (const STakeOffRow& r : rows)
      s.m_Points.emplace_back(r.m_dTime, c.m_fColumn(r));
    series.push_back(std::move(s));
  }
  return plotPanels(path, 6, series, error);
}
} // namespace jsbsim
