#pragma once
// The aeroplane's control system: where the stick, pedals, flaps, air brakes, trimmers and the
// adjustable stabiliser stand, how fast they follow the pilot, the stick forces a force-feedback
// stick feels, and the control links that hits on the airframe can cut.
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/Result.h"

#include <string>
#include <vector>

namespace TVK
{
// The stick and pedal axes and the trimmer channels, in the pilot's order.
enum EControlChannel : int
{
  CHANNEL_YAW = 0,
  CHANNEL_PITCH,
  CHANNEL_ROLL,
  CHANNELS_COUNT
};

enum EControlSurface : int
{
  CONTROL_SURFACE_ELEVATOR_LEFT = 0,
  CONTROL_SURFACE_ELEVATOR_RIGHT,
  CONTROL_SURFACE_AILERON_LEFT,
  CONTROL_SURFACE_AILERON_RIGHT,
  CONTROL_SURFACE_RUDDER,
  CONTROL_SURFACE_FLAP_LEFT,
  CONTROL_SURFACE_FLAP_RIGHT,
  CONTROL_SURFACE_AIR_BRAKES,
  CONTROL_SURFACE_STABILIZER,
  CONTROL_SURFACES_COUNT
};

// The control system's mode byte: whether the surfaces follow the pilot at their rates or at once.
enum EControlSystemMode : unsigned char
{
  CONTROL_MODE_RATE_LIMITED = 0,
  CONTROL_MODE_DIRECT = 1,
};

struct SFFBShake
{
  double m_dAmplitude = 0.0;
  double m_dFrequency = 0.0;
};

// What the aeroplane tells the control system each step for the stick forces.
struct SStickLoads
{
  // Stick force values −1..1 (q × deflection over the type's top-speed q) and the dynamic
  // pressures at the tail and the wing tips over the top-speed q.
  double m_dPitchForce = 0.0;
  double m_dRollForce = 0.0;
  double m_dTailPressure = 0.0;
  double m_dTipPressure = 0.0;
  // 0..1 buffeting.
  double m_dShake = 0.0;
};

class CControlSystem
{
public:
  struct SControlLinkSpecification
  {
    std::string m_sConvexName;
    // The item and the part of it the link runs through.
    int m_iItem = 0;
    int m_iPart = 0;
    int m_iControlSurface = 0;
    int m_iControlSurfaceID = 0;
    // Lines of one group back each other up: the surface works while each of its groups keeps a line.
    int m_iGroupID = 0;
    int m_iLineID = 0;
    double m_Values[3] = {};
  };

  static const char* const sControlSurfaceNames[CONTROL_SURFACES_COUNT];
  static constexpr int MAX_LINKS = 256;
  // A stick's centring stiffness at rest, and at the type's top-speed dynamic pressure 1.
  static constexpr double REST_STIFFNESS = 0.1;
  // Stick shake from buffeting: amplitude per unit of shake, frequency at none and added at full.
  static constexpr double SHAKE_AMPLITUDE = 0.1;
  static constexpr double SHAKE_FREQUENCY = 10.0;
  static constexpr double SHAKE_FREQUENCY_RISE = 10.0;

  explicit CControlSystem(const SAeroplaneData& data);

  // Everything neutral: stick and pedals centred, flaps up, air brakes in, trimmers at 0, the
  // stabiliser at its default; links keep their damage.
  void reset();
  void simulate(double dt, const SStickLoads& loads);

  unsigned char getMode() const { return m_ucMode; }
  void setMode(unsigned char mode) { m_ucMode = mode == CONTROL_MODE_DIRECT ? CONTROL_MODE_DIRECT : CONTROL_MODE_RATE_LIMITED; }

  // Stick and pedals −1..1 (right pedal, stick back, stick right positive): the pilot's signal
  // is followed at the type's rate; a position is taken at once.
  void setChannelSignal(int channel, double value);
  void setChannelPosition(int channel, double value);
  double getChannelSignal(int channel) const;
  double getPedalsPosition() const { return m_Position[CHANNEL_YAW]; }
  double getStickPitchPosition() const { return m_Position[CHANNEL_PITCH]; }
  double getStickRollPosition() const { return m_Position[CHANNEL_ROLL]; }
  // Per second, of the last step.
  double getPedalsSpeed() const { return m_Speed[CHANNEL_YAW]; }
  double getStickPitchSpeed() const { return m_Speed[CHANNEL_PITCH]; }
  double getStickRollSpeed() const { return m_Speed[CHANNEL_ROLL]; }

  // Flaps: held buttons run them towards an end; let go, they stop at the next detent.
  bool isFlaps() const { return m_dFlapsMax > 0.0; }
  void flapsDnCommand(bool on);
  void flapsUpCommand(bool on);
  // −1 moving up, 0 still, 1 moving down.
  char getFlapsCommand() const;
  // The detent the flaps go to (0 the first).
  char getFlapsPositionCommand() const;
  // 0 up .. 1 fully down; the angle in radians.
  double getFlapsPosition() const { return m_dFlapsMax > 0.0 ? m_dFlaps / m_dFlapsMax : 0.0; }
  double getFlapsAngle() const { return m_dFlaps; }
  void setFlapsAngle(double angle);
  // Where the flap lever is set: its detent's share of the full travel (0 up .. 1 down).
  double getFlapsLeverPosition() const { return m_dFlapsMax > 0.0 ? m_dFlapsTarget / m_dFlapsMax : 0.0; }

  bool isAirBrakes() const { return m_Data.m_dAirBrakeTime > 0.0; }
  // RESULT_NOTHING_TO_DO without air brakes.
  RESULT switchAirBrakesCommand();
  bool getAirBrakesCommand() const { return m_bAirBrakes; }
  // 0 in .. 1 out.
  double getAirBrakesPosition() const { return m_dAirBrakes; }
  // The air brakes follow their command while their links hold.
  bool isAirBrakesCorrectMovement() const { return m_SurfaceStatus[CONTROL_SURFACE_AIR_BRAKES] > 0.0; }

  // Trimmers −1..1 per channel: an axis sets a trimmer when the type's trimmers take one, a
  // command (−1, 0, 1) runs it across its range in the movement time, a reset runs all to 0.
  bool isTrimmerAsAxis(int channel) const;
  // Every channel of the stand-in's types has a trimmer.
  static bool isTrimmer(int channel) { return channel >= 0 && channel < CHANNELS_COUNT; }
  void setTrimmerSignal(int channel, double value);
  void setTrimmerCommand(int channel, int direction);
  void trimmersResetCommand();
  // Whether a command or reset moved the trimmer since its axis last set it: the aircraft then
  // writes the position into the axis.
  bool isTrimmerResetCommand(int channel) const;
  double getTrimmerNormalizedPosition(int channel) const;
  void setTrimmerPosition(int channel, double value);
  double getTrimmerMovementTime() const { return m_Data.m_dTrimmerTime; }

  // Adjustable stabiliser, −1..1 of its range: a signal sets where it goes, a command runs it.
  bool isStabilizerAdjustable() const { return m_Data.m_dStabilizerRange > 0.0; }
  void setAdjustableStabilizerSignal(double value);
  void setAdjustableStabilizerCommand(int direction);
  // −1, 0 or 1: which way the stabiliser is being run.
  int getAdjustableStabilizerCommand() const { return m_iStabilizerCommand; }
  double getAdjustableStabilizerControl() const { return m_dStabilizerControl; }
  double getAdjustableStabilizerPosition() const { return m_dStabilizer; }
  double getAdjustableStabilizerDefaultPosition() const;
  // Incidence, radians (nose-up trim positive).
  double getStabilizerAngle() const { return m_dStabilizer * m_Data.m_dStabilizerRange; }
  // The stabiliser's trim setting −1..1: 0 for a fixed stabiliser.
  double getStabilizerTrim() const { return isStabilizerAdjustable() ? m_dStabilizerControl : 0.0; }

  // Force feedback: whether a device feels each axis, and the force (−1..1), stiffness and
  // shake of the stick.
  void setPitchFFB(bool on) { m_bFFB[CHANNEL_PITCH] = on; }
  void setRollFFB(bool on) { m_bFFB[CHANNEL_ROLL] = on; }
  bool isPitchFFB() const { return m_bFFB[CHANNEL_PITCH]; }
  bool isRollFFB() const { return m_bFFB[CHANNEL_ROLL]; }
  void getStickPitchFFB(double& force, double& stiffness, SFFBShake& shake) const;
  void getStickRollFFB(double& force, double& stiffness, SFFBShake& shake) const;
  const SFFBShake& getPitchStickShake() const { return m_Shake; }
  const SFFBShake& getRollStickShake() const { return m_Shake; }

  // Control links. RESULT_OUT_OF_RANGE for a surface, item or id out of range, or a full list.
  RESULT addDamageableLink(const SControlLinkSpecification& link);
  int getLinksCount() const { return int(m_Links.size()); }
  // A hit of damage 0..1 on an item's part takes as much of the life of each link through it.
  void damageLinks(int item, int part, double damage);
  // A hit on a named part: every link through that convex loses the damage through the part's
  // armour or protection over SYSTEM_STRENGTH of its life; RESULT_NOTHING_TO_DO when none runs there.
  static constexpr double SYSTEM_STRENGTH = 400.0;
  RESULT directHit(const SUnitPart& part, const SDirectHitToArmored& hit);
  RESULT explosionHit(const SUnitPart& part, const SExplosionHitToArmored& hit);
  // 1 while every link group of the surface keeps a line, else 0; 1 for a surface without links.
  double getControlSurfaceStatus(int surface) const;
  // Linkage channels: 0..2 the pedal and stick channels, 3..5 their trimmers (which act through the
  // same surfaces), 6 the flaps, 7 the stabiliser, 8 the air brakes. A channel is cut when none of
  // its surfaces answers any more.
  static constexpr int LINKAGE_CHANNELS = 9;
  bool getControlLinkageChannelDamageStatus(int channel) const;
  // The surface on one side (0 left, 1 right) of channels 0..2 has lost its links; the single
  // rudder is side 0.
  bool getControlSurfaceDamageStatus(int channel, int side) const;
  double getLife() const;
  bool isNeedToRepair() const { return getLife() < 1.0; }
  // Repair progress 0..1: every link is at least that whole.
  void repair(double progress);

  // The surfaces as the aerodynamics take them: stick units −1..1 scaled by the working share of
  // the surface pair.
  double getElevatorDeflection() const;
  double getAileronDeflection() const;
  double getRudderDeflection() const;

  // Sound volumes the stand-in does not model: 0.
  double getFlapsUpSoundVolume() const { return 0.0; }
  double getFlapsDnSoundVolume() const { return 0.0; }
  double getAirBrakesUpDnSoundVolume() const { return 0.0; }
  double getAirBrakesSoundVolume() const { return 0.0; }
  bool isTrimmersSound() const { return false; }
  bool isAdjustableStabilizerControlSound() const { return false; }

private:
  struct SLink
  {
    SControlLinkSpecification m_Spec;
    double m_dLife = 1.0;
  };

  void moveChannels(double dt);
  void moveFlaps(double dt);
  void moveTrimmers(double dt);
  void moveStabilizer(double dt);
  void updateStickLoads(const SStickLoads& loads);
  // The detent the flaps stop at going in a direction from their angle.
  double nextDetent(int direction) const;
  void updateSurfaceStatus();
  RESULT damageNamedLinks(const char* convex, double damage);
  double pairShare(int left, int right) const;

  const SControlSystemData& m_Data;
  std::vector<double> m_FlapDetents;
  int m_iItems = 0;
  unsigned char m_ucMode = CONTROL_MODE_RATE_LIMITED;
  double m_Signal[CHANNELS_COUNT] = {};
  double m_Position[CHANNELS_COUNT] = {};
  double m_Speed[CHANNELS_COUNT] = {};
  double m_dFlapsMax = 0.0;
  double m_dFlaps = 0.0;
  double m_dFlapsTarget = 0.0;
  bool m_bAirBrakes = false;
  double m_dAirBrakes = 0.0;
  double m_Trimmer[CHANNELS_COUNT] = {};
  int m_TrimmerCommand[CHANNELS_COUNT] = {};
  bool m_TrimmerReSet[CHANNELS_COUNT] = {};
  bool m_bTrimmersResetting = false;
  double m_dStabilizer = 0.0;
  double m_dStabilizerControl = 0.0;
  int m_iStabilizerCommand = 0;
  bool m_bFFB[CHANNELS_COUNT] = {};
  double m_Force[CHANNELS_COUNT] = {};
  double m_Stiffness[CHANNELS_COUNT] = {};
  SFFBShake m_Shake;
  std::vector<SLink> m_Links;
  double m_SurfaceStatus[CONTROL_SURFACES_COUNT] = {};
};
} // namespace TVK
