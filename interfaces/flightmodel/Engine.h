#pragma once
// An engine of the aeroplane: what piston and jet engines share. The engine runs or not, turns at
// an rpm that follows its target through a first-order lag, burns fuel, wears in its critical
// modes and carries its start unit (AECS and starter), its oil and cooling systems and its damage
// model (efficiency: 1 healthy, 0 dead).
#include "interfaces/flightmodel/AECS.h"
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/CoolingSystem.h"
#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/EngineLevers.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/OilSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace TVK
{
class CAirscrew;
class CAnimatedRotationObject;
class CInjectionSystem;

enum EEngineKind : int
{
  ENGINE_KIND_PISTON = 0,
  ENGINE_KIND_TURBOJET = 1,
  ENGINE_KIND_PULSEJET = 2,
};

// Bits of getCriticalMode: the modes that wear the engine.
enum ECriticalMode : int
{
  CRITICAL_MODE_NONE = 0,
  CRITICAL_MODE_OVERHEAT = 1,
  CRITICAL_MODE_OVERSPEED = 2,
  CRITICAL_MODE_BOOST = 4,
  CRITICAL_MODE_NO_OIL = 8,
};

class CEngine
{
public:
  // A damage-time factor of 1 takes the engine's whole life in this many seconds.
  static constexpr double WEAR_TIME = 60.0;
  // The overspeed mode starts this far above the maximum rpm.
  static constexpr double OVERSPEED_SHARE = 1.05;
  // Boost wears the engine after this many seconds in a row, at this factor.
  static constexpr double BOOST_FREE_TIME = 300.0;
  static constexpr double BOOST_FACTOR = 0.5;
  static constexpr double DRY_OIL_FACTOR = 3.0;

  CEngine(const SEngineData& data, EEngineKind kind);
  virtual ~CEngine();
  CEngine(const CEngine&) = delete;
  CEngine& operator=(const CEngine&) = delete;

  EEngineKind getKind() const { return m_eKind; }
  // A piston engine drives an airscrew; the jets have none.
  bool shouldBeWithAirscrew() const { return m_eKind == ENGINE_KIND_PISTON; }
  int getNumber() const { return m_Data.m_iNumber; }
  const SEngineData& getData() const { return m_Data; }

  // Running.
  bool getState() const { return m_bRunning; }
  // rpm with 1, rad/s with 0.
  double getRPM(int units = 1) const;
  void setThrottle(double throttle) { setLever(m_dThrottle, throttle); }
  double getThrottle() const { return m_dThrottle; }
  void setBoostControl(bool on) { m_bBoost = on; }
  bool getBoostControl() const { return m_bBoost; }
  // The cowl gills (an air-cooled piston's heads): in and out controls, the out one opens them.
  double getInCowlShutterControl() const { return m_dInCowl; }
  double getOutCowlShutterControl() const { return m_dOutCowl; }
  void setInCowlShutterControl(double control) { setLever(m_dInCowl, control); }
  void setOutCowlShutterControl(double control) { setLever(m_dOutCowl, control); }
  // 0..1: the engine's health (its damage model's life).
  double getEfficiency() const { return m_Damage.getLife(); }
  // 0..1, above 0.5 heavy.
  double getSmoke() const { return m_dSmoke; }
  // The damage's vibration: amplitude (0..1) and frequency (Hz, the crankshaft's).
  double getVibrationAmplitude() const;
  double getVibrationFrequency() const { return getRPM() / 60.0; }
  // The shake a damaged running engine gives its mounting, 0 undamaged: the lost efficiency scaled.
  static constexpr double DAMAGE_VIBRATION = 1000.0;
  double getDamageVibrationMagnitude() const { return m_bRunning ? (1.0 - getEfficiency()) * DAMAGE_VIBRATION : 0.0; }
  int getCriticalMode() const { return m_iCriticalMode; }
  // The sum of the active critical modes' factors (0 when none wears the engine).
  double getDamageTimeFactor() const { return m_dDamageTimeFactor; }
  // The sum's parts: 1 the heat's (overheat), 2 the others' (overspeed, boost, no oil).
  double getDamageTimeFactor(int part) const
  {
    return part == 1 ? m_dHeatFactor : part == 2 ? m_dDamageTimeFactor - m_dHeatFactor : 0.0;
  }
  // kg a second.
  double getFuelFlow() const { return m_dFuelFlow; }
  // Kelvin: a piston's cylinder heads, a jet's exhaust.
  virtual double getEngineTemperature() const = 0;

  CAECS* getPointerToAECS() { return &m_AECS; }
  const CAECS* getPointerToAECS() const { return &m_AECS; }
  CStarter* getPointerToStarter() { return m_AECS.getPointerToStarter(); }
  // Null for an engine without oil (jets of the shipped types) or without water (air-cooled).
  COilSystem* getPointerToOilSystem() { return m_pOil.get(); }
  const COilSystem* getPointerToOilSystem() const { return m_pOil.get(); }
  CCoolingSystem* getPointerToCoolingSystem() { return m_pCooling.get(); }
  const CCoolingSystem* getPointerToCoolingSystem() const { return m_pCooling.get(); }
  virtual CAirscrew* getPointerToAirscrew() { return nullptr; }
  virtual const CAirscrew* getPointerToAirscrew() const { return nullptr; }
  virtual CInjectionSystem* getPointerToInjectionSystem() { return nullptr; }
  // The engine's rotating part (index 1) when its data draws one; null otherwise.
  const CAnimatedRotationObject* getConstPointerToRotor(int index) const;
  CDamageModel& getDamageModel() { return m_Damage; }
  const CDamageModel& getDamageModel() const { return m_Damage; }
  bool isNeedToRepair() const { return m_Damage.isNeedToRepair(); }
  void repair(double share);

  // Hits: a bullet's damage through the armour, and n fragments of damage each (life shares).
  virtual void hitDirect(double damage);
  virtual void hitExplosion(int fragments, double damage);
  // A hit on the engine itself: the damage through its armour or protection over HIT_STRENGTH.
  static constexpr double HIT_STRENGTH = 400.0;
  // The life at or below which the hit that brought the engine there sets it on fire.
  static constexpr double FIRE_LIFE = 0.25;
  void directHit(const SDirectHitToArmored& hit);
  void explosionHit(const SExplosionHitToArmored& hit);

  // The re-set flag of a lever (EngineLevers.h): true once after the engine moved the lever itself.
  bool takeAxisReSet(int axis);
  // Whether any lever's re-set flag is up.
  bool hasAxisReSet() const { return m_uAxisReSet != 0; }
  // Moves a lever as a command (the start unit's levers matched to the running engines) and
  // raises its re-set flag; false for a lever the engine lacks.
  bool reSetEngineAxisCommand(int axis, double value);

  // Commands through the start unit; a warm engine (its temperature at least the fluids' ready
  // temperature) takes the short start.
  void startEngine() { m_AECS.startEngine(getEngineTemperature() >= CEngineFluidSystem::READY_TEMPERATURE); }
  void stopEngine() { m_AECS.stopEngine(); }
  // Placement: running in its steady state for the controls, or stopped with everything at the
  // air's temperature (cold) or warm.
  virtual void place(bool running, bool warm, const SEngineAir& air);

  // One step; fuel tells whether the fuel system feeds the engine.
  void simulate(const SEngineAir& air, bool fuel, double dt);
  // Thrust along the own x axis, N, at the airspeed and density, from the engine's present state.
  virtual double calcThrust(double airspeed, double density) const = 0;
  // The steady thrust at a throttle (the rpm settled), N.
  virtual double calcSteadyThrust(double throttle, double airspeed, double density) const = 0;

  // Pass-through sound values: the engine's own volume and start volume, its load and damage.
  double getEngineSoundVolume() const { return m_bRunning ? 0.5 + 0.5 * m_dThrottle : 0.0; }
  double getEngineStartSoundVolume() const { return m_AECS.getStartMode() == CAECS::START_MODE_CATCH ? 1.0 : 0.0; }
  double getEngineLoadSound() const { return m_bRunning ? m_dThrottle : 0.0; }
  double getEngineDamageSoundVolume() const { return m_bRunning ? 1.0 - getEfficiency() : 0.0; }

protected:
  // A lever's setting 0..1; a value that is not a number leaves it where it is.
  static void setLever(double& lever, double value)
  {
    if (std::isfinite(value))
      lever = std::clamp(value, 0.0, 1.0);
  }
  // The kind's own step: the rpm target and everything that follows from it.
  virtual void simulateEngine(const SEngineAir& air, double dt) = 0;
  // Whether the engine can fire or keep running besides fuel and health.
  virtual bool canRun() const { return true; }
  // The share of full power the engine makes now (heat for the oil and water).
  virtual double getPowerShare() const = 0;
  virtual void onIgnition(bool) {}
  // Kelvin over the kind's own limits (the fluids' are counted besides).
  virtual double calcOwnOverheat(const SEngineAir&) const { return 0.0; }
  // Stops the engine; failure when it broke.
  void stop(bool failure);
  void simulateRPM(double target, double dt);
  void updateCriticalModes(const SEngineAir& air, double dt);
  void markAxisReSet(int axis);
  void takeHitDamage(double damage);

  SEngineData m_Data;
  EEngineKind m_eKind;
  CAECS m_AECS;
  std::unique_ptr<COilSystem> m_pOil;
  std::unique_ptr<CCoolingSystem> m_pCooling;
  std::unique_ptr<CAnimatedRotationObject> m_pRotor;
  CDamageModel m_Damage;
  bool m_bRunning = false;
  bool m_bFuel = true;
  double m_dRPM = 0.0;
  double m_dThrottle = 0.0;
  bool m_bBoost = false;
  double m_dInCowl = 0.5;
  double m_dOutCowl = 0.5;
  double m_dBoostTime = 0.0;
  double m_dSmoke = 0.0;
  int m_iCriticalMode = CRITICAL_MODE_NONE;
  double m_dDamageTimeFactor = 0.0;
  double m_dHeatFactor = 0.0;
  double m_dFuelFlow = 0.0;
  // The re-set flags, bit axis: asked for every engine every step.
  std::uint16_t m_uAxisReSet = 0;
};
} // namespace TVK
