#pragma once
// The pilot at the controls of an aeroplane: the assistance switches the aircraft sets, the stick
// and pedal signals, the cockpit commands, and what the pilot's health and consciousness leave of
// them. The aircraft reads the switches as the first bytes of the object, so the class stays
// standard-layout with the switch block as its leading member.
#include "interfaces/flightmodel/Result.h"

#include <cstddef>

namespace TVK
{
class CAeroplane;
class CLandingGear;

// Assistance switch numbers; byte 0 is also the OR of bytes 1..7 after each of their setters.
enum EPilotSwitch : int
{
  PILOT_SWITCH_AUTO_COORDINATION = 0,
  PILOT_SWITCH_AUTO_THROTTLE = 1,
  PILOT_SWITCH_AUTO_THROTTLE_LIMIT = 2,
  PILOT_SWITCH_AUTO_MIX = 4,
  PILOT_SWITCH_AUTO_RADIATOR = 8,
  PILOT_SWITCH_AI_CONTROLLED = 14,
  PILOT_SWITCH_EASY_FLIGHT = 15,
  PILOT_SWITCH_AIR_START = 17,
  PILOT_SWITCHES_COUNT = 18,
};

// The three stick and pedal axes.
enum EPilotAxis : int
{
  PILOT_AXIS_YAW = 0,
  PILOT_AXIS_PITCH,
  PILOT_AXIS_ROLL,
  PILOT_AXES_COUNT
};

struct SPilotSwitches
{
  unsigned char m_Bytes[PILOT_SWITCHES_COUNT] = {};
};

class CPilot
{
public:
  // At this loss-of-consciousness level (0 awake .. 1) the pilot blacks out.
  static constexpr double LOC_LEVEL = 1.0;
  // Stick per radian of commanded direction: pitch pulls, yaw banks.
  static constexpr double COMMAND_GAIN = 2.0;

  explicit CPilot(CAeroplane* aeroplane = nullptr);

  // The switch bytes as the aircraft reads them: the first PILOT_SWITCHES_COUNT bytes of the pilot.
  const unsigned char* getSwitchBytes() const { return m_Switches.m_Bytes; }
  // 0 for a number outside 0..17.
  unsigned char getSwitch(int index) const;
  // Stores 1 for a true value; switches 1..7 recompute switch 0. False for a number outside 0..17.
  bool setSwitch(int index, bool value);
  // Switch 18 of the aircraft's rules: fly towards the commanded direction.
  bool getCommandedDirectionMode() const { return m_bCommandedDirection; }
  void setCommandedDirectionMode(bool on) { m_bCommandedDirection = on; }

  // Also a new revision of the engine lever limits.
  void setAeroplane(CAeroplane* aeroplane);
  CAeroplane* getAeroplane() const { return m_pAeroplane; }

  // One sub-step: hands the signals and commands to the aeroplane.
  void simulation(double dt);

  // The pilot's health, 0 dead .. 1.
  void setLife(double life);
  double getLife() const { return m_dLife; }
  bool isAlive() const { return m_dLife > 0.0; }
  // Leaves the controls for good (bail-out, the pilot gone): the hands come off.
  void outCockpit();
  bool isInCockpit() const { return m_bInCockpit; }
  void setLossOfConsciousness(double level);
  double getLossOfConsciousness() const { return m_dLossOfConsciousness; }
  bool isLOC() const { return m_dLossOfConsciousness >= LOC_LEVEL; }
  // Whether the pilot's hands are on the controls.
  bool isControlling() const { return m_bInCockpit && isAlive() && !isLOC(); }

  // Axis signals −1..1: yaw right pedal, pitch stick back, roll stick right positive. While the
  // pilot cannot fly they read 0 and setting them changes nothing.
  void setYawSignal(double value) { setAxisSignal(PILOT_AXIS_YAW, value); }
  void setPitchSignal(double value) { setAxisSignal(PILOT_AXIS_PITCH, value); }
  void setRollSignal(double value) { setAxisSignal(PILOT_AXIS_ROLL, value); }
  double getYawSignal() const { return m_Signals[PILOT_AXIS_YAW]; }
  double getPitchSignal() const { return m_Signals[PILOT_AXIS_PITCH]; }
  double getRollSignal() const { return m_Signals[PILOT_AXIS_ROLL]; }
  // True once after the pilot's own signal changed without the input (hands off, back on): the
  // aircraft then writes the signal into its input instead of reading the input.
  bool isYawControlReSet() { return takeReSet(PILOT_AXIS_YAW); }
  bool isPitchControlReSet() { return takeReSet(PILOT_AXIS_PITCH); }
  bool isRollControlReSet() { return takeReSet(PILOT_AXIS_ROLL); }

  // Cockpit and flight commands. Each answers RESULT_OK, RESULT_NOTHING_TO_DO while the pilot
  // cannot act (or the aircraft lacks the device), or RESULT_MISSING_OBJECT (reported) without
  // an aeroplane.
  RESULT switchCanopyCommand();
  RESULT removeCanopyCommand();
  RESULT switchRadioChannelCommand();
  // 0 holds, 1 raises, 255 lowers.
  RESULT setRadioReceiverVolumeCommand(int command);
  // The height the altimeter is set to read zero at.
  RESULT switchAltimeterPressureCommand(double height);
  RESULT setContactAltitude(int command);
  RESULT switchAttackSirenCommand();
  RESULT diveSystemCommand(bool on);
  // Full pedal left or right, or the pilot's own pedals again.
  RESULT ahead();
  RESULT turnLeft();
  RESULT turnRight();
  int getTurnCommand() const { return m_iTurn; }
  RESULT switchAirBrakesCommand();
  RESULT flapsDnCommand(bool on);
  RESULT flapsUpCommand(bool on);
  RESULT switchGearCommand();
  RESULT gearUpCommand();
  RESULT gearDnCommand();
  RESULT switchTailWheelLockCommand();
  RESULT setWheelBrakesSignal(double value);
  RESULT setWheelBrakesLeftSignal(double value);
  RESULT setWheelBrakesRightSignal(double value);
  RESULT setWheelBrakesCentralSignal(double value);
  RESULT switchParkingBrakesCommand();
  RESULT switchCockpitLightsCommand();
  RESULT switchNavigationLightsCommand();
  RESULT switchLandingLightsCommand();
  RESULT switchFormationLightsCommand();
  RESULT setAdjustableStabilizerSignal(double value);
  RESULT setAdjustableStabilizerCommand(int direction);
  // The direction to fly towards while the commanded-direction mode is on: radians off the nose,
  // right and up positive.
  RESULT setCommandedYaw(double yaw);
  RESULT setCommandedPitch(double pitch);
  double getCommandedYaw() const { return m_dCommandedYaw; }
  double getCommandedPitch() const { return m_dCommandedPitch; }
  RESULT switchGunsightModeCommand();
  RESULT switchGunsightAdjustmentCommand();
  RESULT switchGunsightFilterCommand();
  // The gunsight's range, base and angle axes, −1..1.
  RESULT setGunsightDistanceSignal(double value);
  RESULT setGunsightBaseSignal(double value);
  RESULT setGunsightAngleSignal(double value);
  RESULT switchBombDoorsOpenCommand();
  RESULT setBombDoorsOpenCommand(bool open);
  // The ordnance commands of the aeroplane's ordnance controls (OrdnanceControls.h).
  RESULT switchBombExplosionCommand();
  RESULT switchBombsThrowModeCommand();
  RESULT switchBombsThrowDelayModeCommand();
  RESULT switchRocketsLaunchModeCommand();
  RESULT bombsThrowCommand(bool on);
  RESULT rocketsLaunchCommand(bool on);
  RESULT storesJettisonCommand(bool on);
  // Releases up to n bombs; the rest of the payload and the cargo go with the jettison.
  RESULT bombsReleaseCommand(int n);
  RESULT jettisonStoresCommand();
  // Trimmers: axis signals −1..1 and commands −1, 0, 1 (yaw right, pitch nose up, roll right).
  RESULT setYawTrimmerSignal(double value) { return setTrimmerSignal(0, value); }
  RESULT setPitchTrimmerSignal(double value) { return setTrimmerSignal(1, value); }
  RESULT setRollTrimmerSignal(double value) { return setTrimmerSignal(2, value); }
  RESULT setYawTrimmerCommand(int direction) { return setTrimmerCommand(0, direction); }
  RESULT setPitchTrimmerCommand(int direction) { return setTrimmerCommand(1, direction); }
  RESULT setRollTrimmerCommand(int direction) { return setTrimmerCommand(2, direction); }
  RESULT trimmersResetCommand();

  // ---- Engine-side commands: declared here, defined in PilotEngineCommands.cpp. ----
  // Engines by number 1..the type's engines. Commands answer ENGINE_COMMAND_DONE, RESULT_NOTHING_TO_DO
  // for what the engine lacks, or ENGINE_COMMAND_REFUSED (negative) with a report for an engine
  // number out of range or a pilot without an aeroplane.
  static constexpr int ENGINE_COMMAND_DONE = 0;
  static constexpr int ENGINE_COMMAND_REFUSED = -1;
  int startEngine(int engine);
  int stopEngine(int engine);
  // Stops a running or starting engine, starts a stopped one.
  int switchEngine(int engine);
  int switchEngineIgnition(int engine, bool on);
  int blipSwitchEngine(int engine, bool on);
  int switchBoost(int engine);
  int switchSupercharger(int engine);
  int switchPropPitchControlMode(int engine);
  // −1 coarser, 0 hold, 1 finer, in the manual pitch mode.
  int setPropPitchDirectControl(int engine, int direction);
  int switchPropFeathering(int engine);
  // The radiators' shutters by hand: −1 closing, 0 holding, 1 opening.
  int oilRadiatorOpen(int engine);
  int oilRadiatorClose(int engine);
  int setOilRadiatorDirectControl(int engine, int direction);
  int setWaterRadiatorDirectControl(int engine, int direction);
  // The inbuilt automatics of every engine, or of one (engine index 0..3).
  int setInbuiltAutomaticOilRadiatorManualMode(bool manual);
  int setInbuiltAutomaticOilRadiatorManualMode(bool manual, int engineIndex);
  int setInbuiltAutomaticWaterRadiatorManualMode(bool manual);
  int setInbuiltAutomaticWaterRadiatorManualMode(bool manual, int engineIndex);
  // The engine levers (EngineLevers.h); locked levers follow their master and take no signal.
  int setEngineAxisSignal(int engine, int axis, double value, bool locked);
  // The nine levers of one engine at once, each as setEngineAxisSignal takes it: the engine is
  // found once (one report for a missing one).
  static constexpr int ENGINE_LEVERS = 9;
  int setEngineAxisSignals(int engine, const double (&values)[ENGINE_LEVERS], const bool (&locked)[ENGINE_LEVERS]);
  double getEngineAxisLimit_min(int engine, int axis) const;
  double getEngineAxisLimit_max(int engine, int axis) const;
  double getEngineAxisControl(int engine, int axis) const;
  bool isEngineAxisReSet(int engine, int axis);
  // While no engine has a lever re-set, isEngineAxisReSet answers false for every lever.
  bool isAnyEngineAxisReSet() const;
  // Changes whenever a lever's limits may have changed. Engines keep the levers they were built
  // with, so it changes only with another aeroplane.
  unsigned getEngineAxisLimitsRevision() const { return m_uEngineAxisLimitsRevision; }
  // The fuel system: selector (FuelSystem.h), pump, dump valve, drop tanks, the gauge's tank (−1 all).
  int setFuelSelector(int selector);
  int switchFuelPump();
  int switchFuelDump();
  int jettisonFuelTanks();
  int setFuelIndicator(int tank);
  // The cockpit's fuel buttons: one selector and one pump to pick (picking changes nothing), the
  // selector turned off ↔ all, the pump and dump valve switched, the drop tanks let go, and the
  // gauge stepped through all (−1) and each tank.
  int selectFuelSelectorCommand();
  int turnFuelSelectorCommand();
  int selectFuelPumpCommand();
  int switchFuelPumpCommand() { return switchFuelPump(); }
  int fuelDumpingCommand() { return switchFuelDump(); }
  int jettisonFuelTankCommand() { return jettisonFuelTanks(); }
  int switchFuelIndicatorCommand();
  // ---- End of the engine-side commands. ----

private:
  void setAxisSignal(int axis, double value);
  // The aeroplane when the pilot can act on it, else null with the reason.
  CAeroplane* actingOn(const char* method, RESULT& result) const;
  // Runs action on the aeroplane (its landing gear) when the pilot can act; the reason otherwise.
  template <class TAction>
  RESULT act(const char* method, TAction&& action);
  template <class TAction>
  RESULT actOnGear(const char* method, TAction&& action);
  RESULT setTrimmerSignal(int channel, double value);
  RESULT setTrimmerCommand(int channel, int direction);
  bool takeReSet(int axis);
  // The hands come off or go back on: signals centre and the input is re-set from them.
  void updateHands();

  // Must stay the first member: the aircraft reads the switches at the pilot's address.
  SPilotSwitches m_Switches;
  bool m_bCommandedDirection = false;
  CAeroplane* m_pAeroplane = nullptr;
  unsigned m_uEngineAxisLimitsRevision = 0;
  double m_dLife = 1.0;
  double m_dLossOfConsciousness = 0.0;
  bool m_bInCockpit = true;
  bool m_bControlling = true;
  double m_Signals[PILOT_AXES_COUNT] = {};
  bool m_ReSet[PILOT_AXES_COUNT] = {};
  int m_iTurn = 0;
  double m_dCommandedYaw = 0.0;
  double m_dCommandedPitch = 0.0;
};
} // namespace TVK
