#pragma once
// Our type alone, as a new pilot would fly it: placed cold on the runway, the engine started,
// full throttle for the take-off roll, lift-off and a climb at the best-climb speed, the throttle
// closed for a glide, then the fuel cut. Its trace (engine and flight) goes to a CSV and a PNG.
#include <string>
#include <vector>

namespace jsbsim
{
struct STakeOffRow
{
  double m_dTime = 0.0;
  double m_dAltitude = 0.0, m_dSpeed = 0.0, m_dClimb = 0.0;
  // Crankshaft rpm, manifold pressure (kPa), oil, water and cylinder-head temperatures (°C), fuel (kg).
  double m_dRPM = 0.0, m_dManifold = 0.0, m_dOil = 0.0, m_dWater = 0.0, m_dHead = 0.0, m_dFuel = 0.0;
  int m_iRunning = 0;
  unsigned m_uStartMode = 0;
};

struct STakeOffResult
{
  std::vector<STakeOffRow> m_Rows;
  // Seconds from the start command to a running engine, and the data's cold start time.
  double m_dStartTook = -1.0, m_dStartTime = 0.0;
  // Seconds from full throttle to lift-off, and the mean climb rate of the climb's last 30 s (m/s).
  double m_dLiftOff = -1.0, m_dClimbRate = 0.0, m_dPublishedClimbRate = 0.0;
  // The glide's mean climb rate (m/s), whether the fuel cut stopped the engine, and the rpm just
  // before the cut and at the end.
  double m_dGlideRate = 0.0;
  bool m_bStoppedByFuelCut = false;
  double m_dRPMAtCut = 0.0, m_dRPMAtEnd = 0.0;
};

// false with the reason when the type is unknown or a step fails.
bool flyTakeOff(const std::string& type, STakeOffResult& out, std::string& error);
bool writeTakeOffCsv(const std::string& path, const std::vector<STakeOffRow>& rows);
bool plotTakeOff(const std::string& path, const std::vector<STakeOffRow>& rows, std::string& error);
} // namespace jsbsim
