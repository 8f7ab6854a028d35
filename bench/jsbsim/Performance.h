#pragma once
// Our type's performance as a test pilot measures it: top level speed, best climb, stall, take-off
// ground roll and ceiling, each flown with a simple autopilot from the placement calls. The AI's
// "performance" block of the type is written from these numbers.
#include <string>
#include <utility>
#include <vector>

namespace jsbsim
{
struct SPerformance
{
  // Top level speed (km/h, true) at the data's rated altitude, and that altitude (m).
  double m_dTopSpeed = 0.0, m_dRatedAltitude = 0.0;
  // Best climb rate near sea level (m/s) and the calibrated airspeed it is flown at (km/h).
  double m_dClimbRate = 0.0, m_dClimbSpeed = 0.0;
  // Clean, power off, 1 g (km/h, calibrated).
  double m_dStallSpeed = 0.0;
  // From the brakes' release at full power to the wheels leaving the runway (m).
  double m_dGroundRoll = 0.0;
  // Where the best climb falls to 0.5 m/s (m).
  double m_dCeiling = 0.0;
  // Top true airspeed (km/h) and seconds of climb from sea level, by altitude (m).
  std::vector<std::pair<double, double>> m_MaxTAS, m_ClimbTime;
};

// false with the reason when the type is unknown or a flight fails.
bool measurePerformance(const std::string& type, SPerformance& out, std::string& error);
// The AI file's "performance" block for the measured numbers.
std::string writePerformanceBlock(const SPerformance& p);
// Whether the shipped AI file's performance block holds the measured values (each within 2 %, or 1
// for small values); false with the first that does not.
bool comparePerformanceBlock(const std::string& shippedPath, const std::string& measured, std::string& why);
} // namespace jsbsim
