#pragma once
// Our type alone under fire, as a new user would try it: a burst on the left wing root until the
// wing leaves, and hits on the engine until it burns. Each leaves a CSV of life, fire and roll rate.
#include <string>
#include <vector>

namespace jsbsim
{
struct SDamageRow
{
  double m_dTime = 0.0;
  // The hit item's life, the aircraft's life, its strongest fire, the roll rate (deg/s), altitude
  // and climb (m), the engine running (1/0), its rpm and the fire of the wing the engine fire may
  // spread to.
  double m_dItemLife = 1.0, m_dLife = 1.0, m_dFire = 0.0, m_dRollRate = 0.0, m_dAltitude = 0.0, m_dClimb = 0.0;
  int m_iRunning = 0;
  double m_dRPM = 0.0, m_dWingFire = 0.0;
};

struct SDamageResult
{
  std::vector<SDamageRow> m_WingRows, m_EngineRows;
  // The wing: hits until it left, the item named for disconnection, the least roll rate (deg/s)
  // in the second after and the climb before and a second after.
  int m_iWingHits = 0, m_iDisconnected = 0;
  double m_dRollRateAfter = 0.0, m_dClimbBefore = 0.0, m_dClimbAfter = 0.0;
  // The engine: hits until it burnt, seconds from the fire to the engine's stop, whether the
  // fire burnt out and whether it spread to the wing.
  int m_iEngineHits = 0;
  double m_dStoppedAfter = -1.0;
  bool m_bBurntOut = false, m_bSpread = false;
};

bool flyDamage(const std::string& type, unsigned seed, SDamageResult& out, std::string& error);
bool writeDamageCsv(const std::string& path, const std::vector<SDamageRow>& rows);
} // namespace jsbsim
