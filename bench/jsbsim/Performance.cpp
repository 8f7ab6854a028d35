#include "bench/jsbsim/Performance.h"

#include "bench/jsbsim/TestPilot.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace jsbsim
{
namespace
{
constexpr double PERFORMANCE_TICK = CTestPilot::TICK;
constexpr double KMH = 3.6;
// A level run long enough for the speed to settle (its time constant is about 90 s at top speed).
constexpr double LEVEL_RUN = 400.0, LEVEL_MEAN = 30.0;
// Climb speeds tried near sea level (calibrated, km/h), and each climb's length and mean.
constexpr double CLIMB_FROM = 180.0, CLIMB_TO = 400.0, CLIMB_STEP = 10.0;
constexpr double CLIMB_RUN = 40.0, CLIMB_MEAN = 15.0, CLIMB_ALTITUDE = 300.0;
// The ceiling: where the best climb falls to this rate (m/s).
constexpr double CEILING_RATE = 0.5;
constexpr double STALL_ALTITUDE = 1000.0, STALL_START = 280.0 / KMH, STALL_LOSS = 20.0;
// The lowest run stands clear of the ground.
// How far a shipped performance value may stand from a new measurement.
constexpr double SHIPPED_TOLERANCE = 0.02;
constexpr double MAX_TAS_ALTITUDES[] = {100.0, 2000.0, 4000.0, 6000.0, 8000.0, 10000.0};

using TPlane = std::unique_ptr<TVK::CAeroplane>;

TPlane makePlane(const std::string& type)
{
  return TPlane(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType(type.c_str())));
}

bool place(TVK::CAeroplane& plane, double altitude, double speed, double throttle)
{
  const double position[3] = {0.0, altitude, 0.0}, angles[3] = {}, velocity[3] = {speed, 0.0, 0.0}, rotation[3] = {};
  if (plane.setInTheFlight(position, angles, velocity, rotation, true) != TVK::RESULT_OK)
    return false;
  plane.setControl(TVK::CONTROL_THROTTLE, throttle);
  return true;
}

// Full power from a placement at altitude and speed, the pilot's hold before each step: the mean of
// sample over the run's last seconds, or 0 when the placement or a step fails.
template <class H, class S>
double flyHeld(const std::string& type, double altitude, double speed, double run, double last, H hold, S sample)
{
  TPlane plane = makePlane(type);
  if (!plane || !place(*plane, altitude, speed, 1.0))
    return 0.0;
  CTestPilot pilot(*plane);
  double sum = 0.0;
  int count = 0;
  for (double t = 0.0; t < run; t += PERFORMANCE_TICK)
  {
    hold(pilot);
    if (plane->simulate(PERFORMANCE_TICK) != TVK::RESULT_OK)
      return 0.0;
    if (t >= run - last)
      sum += sample(*plane, pilot), ++count;
  }
  return sum / count;
}

// Full power, the altitude held: the true airspeed it settles at (m/s), or 0.
double flyLevel(const std::string& type, double altitude, double startSpeed)
{
  return flyHeld(
    type, altitude, startSpeed, LEVEL_RUN, LEVEL_MEAN, [&](CTestPilot& pilot) { pilot.holdAltitude(altitude); },
    [](const TVK::CAeroplane&, const CTestPilot& pilot) { return pilot.getTrueAirspeed(); });
}

// Full power at a calibrated airspeed from a low altitude: the mean climb rate (m/s).
double flyClimb(const std::string& type, double speed)
{
  return flyHeld(
    type, CLIMB_ALTITUDE, speed, CLIMB_RUN, CLIMB_MEAN,
    [&](CTestPilot& pilot) { pilot.holdSpeed(speed * pilot.getTrueAirspeed() / pilot.getCalibratedAirspeed(), true, 0.1); },
    [](const TVK::CAeroplane& plane, const CTestPilot&) { return plane.getDynamicBody().getVerticalSpeed(); });
}

// From just above the ground at the best climb speed until the climb dies: the seconds to each
// thousand metres, and the ceiling.
bool flyToCeiling(const std::string& type, SPerformance& p)
{
  TPlane plane = makePlane(type);
  const double start = 20.0;
  if (!plane || !place(*plane, start, p.m_dClimbSpeed / KMH, 1.0))
    return false;
  CTestPilot pilot(*plane);
  p.m_ClimbTime = {{0.0, 0.0}};
  double next = 1000.0, window = 0.0, gained = plane->getDynamicBody().getPosition().y;
  for (double t = 0.0; t < 7200.0; t += PERFORMANCE_TICK)
  {
    const double cas = p.m_dClimbSpeed / KMH;
    pilot.holdSpeed(cas * pilot.getTrueAirspeed() / pilot.getCalibratedAirspeed(), true, 0.1);
    if (plane->simulate(PERFORMANCE_TICK) != TVK::RESULT_OK)
      return false;
    const double altitude = plane->getDynamicBody().getPosition().y;
    if (altitude >= next)
      p.m_ClimbTime.emplace_back(next, t + PERFORMANCE_TICK), next += 1000.0;
    // The climb over the last 30 s.
    if ((window += PERFORMANCE_TICK) >= 30.0)
    {
      if ((altitude - gained) / window < CEILING_RATE)
      {
        p.m_dCeiling = altitude;
        return true;
      }
      window = 0.0, gained = altitude;
    }
  }
  return false;
}

// Power off, clean, the altitude held while the speed bleeds away: the lowest calibrated airspeed
// flown before the aircraft sinks away (m/s).
double flyStall(const std::string& type)
{
  TPlane plane = makePlane(type);
  if (!plane || !place(*plane, STALL_ALTITUDE, STALL_START, 0.0))
    return 0.0;
  CTestPilot pilot(*plane);
  double lowest = STALL_START;
  for (double t = 0.0; t < 300.0; t += PERFORMANCE_TICK)
  {
    pilot.holdAltitude(STALL_ALTITUDE);
    if (plane->simulate(PERFORMANCE_TICK) != TVK::RESULT_OK)
      return 0.0;
    if (plane->getDynamicBody().getPosition().y < STALL_ALTITUDE - STALL_LOSS)
      break;
    lowest = std::min(lowest, pilot.getCalibratedAirspeed());
  }
  return lowest;
}

// Placed running on the runway, full power from a standstill with the tail held down: the
// distance to the wheels leaving the ground (m).
double flyGroundRoll(const std::string& type)
{
  TPlane plane = makePlane(type);
  if (!plane)
    return 0.0;
  const TVK::SAeroplaneData& data = plane->getData();
  const double at[3] = {0.0, data.m_dRestHeight, 0.0};
  plane->setOnTheGround(at, 0.0, data.m_dRestPitch, 2);
  plane->setControl(TVK::CONTROL_THROTTLE, 1.0);
  CTestPilot pilot(*plane);
  const TVK::CVector3D from = plane->getDynamicBody().getPosition();
  for (double t = 0.0; t < 120.0; t += PERFORMANCE_TICK)
  {
    pilot.holdAttitude(data.m_dRestPitch);
    if (plane->simulate(PERFORMANCE_TICK) != TVK::RESULT_OK)
      return 0.0;
    if (plane->isInFlight())
    {
      const TVK::CVector3D run = plane->getDynamicBody().getPosition() - from;
      return std::hypot(run.x, run.z);
    }
  }
  return 0.0;
}
} // namespace

bool measurePerformance(const std::string& type, SPerformance& out, std::string& error)
{
  TPlane plane = makePlane(type);
  if (!plane)
  {
    error = "unknown type " + type;
    return false;
  }
  out = SPerformance{};
  const TVK::SAeroplaneData& data = plane->getData();
  out.m_dRatedAltitude = data.m_Performance[1];
  // Started near the published speed only to settle sooner: the result is where the run settles.
  out.m_dTopSpeed = flyLevel(type, out.m_dRatedAltitude, 0.9 * data.m_Performance[0]) * KMH;
  for (double cas = CLIMB_FROM; cas <= CLIMB_TO + 1e-9; cas += CLIMB_STEP)
  {
    const double rate = flyClimb(type, cas / KMH);
    if (rate > out.m_dClimbRate)
      out.m_dClimbRate = rate, out.m_dClimbSpeed = cas;
  }
  double start = 0.9 * data.m_Performance[0];
  for (double altitude : MAX_TAS_ALTITUDES)
  {
    const double tas = flyLevel(type, altitude, start);
    if (tas <= 0.0)
      break;
    out.m_MaxTAS.emplace_back(altitude, tas * KMH);
    start = tas;
  }
  out.m_dStallSpeed = flyStall(type) * KMH;
  out.m_dGroundRoll = flyGroundRoll(type);
  const bool ceiling = out.m_dClimbRate > 0.0 && flyToCeiling(type, out);
  if (out.m_dTopSpeed <= 0.0 || !ceiling || out.m_dStallSpeed <= 0.0 || out.m_dGroundRoll <= 0.0 ||
      out.m_MaxTAS.size() < 2)
  {
    error = "a measuring flight failed";
    return false;
  }
  return true;
}

std::string writePerformanceBlock(const SPerformance& p)
{
  std::string text = "// The AI's performance figures of the type, as the flight model flies it: written by\n"
                     "// jsbsim_compare from its measuring flights (copy its output here when the model changes).\n"
                     "[performance]\n";
  char line[96];
  const auto add = [&](const char* format, auto... values) {
    std::snprintf(line, sizeof(line), format, values...);
    text += line;
  };
  add("MaxClimbCAS = %.0f\n", p.m_dClimbSpeed);
  add("MaxClimbRate = %.1f\n", p.m_dClimbRate);
  add("MaxAltitude = %.0f\n", p.m_dCeiling);
  for (const auto& [altitude, tas] : p.m_MaxTAS)
    add("maxalttas = %.0f, %.0f\n", altitude, tas);
  for (const auto& [altitude, seconds] : p.m_ClimbTime)
    add("climbtime = %.0f, %.0f\n", altitude, seconds);
  return text + "[end]\n";
}

bool comparePerformanceBlock(const std::string& shippedPath, const std::string& measured, std::string& why)
{
  CFGREADER shipped(shippedPath.c_str()), ours;
  ours.LoadFromText(measured, "measured");
  const CFGREADER* a = shipped.GetBlock("performance");
  const CFGREADER* b = ours.GetBlock("performance");
  // The shipped block may also carry the type's own keys (rank, turn speeds): only the measured
  // keys are compared, in their order.
  std::vector<const CFGVARIABLE*> measuredKeys;
  for (int i = 0; a && b && i < a->GetAllVars(); ++i)
    for (int j = 0; j < b->GetAllVars(); ++j)
      if (std::string(a->GetVar(i)->name()) == b->GetVar(j)->name())
      {
        measuredKeys.push_back(a->GetVar(i));
        break;
      }
  if (!a || !b || int(measuredKeys.size()) != b->GetAllVars())
  {
    why = shippedPath + " has no performance block of the measured length";
    return false;
  }
  for (int i = 0; i < b->GetAllVars(); ++i)
  {
    const CFGVARIABLE* x = measuredKeys[std::size_t(i)];
    const CFGVARIABLE* y = b->GetVar(i);
    bool same = std::string(x->name()) == y->name() && x->valueCount() == y->valueCount();
    for (int v = 0; same && v < x->valueCount(); ++v)
      same = std::abs(x->getDouble(v) - y->getDouble(v)) <= std::max(1.0, SHIPPED_TOLERANCE * std::abs(y->getDouble(v)));
    if (!same)
    {
      why = shippedPath + " line " + std::to_string(x->uSrcLine) + " (" + x->name() + ") differs from the measurement";
      return false;
    }
  }
  return true;
}
} // namespace jsbsim
