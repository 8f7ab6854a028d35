/*
 * Flies scripted scenarios in the plane model and in JSBSim, and reduces both traces to the same
 * named figures. A scenario is plain data: start altitude and roll, duration, and timed control
 * steps that drive both simulators. The plane has to be placed first, and the JSBSim files written
 * before our own flight, because they take the throttle and trim from the plane as it stands and
 * flying changes it. Both runs end up as STraceRow vectors in metres, seconds and degrees, so the
 * measuring code does not care which simulator a trace came from.
 */
#include "bench/jsbsim/Scenario.h"

#include "bench/jsbsim/JsbsimAircraft.h"
#include "interfaces/flightmodel/Constants.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace jsbsim
{
namespace
{
// Degrees in one radian: multiplying gives degrees, dividing gives radians.
constexpr double RAD = 180.0 / TVK::g_Pi;
constexpr double FT = 0.3048;

// Lets one SInputStep serve both simulators: the script writes the property name, and our flight
// looks up the control here. A name that matches none of the four tested ends up as elevator trim,
// so a new property needs its own branch.
int controlOf(const char* property)
{
  // Held as a string so that the tests below compare text and not pointers.
  const std::string p = property;
  if (p == THROTTLE)
    return TVK::CONTROL_THROTTLE;
  if (p == ELEVATOR)
    return TVK::CONTROL_ELEVATOR;
  if (p == AILERON)
    return TVK::CONTROL_AILERON;
  return p == RUDDER ? TVK::CONTROL_RUDDER : TVK::CONTROL_ELEVATOR_TRIM;
}

// Yaw changes sign to become the heading, whereas runJsbsim stores psi unchanged. Keep the units
// here equal to those runJsbsim converts to, or the two traces stop being comparable.
STraceRow sample(const TVK::CAeroplane& plane, double time)
{
  const TVK::CDynamicBody& body = plane.getDynamicBody();
  const TVK::COrientation& o = body.getOrientation();
  TVK::CVector3D tas;
  plane.getVectorTAS_wcs(tas);
  double alpha = 0.0, beta = 0.0;
  plane.calcAnglesOfAttackAndSlipInCoG(alpha, beta, false);
  STraceRow row;
  row.m_dTime = time;
  row.m_dX = body.getPosition().x, row.m_dAltitude = body.getPosition().y, row.m_dZ = body.getPosition().z;
  row.m_dSpeed = tas.length(), row.m_dClimb = body.getVerticalSpeed();
  row.m_dHeading = -o.getYaw() * RAD, row.m_dPitch = o.getPitch() * RAD, row.m_dRoll = o.getRoll() * RAD;
  row.m_dAlpha = alpha * RAD, row.m_dPitchRate = body.getRotationSpeed_ocs().z * RAD, row.m_dLoad = plane.m_dNy;
  return row;
}

// The event at time 0 repeats the plane's current throttle and trim, so JSBSim starts from the
// same control settings.
std::string script(const SScenario& s, const std::string& aircraft, const TVK::CAeroplane& plane)
{
  std::ostringstream out;
  // The default six digits would lose the small time offset used below: 60 - 1e-6 would print as
  // 60 instead of 59.999999.
  out.precision(12);
  out << "<?xml version=\"1.0\"?>\n<runscript name=\"" << s.m_szName << "\">\n <use aircraft=\"" << aircraft
      << "\" initialize=\"" << s.m_szName << "\"/>\n <run start=\"0\" end=\"" << s.m_dDuration << "\" dt=\"" << STEP
      << "\">\n  <event name=\"trim\">\n   <condition>simulation/sim-time-sec ge 0</condition>\n"
      << "   <set name=\"" << THROTTLE << "\" value=\"" << plane.getControl(TVK::CONTROL_THROTTLE) << "\"/>\n"
      << "   <set name=\"" << ELEVATOR_TRIM << "\" value=\"" << plane.getControl(TVK::CONTROL_ELEVATOR_TRIM) << "\"/>\n"
      << "  </event>\n";
  int n = 0;
  // The condition lies a microsecond early, so a simulation time that rounding leaves just short
  // of the step still triggers it on that frame. The counter keeps the event names distinct.
  for (const SInputStep& step : s.m_Steps)
    out << "  <event name=\"input" << ++n << "\">\n   <condition>simulation/sim-time-sec ge " << step.m_dTime - 1e-6
        << "</condition>\n   <set name=\"" << step.m_szProperty << "\" value=\"" << step.m_dValue << "\"/>\n  </event>\n";
  out << " </run>\n</runscript>\n";
  return out.str();
}

bool writeFile(const std::filesystem::path& path, const std::string& text, std::string& error)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path);
  out << text;
  // A stream that failed to open ignores the write and stays failed, so one test covers both
  // cases.
  if (!out)
    error = "cannot write " + path.string();
  return bool(out);
}

// The mean over [from, to] of a column.
template <class F>
double mean(const std::vector<STraceRow>& rows, double from, double to, F column)
{
  double sum = 0.0;
  int count = 0;
  // The margin keeps the rows on the window's borders, whose times may be off by rounding.
  for (const STraceRow& row : rows)
    if (row.m_dTime >= from - 1e-9 && row.m_dTime <= to + 1e-9)
      sum += column(row), ++count;
  return count ? sum / count : 0.0;
}

// The first row at or after the time, or the last row when the trace ends sooner. Rows must be in
// time order and not empty, and the reference lives only as long as they do.
const STraceRow& at(const std::vector<STraceRow>& rows, double time)
{
  for (const STraceRow& row : rows)
    if (row.m_dTime >= time - 1e-9)
      return row;
  return rows.back();
}

// The remainder takes the shorter way round the circle: from 350 to 10 degrees the difference of
// -340 becomes 20, which over 10 s is 2 deg/s. The turn within the window must therefore stay
// under 180 degrees.
double turnRate(const std::vector<STraceRow>& rows, double from, double to)
{
  return std::abs(std::remainder(at(rows, to).m_dHeading - at(rows, from).m_dHeading, 360.0)) / (to - from);
}

// The largest or smallest value of a column in the window. With no row inside, the starting value
// of -1e300 or 1e300 comes back.
template <class F>
double extreme(const std::vector<STraceRow>& rows, double from, double to, F column, bool highest)
{
  double best = highest ? -1e300 : 1e300;
  for (const STraceRow& row : rows)
    if (row.m_dTime >= from && row.m_dTime <= to)
      best = highest ? std::max(best, column(row)) : std::min(best, column(row));
  return best;
}
} // namespace

// The name is also a key: it names the script, the initial state and the run directory, and
// measure picks its figures by it. A rename has to be made there too.
const std::vector<SScenario>& scenarios()
{
  static const std::vector<SScenario> all = {
    {"free", 60.0, 0.0, {}},
    {"throttle", 30.0, 0.0, {{1.0, THROTTLE, 1.0}}},
    {"bank", 20.0, 30.0, {}},
    {"doublet", 10.0, 0.0, {{1.0, ELEVATOR, 0.3}, {1.5, ELEVATOR, -0.3}, {2.0, ELEVATOR, 0.0}}},
    // Full power from below the fighter's critical altitude up through it.
    {"climb", 120.0, 0.0, {{0.5, THROTTLE, 1.0}}, 4500.0},
  };
  return all;
}

// Kept out of scenarios(), so a loop over that list does not fly it. The aileron is deflected for
// one second only, from 120 to 121 s.
SScenario longFlight()
{
  return {"long", 600.0, 0.0, {{60.0, THROTTLE, 1.0}, {120.0, AILERON, 0.05}, {121.0, AILERON, 0.0}}};
}

bool placeForScenario(TVK::CAeroplane& plane, const SScenario& scenario)
{
  // The scenario's roll is in degrees and the model takes radians: 30 becomes about 0.5236.
  const double position[3] = {0.0, scenario.m_dAltitude, 0.0}, angles[3] = {0.0, 0.0, scenario.m_dRoll / RAD};
  const double speed[3] = {START_SPEED, 0.0, 0.0}, rotation[3] = {};
  return plane.setInTheFlight(position, angles, speed, rotation, true) == TVK::RESULT_OK;
}

// Row 0 is the state before the first step, so n steps give n + 1 rows.
std::vector<STraceRow> flyOurs(TVK::CAeroplane& plane, const SScenario& scenario)
{
  std::vector<STraceRow> rows;
  rows.push_back(sample(plane, 0.0));
  // Rounded, because a quotient just under a whole number would lose the last step if truncated.
  const int steps = int(std::lround(scenario.m_dDuration / STEP));
  for (int i = 1; i <= steps; ++i)
  {
    const double time = i * STEP;
    // The interval about to be simulated starts at time - STEP, so an input due at 1.0 s is set
    // just before the interval that starts there and first shows in the following row. An input
    // time must be a multiple of STEP, otherwise no pass matches it.
    for (const SInputStep& step : scenario.m_Steps)
      if (std::abs(step.m_dTime - (time - STEP)) < 1e-9)
        plane.setControl(controlOf(step.m_szProperty), step.m_dValue);
    plane.simulate(STEP);
    rows.push_back(sample(plane, time));
  }
  return rows;
}

bool writeJsbsimFiles(const TVK::CAeroplane& plane, const std::string& root, const std::string& name,
                      const SScenario& scenario, std::string& error)
{
  const std::filesystem::path base(root);
  // JSBSim names its output relative to its root.
  const std::string trace = (std::filesystem::path("runs") / scenario.m_szName / "jsbsim.csv").string();
  // The initial state carries the scenario's name because the script's initialize attribute refers
  // to it by that name. Writing stops at the first failure, which leaves its reason in error.
  return writeFile(base / "aircraft" / name / (name + ".xml"), writeAircraft(plane, name, trace), error) &&
         writeFile(base / "aircraft" / name / (std::string(scenario.m_szName) + ".xml"),
                   writeInitialState(plane, scenario.m_szName), error) &&
         writeFile(base / "scripts" / (std::string(scenario.m_szName) + ".xml"), script(scenario, name, plane), error);
}

// Needs the files of writeJsbsimFiles under the same root.
bool runJsbsim(const std::string& executable, const std::string& root, const SScenario& scenario,
               std::vector<STraceRow>& rows, std::string& error)
{
  // The command changes into this directory before starting JSBSim, so a relative root would be
  // resolved from here and not from the caller's directory.
  const std::filesystem::path work = std::filesystem::path(root) / "runs" / scenario.m_szName;
  std::filesystem::create_directories(work);
  // Without this, a run that writes nothing would leave the previous trace to be read as its
  // result.
  std::filesystem::remove(work / "jsbsim.csv");
  // Our own build paths only, quoted.
  const std::string command = "cd '" + work.string() + "' && '" + executable + "' --root='" + root + "' --script='" +
                              (std::filesystem::path(root) / "scripts" / (std::string(scenario.m_szName) + ".xml")).string() +
                              "' > jsbsim.log 2>&1";
  if (std::system(command.c_str()) != 0)
  {
    error = "JSBSim failed on " + std::string(scenario.m_szName) + ", see " + (work / "jsbsim.log").string();
    return false;
  }
  std::ifstream in(work / "jsbsim.csv");
  std::string line;
  if (!std::getline(in, line))
  {
    error = "JSBSim wrote no trace for " + std::string(scenario.m_szName) + ", see " + (work / "jsbsim.log").string();
    return false;
  }
  // Cells are found by header name, so the order of JSBSim's columns does not matter.
  std::map<std::string, int> columns;
  {
    std::istringstream header(line);
    std::string name;
    // Property columns are named with their full path.
    const std::string prefix = "/fdm/jsbsim/";
    for (int i = 0; std::getline(header, name, ','); ++i)
    {
      // For a blank name the search gives npos, and substr would throw on it; the size bound turns
      // that into an empty name.
      name = name.substr(std::min(name.find_first_not_of(' '), name.size()));
      // "/fdm/jsbsim/velocities/h-dot-fps" is stored as "velocities/h-dot-fps", while "Time" stays
      // as it is.
      columns[name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name] = i;
    }
  }
  const char* needed[] = {"Time", "position/h-sl-meters", "position/distance-from-start-lon-mt",
                          "position/distance-from-start-lat-mt", "velocities/vt-fps", "velocities/h-dot-fps",
                          "attitude/psi-rad", "attitude/theta-rad", "attitude/phi-rad", "aero/alpha-rad",
                          "velocities/q-rad_sec", "accelerations/Nz"};
  // Checked before any row is read, because the map lookup below would add a missing name with
  // index 0 and quietly return the first column.
  for (const char* name : needed)
    if (!columns.count(name))
    {
      error = "JSBSim's trace has no column " + std::string(name);
      return false;
    }
  rows.clear();
  while (std::getline(in, line))
  {
    std::vector<double> v;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ','))
      v.push_back(std::atof(cell.c_str()));
    const auto c = [&](const char* name) { return v[std::size_t(columns[name])]; };
    STraceRow row;
    row.m_dTime = c("Time");
    row.m_dAltitude = c("position/h-sl-meters");
    // Our flights start along x, and heading 0 in JSBSim is north, so the latitude distance
    // becomes x and the longitude distance z.
    row.m_dX = c("position/distance-from-start-lat-mt"), row.m_dZ = c("position/distance-from-start-lon-mt");
    row.m_dSpeed = c("velocities/vt-fps") * FT, row.m_dClimb = c("velocities/h-dot-fps") * FT;
    row.m_dHeading = c("attitude/psi-rad") * RAD, row.m_dPitch = c("attitude/theta-rad") * RAD;
    row.m_dRoll = c("attitude/phi-rad") * RAD, row.m_dAlpha = c("aero/alpha-rad") * RAD;
    row.m_dPitchRate = c("velocities/q-rad_sec") * RAD, row.m_dLoad = c("accelerations/Nz");
    rows.push_back(row);
  }
  return !rows.empty();
}

// Each figure is one function applied to both traces, so the two values cannot differ in how they
// were computed. A name without its own branch gets the closing altitude and speed pair.
std::vector<SMeasure> measure(const SScenario& s, const std::vector<STraceRow>& ours, const std::vector<STraceRow>& theirs)
{
  const auto both = [&](const char* name, auto f, bool steady = true) { return SMeasure{name, f(ours), f(theirs), steady}; };
  const std::string name = s.m_szName;
  const double end = s.m_dDuration;
  if (name == "throttle")
    return {both("climb rate 20..30 s, m/s", [](auto& r) { return mean(r, 20.0, 30.0, [](auto& x) { return x.m_dClimb; }); }),
            both("speed at 30 s, m/s", [end](auto& r) { return at(r, end).m_dSpeed; })};
  if (name == "climb")
    return {both("altitude at 120 s, m", [end](auto& r) { return at(r, end).m_dAltitude; }),
            both("climb rate 100..120 s, m/s", [](auto& r) { return mean(r, 100.0, 120.0, [](auto& x) { return x.m_dClimb; }); }),
            both("speed at 120 s, m/s", [end](auto& r) { return at(r, end).m_dSpeed; })};
  if (name == "bank")
    return {both("turn rate 5..15 s, deg/s", [](auto& r) { return turnRate(r, 5.0, 15.0); }),
            both("load factor 5..15 s", [](auto& r) { return mean(r, 5.0, 15.0, [](auto& x) { return x.m_dLoad; }); })};
  // The rebound is the peak pitch rate after the elevator is centred at 2 s over the size of the
  // lowest rate: a peak of 3 after a low of -6 gives 0.5.
  if (name == "doublet")
    return {both("highest pitch rate, deg/s", [](auto& r) { return extreme(r, 1.0, 4.0, [](auto& x) { return x.m_dPitchRate; }, true); }, false),
            both("lowest pitch rate, deg/s", [](auto& r) { return extreme(r, 1.0, 4.0, [](auto& x) { return x.m_dPitchRate; }, false); }, false),
            both("rebound after the doublet", [](auto& r) { return extreme(r, 2.0, 4.0, [](auto& x) { return x.m_dPitchRate; }, true) /
                                                                  -extreme(r, 1.0, 4.0, [](auto& x) { return x.m_dPitchRate; }, false); }, false),
            both("pitch at 10 s, deg", [end](auto& r) { return at(r, end).m_dPitch; }),
            both("speed at 10 s, m/s", [end](auto& r) { return at(r, end).m_dSpeed; })};
  return {both("altitude at 60 s, m", [end](auto& r) { return at(r, end).m_dAltitude; }),
          both("speed at 60 s, m/s", [end](auto& r) { return at(r, end).m_dSpeed; })};
}

bool writeCsv(const std::string& path, const std::vector<STraceRow>& rows)
{
  std::ofstream out(path);
  out << "time_s,x_m,altitude_m,z_m,tas_mps,climb_mps,heading_deg,pitch_deg,roll_deg,alpha_deg,pitch_rate_degps,load_factor\n";
  // Six digits would write an altitude of 4512.347 as 4512.35.
  out.precision(10);
  for (const STraceRow& r : rows)
    out << r.m_dTime << ',' << r.m_dX << ',' << r.m_dAltitude << ',' << r.m_dZ << ',' << r.m_dSpeed << ',' << r.m_dClimb
        << ',' << r.m_dHeading << ',' << r.m_dPitch << ',' << r.m_dRoll << ',' << r.m_dAlpha << ',' << r.m_dPitchRate
        << ',' << r.m_dLoad << '\n';
  return bool(out);
}
} // namespace jsbsim
