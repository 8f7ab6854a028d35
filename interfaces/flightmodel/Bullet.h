#pragma once
// A projectile's point-mass flight (gravity, drag by Mach number, the mission's wind), the aiming
// routines built on it, and the armour-penetration model as the damage code uses it: what a
// projectile or an explosion does to armour of a thickness, from parameters in the projectile's
// configuration.
#include "interfaces/flightmodel/Result.h"
#include "interfaces/flightmodel/Vector3D.h"

class CFGREADER;

namespace TVK
{
// One damage kind of a projectile: its damage on bare material, the armour it defeats at its
// reference speed, that speed, and for blasts and fragments the reach.
struct ArmorParameters
{
  float m_fDamage = 0.0f;
  float m_fPenetration = 0.0f;
  float m_fSpeed = 0.0f;
  float m_fRadius = 0.0f;
};

struct BulletParameters;
class CEarth_Terrain;

// Which damage kind a reader call takes: a projectile's hit, an explosion's blast or its fragments.
enum EArmorSpecification : int
{
  ARMOR_SPECIFICATION_PROJECTILE = 0,
  ARMOR_SPECIFICATION_BLAST = 1,
  ARMOR_SPECIFICATION_FRAGMENTS = 2,
};

// The five records of one damage kind, as one block.
struct ArmorSpecification
{
  ArmorParameters m_Records[5];
};

class CBullet
{
public:
  static constexpr int ARMOR_PARAMETERS = 5;

  // What simulation answers.
  enum EFlight : int
  {
    FLIGHT_GOING_ON = 0,
    FLIGHT_OVER = 1,
    FLIGHT_OVER_DETONATED = 2,
  };

  // Takes the record the bullet flies by (it outlives the bullet). A record without mass or
  // cross-section is refused with a report naming the projectile.
  RESULT init(const BulletParameters* parameters, const char* projectile);
  void setPositionAndVelocity(const CVector3D& position, const CVector3D& velocity);
  // One step: FLIGHT_OVER past the record's maximum distance or below any ground, FLIGHT_OVER_DETONATED
  // when the timed fuse runs out; without init it is over at once.
  int simulation(const BulletParameters* parameters, double dt);

  const CVector3D& getPosition() const { return m_Position; }
  const CVector3D& getVelocity() const { return m_Velocity; }
  double getSpeed() const { return m_Velocity.length(); }
  CVector3D getDirection() const;
  // The path's angle below (negative) or above the horizon, radians.
  double getAngle() const;
  // Path length flown, metres, and flight time, seconds.
  double getDistance() const { return m_dDistance; }
  double getTime() const { return m_dTime; }
  // 1 while a rocket motor burns, else 0.
  double getEngineEffect() const;
  const BulletParameters* getBulletParameters() const { return m_pParameters; }

  // Drag deceleration factor ½ρ·Cx·S/m (1/m) at an air speed and density.
  static double calcDragFactor(const BulletParameters& parameters, double speed, double density);
  // The speed a bullet fired at speed keeps after distance metres of straight flight, and the
  // time it takes; the speed left at the limit when it cannot get so far.
  static double BulletSpeedAndTime(const BulletParameters* parameters, double speed, double& time, double distance);
  // The lead against a target moving at a constant velocity: target becomes the point to aim at,
  // muzzleVelocity (its length the muzzle speed) points there plus the shooter's own velocity,
  // time the flight time. False without a solution within maxDistance (≤ 0: any). The
  // lead is iterated to a settled flight time; the last argument is accepted for the callers.
  static bool AimSpherical(const CVector3D& shooter, const BulletParameters* parameters, CVector3D& muzzleVelocity,
                           const CVector3D& shooterVelocity, const CEarth_Terrain* terrain, CVector3D& target,
                           CVector3D& shooterOut, double& time, const CVector3D& targetVelocity, double maxDistance,
                           double tolerance);
  // The same for a still target.
  static bool Aim(const CVector3D& shooter, const BulletParameters* parameters, double speed, CVector3D& target,
                  double& time);
  // The impact of a store dropped from point with velocity in a steady wind: point becomes the
  // impact, time the flight time. The ground is the terrain (sea level without one) for a negative
  // altitude, else a plane that far below the start. False when it does not land within
  // DROP_TIME_LIMIT seconds.
  static bool Aim(CVector3D& point, const BulletParameters* parameters, const CVector3D& velocity,
                  const CVector3D& wind, const CEarth_Terrain* terrain, double& time, double altitude);
  static constexpr double DROP_TIME_LIMIT = 300.0;
  // The direction (unit) to fire at speed from shooter to hit a target moving at targetVelocity
  // relative to the shooter, and the flight time.
  static bool AimToTarget(const BulletParameters* parameters, double speed, CVector3D shooter, CVector3D target,
                          CVector3D targetVelocity, CVector3D& direction, double& time);
  // Flies a projectile from the state given in point (position) and velocity until it reaches the
  // ground or distance metres; point becomes where it ended. True when it reached the ground.
  static bool AimSimulation(CVector3D& point, const CVector3D& velocity, const BulletParameters* parameters,
                            const CEarth_Terrain* terrain, float distance);
  // Vacuum ballistics from one point to another at a muzzle speed: the sine of the lower
  // elevation and the flight time. False when out of reach.
  static bool calcParamsToFire(const CVector3D& from, const CVector3D& to, double speed, double& sinElevation,
                               double& time, bool upper);
  // The thickest armour the kinetic records defeat at a distance (the projectile slows as a
  // rifle bullet does, halving its speed every SPEED_HALVING_DISTANCE).
  static constexpr double SPEED_HALVING_DISTANCE = 1500.0;
  static float getMaxArmorByDistance(const ArmorParameters* parameters, float distance);
  // Kinetic energy (J) a projectile loses through armour of thickness (the armour's units): all of
  // it when the thickness reaches the record's penetration at that speed, else in proportion.
  static float getEnergyLoss(float mass, float speed, const ArmorParameters* armor, float thickness);

  // Fills the five records from the "damage, penetration, speed, radius" lines of the kind's key
  // (specType 0 "ArmorParameters", 1 "BlastArmorParameters", 2 "FragmentArmorParameters") in
  // order; records without a line are zero. False without config, any line or a known kind.
  static bool readArmorParameters(const CFGREADER* config, bool projectile, int specType, ArmorParameters* out,
                                  bool reset);
  // The same into a block: 0 when read; otherwise 1 and the block untouched. The flag is the
  // callers' and changes nothing.
  static int readArmorParameters(const CFGREADER* config, bool flag, int specType, ArmorSpecification& block,
                                 bool reset);
  static const char* armorKey(int specType);
  // Sum over the records of damage × max(0, 1 − armor / penetration at speed), the penetration
  // growing in proportion to the speed. Non-negative, never more for thicker armour, never less
  // for a faster projectile; bare material (armor ≤ 0) takes the full damage.
  static float getDamageBySpeed(const ArmorParameters* parameters, float speed, float armor);
  // The same with the damage and the penetration falling off linearly to 0 at the radius (no
  // fall-off without one): never more at a greater distance.
  static float getDamageByDistance(const ArmorParameters* parameters, float distance, float armor);

private:
  // Air density at a height and the wind at a point (zero without wind).
  static double density(double height);
  // The air speed comes back in airSpeed.
  CVector3D acceleration(const CVector3D& velocity, const CVector3D& wind, double density, double& airSpeed) const;

  const BulletParameters* m_pParameters = nullptr;
  CVector3D m_Position;
  CVector3D m_Velocity;
  double m_dDistance = 0.0;
  double m_dTime = 0.0;
};
} // namespace TVK
