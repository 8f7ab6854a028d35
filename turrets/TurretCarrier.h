#pragma once
// What a turret asks of the aircraft that carries it: the air its guns fire into, the stage of
// the aircraft's rearm, its hit materials in flight and its canopy. The aircraft, above the turrets,
// implements it.
#include "turrets/TurretGeometry.h"

#include <cstdint>

namespace SimulationSystem
{
class ITurretCarrier
{
public:
  // The rearm stage at which the aircraft waits for its turrets and crew.
  static constexpr std::uint8_t REARM_STAGE_TURRETS = 2;

  // Metres above sea level.
  virtual float getTrueAltitude() const = 0;
  // m/s, world axes.
  virtual void getTrueAirSpeed_wcs(Vec3f& out) const = 0;
  virtual std::uint8_t getReArmStage() const = 0;
  // A hit material as it is in flight or on the ground.
  virtual std::int32_t getFlightStateDamageType(std::int32_t code) const = 0;
  // Jettisons the canopy, once its gunners' turret has seen the crew lost long enough.
  virtual void removeCanopy() = 0;

protected:
  ~ITurretCarrier() = default;
};
} // namespace SimulationSystem
