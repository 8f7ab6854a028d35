#pragma once
// A gun's synchroniser with an airscrew: a shot leaves only while no blade stands in front of the
// muzzle.
namespace TVK
{
class CAirscrew;

class CSynchronizer
{
public:
  // Half the angle about a blade in which the gun holds fire, radians (10°).
  static constexpr double BLOCKED_HALF_ANGLE = 0.17453292519943295;

  // The muzzle's angle in the airscrew's disc (radians, 0 at the blades' zero phase); the
  // airscrew outlives the synchroniser.
  CSynchronizer(const CAirscrew* airscrew, double muzzleAngle) : m_pAirscrew(airscrew), m_dMuzzleAngle(muzzleAngle) {}

  // True without an airscrew or with a broken one: nothing to hit then.
  bool isShotAllowed() const;

private:
  const CAirscrew* m_pAirscrew;
  double m_dMuzzleAngle;
};
} // namespace TVK
