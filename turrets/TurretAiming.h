#pragma once
// The aiming component of a turret controller: turns a target point into speed commands for the
// current gunner position's axes, with lead and ballistic elevation from the gun's firing table, a
// slowly varying aim error and the turret's sector limits.
#include "objects/WorldState.h"
#include "turrets/TurretGeometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace SimulationSystem
{
class CTurret;
class CTurretsAxis;
class CTurretsPos;
struct SFiringTable;

// Inverse by cofactors; a singular matrix comes back unchanged.
Matrix4d invertMatrix4(const Matrix4d& m);

class CTurretAiming
{
public:
  using Vec3d = Math::Vector<3, double>;
  // The angle inside a sector record's pitch limits that still counts as inside (0.1 degree).
  static constexpr double SECTOR_TOLERANCE = 0.0017453293005625407;

  // The table of the turret's selected gun and its set; the turret's targeting table without one.
  explicit CTurretAiming(CTurret* turret);
  ~CTurretAiming();

  // The table of gun g's (of the current position) set, loaded unless it is the one held; an
  // empty path keeps the held table.
  void selectFiringTable(std::int32_t gun, std::int32_t set);
  const SFiringTable* getFiringTable() const { return m_pFiringTable.get(); }
  std::int32_t getFiringTableGun() const { return m_iFiringTableGun; }
  std::int32_t getFiringTableSet() const { return m_iFiringTableSet; }
  // Cx_0 x 0.6125 x area / mass of the first bullet of the gun's set 0.
  float getDragFactor() const { return m_fDragFactor; }

  void setTarget(const Vec3d& position, const Vec3f& velocity, std::int32_t type);
  // A world direction followed as it is, without a solution.
  void setAimDirection(const Vec3f& direction);
  // Aims at the current position's rest direction; true when that was a kept user direction.
  bool updateAimPoint();
  void setSectorLimits(const std::vector<std::array<float, 4>>& limits) { m_SectorLimits = limits; }
  // Renews the random error from two draws of the mission's physics sequence.
  void newAimError(float scale);
  void setAimErrorBlendTime(float seconds) { m_fErrorBlendTime = seconds; }
  void setAimErrorTimeLimit(float seconds) { m_fErrorTimeLimit = seconds; }
  void setAimErrorSpeedFactor(float degreesPerSpeed) { m_fErrorSpeedFactor = degreesPerSpeed; }
  void setAimErrorBase(float degrees) { m_fErrorBase = degrees; }
  void setAimErrorTargetFactors(float ground, float aerostat)
  {
    m_fGroundFactor = ground;
    m_fAerostatFactor = aerostat;
  }
  void setAimingEnabled(bool enabled) { m_bEnabled = enabled; }
  // One step: the solution when the target changed, sector limits, then the axes' speed commands.
  void aim(float dt);

  // Yaw and pitch of the gun from the solution (rad); false without a current position.
  bool getGunAngles(float& yaw, float& pitch) const;
  const CTurretsPos* findPosForTarget(const Vec3d& point) const;
  // -1 when no position can aim at the point.
  std::int32_t findPosIndexForTarget(const Vec3d& point) const;
  bool canAnyPosAimAt(const Vec3d& point) const;
  bool canPosAimAt(const CTurretsPos* pos, const Vec3d& point) const;
  bool passesSectorLimits(const Vec3d& direction) const;
  // The value of axis i of the position that turns it toward the world direction; not clamped.
  double axisTargetForDirection(const CTurretsPos& pos, std::size_t i, const Vec3d& direction) const;
  // The angle between the guns (+X rows) of two linked axes about the first one's axis.
  static double linkedAxisAngle(const CTurretsAxis& p, const CTurretsAxis& c);
  // The error's shift of the target point this step.
  Vec3d computeAimErrorOffset(float dt);
  // The pitch limit of the first applying sector record put on heading a; false when none clamps.
  bool clampToSectorLimit(double yaw, double pitch, Vec3d& a) const;
  void applySectorLimits();

  const Vec3d& getAimDirection() const { return m_AimDirection; }
  const Vec3d& getSolutionDirection() const { return m_SolutionDirection; }
  const Vec3d& getTargetPosition() const { return m_TargetPosition; }
  bool isRestSettled() const { return m_bRestSettled; }

private:
  void computeSolution(const Vec3d& pivot, float dt);
  // Step 9 for axis i; true when it was commanded to move.
  bool commandAxis(CTurretsPos& pos, std::size_t i, bool aligned, float dt);

  std::vector<std::array<float, 4>> m_SectorLimits;
  Vec3d m_TargetPosition{};
  Vec3d m_TargetVelocity{};
  Vec3d m_AimDirection{-1.0, 0.0, 0.0};
  Vec3d m_SolutionDirection{-1.0, 0.0, 0.0};
  CTurret* m_pTurret;
  std::unique_ptr<SFiringTable> m_pFiringTable;
  std::int32_t m_iFiringTableGun = -1;
  std::int32_t m_iFiringTableSet = -1;
  float m_fDragFactor = 0.0f;
  std::int32_t m_iTargetType = 0;
  double m_dErrorTargetA = 0.0;
  double m_dErrorTargetB = 0.0;
  double m_dErrorStartA = 0.0;
  double m_dErrorStartB = 0.0;
  float m_fErrorElapsed = 0.0f;
  float m_fErrorScale = 0.0f;
  // The controller sets these; until then the error stays 0.
  float m_fErrorBlendTime = 0.0f;
  float m_fErrorTimeLimit = 0.0f;
  float m_fErrorSpeedFactor = 0.0f;
  float m_fErrorBase = 0.0f;
  float m_fGroundFactor = 0.0f;
  float m_fAerostatFactor = 0.0f;
  bool m_bSolutionValid = true;
  bool m_bAxisTargetsValid = false;
  bool m_bEnabled = true;
  bool m_bRestSettled = false;
  bool m_bErrorDrawn = false;
};
} // namespace SimulationSystem
