#pragma once
// An explosion as the flight model keeps it: a record of where it went off, how strong it was and
// how long it lives. It does nothing by itself; its step only ages it, and callers read the record
// back to place the blast and its effects.
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/Vector3D.h"

#include <cstdint>

namespace MissionManagerSpace
{
class DBLandscape;
}

namespace TVK
{
struct SRSEExplosionParameters
{
  bool m_bHaveDirection = false;
  CVector3D m_Position;
  // Unit direction the explosion faces (a shell's flight path; up for a bomb on the ground).
  CVector3D m_Direction{0.0, 1.0, 0.0};
  double m_dRadius = 0.0;
  double m_dTNTMass = 0.0;
  double m_dFragments = 0.0;
  // The blast's and the fragments' armour records, each only when it was read.
  ArmorSpecification m_Armor;
  ArmorSpecification m_FragmentArmor;
  bool m_bBlastArmor = false;
  bool m_bFragmentArmor = false;
  // Seconds it lasts after its delay, and over which its animation runs.
  double m_dLiveTime = 0.0;
  double m_dAnimationTime = 1.0;
  // Seconds since it was made; it goes off once the age passes the delay.
  double m_dAge = 0.0;
  double m_dDelay = 0.0;
};

class CRSEExplosion
{
public:
  explicit CRSEExplosion(const SRSEExplosionParameters& parameters) : m_Parameters(parameters) {}

  const SRSEExplosionParameters& getParameters() const { return m_Parameters; }
  SRSEExplosionParameters& getParameters() { return m_Parameters; }
  // Ages it by dt (a negative or non-finite step is refused with a report); false once its
  // delay and live time are over.
  bool simulation(double dt);
  bool isDetonated() const { return m_Parameters.m_dAge >= m_Parameters.m_dDelay; }
  bool isOver() const { return m_Parameters.m_dAge > m_Parameters.m_dDelay + m_Parameters.m_dLiveTime; }

private:
  SRSEExplosionParameters m_Parameters;
};

// Bursts of a distant barrage: each position is uniformly scattered over the disc of the radius
// around the centre (at the centre's height). The generator is the mission's physics one, seeded
// from the mission, so every peer places the same bursts.
class CRSEArtilleryExplosionManager
{
public:
  // A negative or non-finite radius counts as 0.
  CRSEArtilleryExplosionManager(const CVector3D& centre, double radius, std::uint32_t seed);
  // A gun's barrage: bursts about the aimed point, spread along and across the line of fire by
  // these fractions of the range (standard deviations).
  CRSEArtilleryExplosionManager(std::uint32_t seed, float dispersionX, float dispersionZ);

  void setDispersion(float alongX, float acrossZ);
  float getDispersionX() const { return m_fDispersionX; }
  float getDispersionZ() const { return m_fDispersionZ; }
  // The burst of a shell fired from `from` at `to` (only x and z count), on the landscape's ground
  // there (at the target's height without one). A non-finite point is refused with a report.
  RESULT getArtilleryExplosionPos(const CVector3D& from, const CVector3D& to,
                                  const MissionManagerSpace::DBLandscape* landscape, CVector3D& out);

  CVector3D getNextPosition();
  const CVector3D& getCentre() const { return m_Centre; }
  double getRadius() const { return m_dRadius; }

private:
  // 0 ≤ u < 1 from the next state.
  double uniform();
  // A standard normal draw (two uniforms).
  double normal();

  CVector3D m_Centre;
  double m_dRadius = 0.0;
  std::uint32_t m_uState;
  float m_fDispersionX = 0.0f;
  float m_fDispersionZ = 0.0f;
};
} // namespace TVK
