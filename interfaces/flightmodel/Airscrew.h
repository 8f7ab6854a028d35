#pragma once
// An engine's airscrew: its signed rpm (negative for a left-hand airscrew; callers take the
// magnitude), the phase of its blades, its blur description, its pitch mechanism and its thrust
// from the shaft power through the air, and its damage.
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/DamageModel.h"

namespace TVK
{
enum EPropPitchMode : int
{
  // The governor holds the rpm the control asks for.
  PROP_PITCH_MODE_AUTOMATIC = 0,
  // The pilot moves the pitch directly; the rpm follows the load.
  PROP_PITCH_MODE_MANUAL = 1,
};

// The pitch mechanism's record.
struct SPropPitch
{
  int m_iMode = PROP_PITCH_MODE_AUTOMATIC;
  // 0 coarse (least rpm) .. 1 fine (most rpm).
  double m_dControl = 1.0;
  // −1 coarser, 0 hold, 1 finer: the manual mode's switch.
  int m_iDirectControl = 0;
  bool m_bFeathered = false;
  bool m_bGovernor = false;
  // Radians, the blades' angle at three quarters of the radius.
  double m_dBladeAngle = 0.0;
};

class CAirscrew
{
public:
  // The drag of an airscrew the air turns (no shaft power), per dynamic pressure and disc area;
  // our estimate.
  static constexpr double WINDMILL_DRAG = 0.05;
  // The share of ideal static thrust an airscrew reaches (its figure of merit).
  static constexpr double FIGURE_OF_MERIT = 0.75;
  // The advance ratio at which an airscrew of a stopped engine windmills, and at which a governed
  // one at its finest pitch does (its governor then holds the rpm).
  static constexpr double WINDMILL_ADVANCE_RATIO = 2.0;
  static constexpr double FINE_PITCH_ADVANCE_RATIO = 0.8;
  // The dynamic pressure, Pa, whose torque on the blades just overcomes a stopped engine's friction
  // and compression (20 m/s at sea level): a ground breeze leaves the airscrew still.
  static constexpr double BREAKAWAY_PRESSURE = 245.0;
  // The manual pitch switch moves the control by this much a second.
  static constexpr double DIRECT_CONTROL_RATE = 0.1;

  // ratedEngineRPM: the engine's maximum crankshaft rpm, the rpm the advance ratio is taken at.
  CAirscrew(const SAirscrewData& data, int rotation, bool governed, double ratedEngineRPM);

  // rpm and phase from the engine's crankshaft rpm; the axis wind from the thrust.
  void simulate(double engineRPM, double thrust, double airspeed, double density, double dt);
  // Signed: negative for a left-hand airscrew.
  double getRPM() const { return m_dRPM; }
  // Radians, 0 .. 2π.
  double getPhaseAngle() const { return m_dPhase; }
  void setPhaseAngle(double angle);
  const SAirscrewBlurData* getAirscrewBlurData() const { return &m_Blur; }
  // The air's speed along the axis behind the disc, m/s.
  double getAxisWind() const { return m_dAxisWind; }
  // The angle the blades sweep in a second, radians.
  double calcPropArc() const;

  // Thrust, N, of a shaft power through the air (the table's efficiency at the advance ratio of the
  // rated rpm, capped by the static thrust), scaled by the airscrew's life; none feathered or
  // broken. Without shaft power the windmilling drag, negative.
  double calcThrust(double shaftPower, double airspeed, double density) const;
  // The table's efficiency at an airspeed, m/s, with the airscrew at its rated rpm.
  double calcEfficiency(double airspeed) const;
  // The crankshaft rpm at which the airscrew windmills at an advance ratio.
  double calcWindmillEngineRPM(double airspeed, double advanceRatio = WINDMILL_ADVANCE_RATIO) const;
  // The crankshaft rpm of a stopped engine turned by the air: none below BREAKAWAY_PRESSURE, the
  // windmill rpm less the share the engine's resisting torque holds back above it.
  double calcStoppedEngineRPM(double airspeed, double density) const;

  // The pitch mechanism of a constant-speed airscrew; null for a fixed-pitch one.
  const SPropPitch* getPitchMechanism() const { return m_Pitch.m_bGovernor ? &m_Pitch : nullptr; }
  SPropPitch& getPitch() { return m_Pitch; }
  const SPropPitch& getPitch() const { return m_Pitch; }
  double getDiameter() const { return m_dDiameter; }
  int getBladesCount() const { return m_iBlades; }
  double getGearRatio() const { return m_dGearRatio; }
  int getRotation() const { return m_iRotation; }

  CDamageModel& getDamageModel() { return m_Damage; }
  const CDamageModel& getDamageModel() const { return m_Damage; }
  // A strike that costs the share value of the airscrew's life.
  void collisionDamage(double value) { m_Damage.damage(value); }
  // The blades are gone.
  void damageProp() { m_Damage.setLife(0.0); }
  bool isBroken() const { return m_Damage.isDestroyed(); }

private:
  double m_dDiameter;
  int m_iBlades;
  double m_dGearRatio;
  int m_iRotation;
  // Revolutions a second at the rated rpm.
  double m_dRatedSpeed;
  double m_Efficiency[SAirscrewData::EFFICIENCY_POINTS];
  SAirscrewBlurData m_Blur;
  SPropPitch m_Pitch;
  CDamageModel m_Damage;
  double m_dRPM = 0.0;
  double m_dPhase = 0.0;
  double m_dAxisWind = 0.0;
};
} // namespace TVK
