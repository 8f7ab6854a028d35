#pragma once
// The scripted runs both flight models fly from the same trimmed state at 50 Hz, their traces and
// the steady values compared.
#include "interfaces/flightmodel/Aeroplane.h"

#include <string>
#include <vector>

namespace jsbsim
{
// One sample of a trace.
struct STraceRow
{
  double m_dTime = 0.0;
  // Horizontal distances and altitude, metres; true airspeed and climb rate, m/s.
  double m_dX = 0.0, m_dAltitude = 0.0, m_dZ = 0.0;
  double m_dSpeed = 0.0, m_dClimb = 0.0;
  // Heading (clockwise), pitch, roll and angle of attack, degrees; pitch rate, deg/s; load factor.
  double m_dHeading = 0.0, m_dPitch = 0.0, m_dRoll = 0.0, m_dAlpha = 0.0, m_dPitchRate = 0.0, m_dLoad = 0.0;
};

inline constexpr double START_ALTITUDE = 1000.0;
inline constexpr double START_SPEED = 300.0 / 3.6;
inline constexpr double STEP = 0.02;

struct SInputStep
{
  double m_dTime;
  const char* m_szProperty;
  double m_dValue;
};

struct SScenario
{
  const char* m_szName;
  double m_dDuration;
  // Bank at the start, degrees.
  double m_dRoll;
  std::vector<SInputStep> m_Steps;
  double m_dAltitude = START_ALTITUDE;
};

// A value of a trace a comparison looks at: steady values must agree, transient ones are shown.
struct SMeasure
{
  std::string m_sName;
  double m_dOurs = 0.0, m_dTheirs = 0.0;
  bool m_bSteady = true;
};


const std::vector<SScenario>& scenarios();
// The 10-minute flight of the timing comparison.
SScenario longFlight();

// Places the aeroplane trimmed at the start state of the scenario.
bool placeForScenario(TVK::CAeroplane& plane, const SScenario& scenario);
// Flies the placed aeroplane through the scenario.
std::vector<STraceRow> flyOurs(TVK::CAeroplane& plane, const SScenario& scenario);

// Writes root/aircraft/<name>/ (aircraft, initial state) and root/scripts/<scenario>.xml for the
// placed aeroplane; false with the reason.
bool writeJsbsimFiles(const TVK::CAeroplane& plane, const std::string& root, const std::string& name,
                      const SScenario& scenario, std::string& error);
// Runs the executable on the scenario's script in root; the trace it wrote.
bool runJsbsim(const std::string& executable, const std::string& root, const SScenario& scenario,
               std::vector<STraceRow>& rows, std::string& error);

std::vector<SMeasure> measure(const SScenario& scenario, const std::vector<STraceRow>& ours,
                              const std::vector<STraceRow>& theirs);
bool writeCsv(const std::string& path, const std::vector<STraceRow>& rows);
} // namespace jsbsim
