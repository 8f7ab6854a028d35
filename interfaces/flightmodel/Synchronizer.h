#pragma once
// A gun's synchroniser with an airscrew: a shot leaves only while no blade stands in front of the
// muzzle.
#include "interfaces/flightmodel/Result.h"

#include <vector>

namespace TVK
{
class CAirscrew;

struct SSynchronizerPoint
{
  double m_dAngle = 0.0;
  double m_dValue = 0.0;
};

class CSynchronizer
{
public:
  // Half the angle about a blade in which the gun holds fire, radians (10°).
  static constexpr double BLOCKED_HALF_ANGLE = 0.17453292519943295;
  // A points curve lets a shot go where its value reaches this.
  static constexpr double OPEN_VALUE = 0.5;

  CSynchronizer() = default;
  // The muzzle's angle in the airscrew's disc (radians, 0 at the blades' zero phase); the
  // airscrew outlives the synchroniser.
  CSynchronizer(const CAirscrew* airscrew, double muzzleAngle) : m_pAirscrew(airscrew), m_dMuzzleAngle(muzzleAngle) {}

  void setPointerToAirscrew(const CAirscrew* airscrew) { m_pAirscrew = airscrew; }
  const CAirscrew* getPointerToAirscrew() const { return m_pAirscrew; }
  void setMuzzleAngle(double angle) { m_dMuzzleAngle = angle; }
  // Below this airscrew rpm the gear holds fire; negative is refused.
  RESULT setMinRPM(double rpm);
  double getMinRPM() const { return m_dMinRPM; }
  // A point of the opening curve over the blade phase past the muzzle (radians, one blade pitch
  // periodic): value ≥ OPEN_VALUE lets a shot go. Replaces the blocked-angle rule once given.
  RESULT addSynchronizerPoint(double angle, double value);

  // True without an airscrew or with a broken one: nothing to hit then.
  bool isShotAllowed() const;

private:
  double curveValue(double phase) const;

  const CAirscrew* m_pAirscrew = nullptr;
  double m_dMuzzleAngle = 0.0;
  double m_dMinRPM = 0.0;
  // Sorted by angle.
  std::vector<SSynchronizerPoint> m_Points;
};
} // namespace TVK
