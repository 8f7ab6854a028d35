// Flies one of our types through scripted runs beside JSBSim flying the same aircraft (written
// from our data file) and compares their steady values: within 5 % or the exit status is 1 (the
// short-period peaks of the doublet are shown beside them); a
// missing JSBSim executable is status 2. Each run leaves ours.csv, jsbsim.csv and plot.png in the
// output folder. Ours alone then takes off, and fires its guns (and those of the synchronised
// biplane).
//   jsbsim_compare --jsbsim PATH --data DATA_FOLDER --out FOLDER [--type CLASS]
#include "bench/jsbsim/Burst.h"
#include "bench/jsbsim/DamageRun.h"
#include "bench/jsbsim/Performance.h"
#include "bench/jsbsim/Scenario.h"
#include "bench/jsbsim/TakeOff.h"
#include "bench/jsbsim/TracePlot.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
constexpr double TOLERANCE = 0.05;

std::string argument(int argc, char** argv, const char* name, const char* fallback)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0)
      return argv[i + 1];
  return fallback;
}
// Ours alone from a cold start on the runway: the engine runs within the data's start time, the
// climb comes within a quarter of the published rate, the glide sinks and the fuel cut stops the
// engine, its airscrew windmilling down.
bool flyTakeOff(const std::string& type, const std::string& root)
{
  constexpr double CLIMB_TOLERANCE = 0.25;
  jsbsim::STakeOffResult r;
  std::string error;
  if (!jsbsim::flyTakeOff(type, r, error))
  {
    std::printf("takeoff   %s\n", error.c_str());
    return false;
  }
  const std::filesystem::path dir = std::filesystem::path(root) / "runs" / "takeoff";
  std::filesystem::create_directories(dir);
  jsbsim::writeTakeOffCsv((dir / "ours.csv").string(), r.m_Rows);
  if (!jsbsim::plotTakeOff((dir / "plot.png").string(), r.m_Rows, error))
    std::printf("takeoff   %s\n", error.c_str());
  const struct
  {
    bool m_bOk;
    std::string m_sLine;
  } checks[] = {
    {r.m_dStartTook > 0.0 && r.m_dStartTook <= r.m_dStartTime + 0.05,
     "engine running after " + std::to_string(r.m_dStartTook) + " s (data " + std::to_string(r.m_dStartTime) + " s)"},
    {r.m_dLiftOff > 0.0, "lift-off " + std::to_string(r.m_dLiftOff) + " s after full throttle"},
    {std::abs(r.m_dClimbRate - r.m_dPublishedClimbRate) <= CLIMB_TOLERANCE * r.m_dPublishedClimbRate,
     "climb " + std::to_string(r.m_dClimbRate) + " m/s (published " + std::to_string(r.m_dPublishedClimbRate) + ")"},
    {r.m_dGlideRate < 0.0, "glide " + std::to_string(r.m_dGlideRate) + " m/s"},
    {r.m_bStoppedByFuelCut && r.m_dRPMAtEnd < r.m_dRPMAtCut && r.m_dRPMAtEnd > 0.0,
     "fuel cut: rpm " + std::to_string(r.m_dRPMAtCut) + " -> windmilling " + std::to_string(r.m_dRPMAtEnd)},
  };
  bool passed = true;
  for (const auto& c : checks)
  {
    std::printf("takeoff   %-60s %s\n", c.m_sLine.c_str(), c.m_bOk ? "ok" : "FAILED");
    passed = passed && c.m_bOk;
  }
  return passed;
}

// Ours alone under fire: the burst takes the left wing root's life until the wing leaves (the
// aircraft rolls left and sinks), and the engine hit until it burns stops the engine; the fire
// burns out or spreads to the wing tank as the data says.
bool flyDamageRun(const std::string& type, const std::string& root)
{
  constexpr unsigned SEED = 1;
  jsbsim::SDamageResult r;
  std::string error;
  if (!jsbsim::flyDamage(type, SEED, r, error))
  {
    std::printf("damage    %s\n", error.c_str());
    return false;
  }
  const std::filesystem::path dir = std::filesystem::path(root) / "runs" / "damage";
  std::filesystem::create_directories(dir);
  jsbsim::writeDamageCsv((dir / "wing.csv").string(), r.m_WingRows);
  jsbsim::writeDamageCsv((dir / "engine.csv").string(), r.m_EngineRows);
  const struct
  {
    bool m_bOk;
    std::string m_sLine;
  } checks[] = {
    {r.m_iDisconnected == 2, "wing root left after " + std::to_string(r.m_iWingHits) + " hits (item " +
                               std::to_string(r.m_iDisconnected) + ")"},
    {r.m_dRollRateAfter < -10.0, "roll rate within 1 s " + std::to_string(r.m_dRollRateAfter) + " deg/s"},
    {r.m_dClimbAfter < r.m_dClimbBefore, "climb " + std::to_string(r.m_dClimbBefore) + " -> " +
                                            std::to_string(r.m_dClimbAfter) + " m/s"},
    {r.m_dStoppedAfter >= 0.0, "engine fire after " + std::to_string(r.m_iEngineHits) + " hits, engine stopped " +
                                 std::to_string(r.m_dStoppedAfter) + " s later"},
    {r.m_bBurntOut || r.m_bSpread, std::string("fire ") + (r.m_bSpread ? "spread to the wing tank" : "burnt out")},
  };
  bool passed = true;
  for (const auto& c : checks)
  {
    std::printf("damage    %-60s %s\n", c.m_sLine.c_str(), c.m_bOk ? "ok" : "FAILED");
    passed = passed && c.m_bOk;
  }
  return passed;
}

// Each gun's 2 s burst: rounds at the rate within one, the counter falling by the same, a case per
// round, no synchronised round through a blade; a long burst slows the gun, then jams it.
bool fireGuns(const std::string& type, const std::string& data)
{
  jsbsim::SBurstResult r;
  std::string error;
  if (!jsbsim::fireBursts(type, data, r, error))
  {
    std::printf("guns      %s\n", error.c_str());
    return false;
  }
  bool passed = true;
  const auto check = [&](bool ok, const std::string& line) {
    std::printf("guns      %-60s %s\n", line.c_str(), ok ? "ok" : "FAILED");
    passed = passed && ok;
  };
  for (const jsbsim::SGunBurst& b : r.m_Bursts)
  {
    const double expected = b.m_dRate / 60.0 * 2.0;
    check((b.m_bSynchronised || std::abs(b.m_iFired - expected) <= 1.0) && b.m_iFired > 0 &&
            b.m_iCounterFall == b.m_iFired && b.m_iCases == b.m_iFired && b.m_iThroughBlade == 0,
          type + " " + b.m_sType + (b.m_bSynchronised ? " (synchronised)" : "") + ": " + std::to_string(b.m_iFired) +
            " rounds (" + std::to_string(expected) + "), counter -" + std::to_string(b.m_iCounterFall) + ", cases " +
            std::to_string(b.m_iCases) + ", through a blade " + std::to_string(b.m_iThroughBlade));
  }
  check(r.m_dJamAfter > 0.0 && r.m_dRateHot < r.m_dRateCold,
        type + " long burst: " + std::to_string(r.m_dRateCold) + " -> " + std::to_string(r.m_dRateHot) +
          " rounds/min, jammed after " + std::to_string(r.m_dJamAfter) + " s");
  return passed;
}

// Published figures of the original the fighter's data file is taken from that the file itself
// does not carry: the clean power-off stall speed (km/h).
struct SPublished
{
  const char* m_szType;
  double m_dStallSpeed;
};
constexpr SPublished PUBLISHED[] = {{"fighter_a", 161.0}};

bool printCheck(const char* name, double ours, double published)
{
  constexpr double PUBLISHED_TOLERANCE = 0.15;
  const bool ok = std::abs(ours - published) <= PUBLISHED_TOLERANCE * published;
  std::printf("published %-28s ours %10.1f  published %8.1f  %s\n", name, ours, published, ok ? "ok" : "BEYOND 15 %");
  return ok;
}

// The type's measured performance against the published figures (within 15 %), and its AI
// performance block, written from the measurements, against the one the data folder ships.
bool checkPerformance(const std::string& type, const std::string& data, const std::string& root)
{
  jsbsim::SPerformance p;
  std::string error;
  if (!jsbsim::measurePerformance(type, p, error))
  {
    std::printf("published %s\n", error.c_str());
    return false;
  }
  std::unique_ptr<TVK::CAeroplane> plane(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType(type.c_str())));
  const double* figures = plane->getData().m_Performance;
  bool passed = printCheck("top speed at rated alt, km/h", p.m_dTopSpeed, figures[0] * 3.6);
  passed = printCheck("sea-level climb, m/s", p.m_dClimbRate, figures[2]) && passed;
  passed = printCheck("ceiling, m", p.m_dCeiling, figures[3]) && passed;
  for (const SPublished& published : PUBLISHED)
    if (type == published.m_szType)
      passed = printCheck("stall speed, km/h", p.m_dStallSpeed, published.m_dStallSpeed) && passed;
  // No published ground roll of the original is at hand: shown, not judged.
  std::printf("published %-28s ours %10.1f\n", "take-off ground roll, m", p.m_dGroundRoll);
  const std::string block = jsbsim::writePerformanceBlock(p);
  const std::filesystem::path written = std::filesystem::path(root) / "LuaScripts" / "AI" / (type + ".txt");
  std::filesystem::create_directories(written.parent_path());
  std::ofstream(written) << block;
  const std::string shipped = data + "/LuaScripts/AI/" + type + ".txt";
  if (!jsbsim::comparePerformanceBlock(shipped, block, error))
  {
    std::printf("published %s; the measured block is in %s\n", error.c_str(), written.c_str());
    return false;
  }
  std::printf("published %-60s ok\n", ("the AI performance block of " + shipped).c_str());
  return passed;
}
} // namespace

int main(int argc, char** argv)
{
  const std::string executable = argument(argc, argv, "--jsbsim", "");
  const std::string data = argument(argc, argv, "--data", "data");
  const std::string out = argument(argc, argv, "--out", "jsbsim_traces");
  const std::string type = argument(argc, argv, "--type", "fighter_a");
  if (executable.empty() || access(executable.c_str(), X_OK) != 0)
  {
    std::printf("JSBSim executable not found at \"%s\": scripts/setup.sh fetches Debian's flightgear package "
                "(apt-get download flightgear) into build/deb, and the build unpacks JSBSim from it\n",
                executable.c_str());
    return 2;
  }
  TVK::CDebugInfo::setLogSink([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  if (TVK::CAeroplane::loadPlaneTypes((data + "/FlightModels/PlaneTypes.txt").c_str()) < 1)
  {
    std::printf("no aircraft types under %s\n", data.c_str());
    return 1;
  }
  const std::string root = std::filesystem::absolute(out).string();
  bool passed = true;
  // JSBSim flies our own coefficients: it checks the integration, not the fidelity.
  std::printf("integrator cross-check: JSBSim flies the same coefficients; the published figures judge fidelity\n");
  for (const jsbsim::SScenario& scenario : jsbsim::scenarios())
  {
    std::unique_ptr<TVK::CAeroplane> plane(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType(type.c_str())));
    std::string error;
    std::vector<jsbsim::STraceRow> theirs;
    if (!plane || !jsbsim::placeForScenario(*plane, scenario) ||
        !jsbsim::writeJsbsimFiles(*plane, root, type, scenario, error) ||
        !jsbsim::runJsbsim(executable, root, scenario, theirs, error))
    {
      std::printf("%s: %s\n", scenario.m_szName, error.empty() ? "cannot place the aircraft" : error.c_str());
      passed = false;
      continue;
    }
    const std::vector<jsbsim::STraceRow> ours = jsbsim::flyOurs(*plane, scenario);
    const std::filesystem::path dir = std::filesystem::path(root) / "runs" / scenario.m_szName;
    jsbsim::writeCsv((dir / "ours.csv").string(), ours);
    jsbsim::writeCsv((dir / "jsbsim_trace.csv").string(), theirs);
    if (!jsbsim::plotTraces((dir / "plot.png").string(), ours, theirs, error))
      std::printf("%s: %s\n", scenario.m_szName, error.c_str());
    for (const jsbsim::SMeasure& m : jsbsim::measure(scenario, ours, theirs))
    {
      const double difference = std::abs(m.m_dOurs - m.m_dTheirs) / std::max(std::abs(m.m_dTheirs), 1e-9);
      const bool ok = difference <= TOLERANCE;
      passed = passed && (ok || !m.m_bSteady);
      std::printf("%-9s %-28s ours %10.4f  JSBSim %10.4f  %5.1f %%  %s\n", scenario.m_szName, m.m_sName.c_str(),
                  m.m_dOurs, m.m_dTheirs, 100.0 * difference, !m.m_bSteady ? "(transient)" : ok ? "ok" : "BEYOND 5 %");
    }
  }
  passed = flyTakeOff(type, root) && passed;
  passed = flyDamageRun(type, root) && passed;
  passed = fireGuns(type, data) && passed;
  passed = fireGuns("biplane_a", data) && passed;
  passed = checkPerformance(type, data, root) && passed;
  TVK::CAeroplane::clearPlaneTypes();
  return passed ? 0 : 1;
}
