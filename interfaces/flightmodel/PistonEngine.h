#pragma once
// A piston engine turning an airscrew. Its power is the take-off power times the throttle, held by
// the supercharger up to the critical altitude and falling above it with the density ratio, times
// its efficiency, the ignition and boost; its rpm follows the governor's target (or, with a fixed
// pitch, the load) through the type's time constant; its cylinder heads, oil and water warm
// toward the balance of power and cooling.
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/InjectionSystem.h"
#include "interfaces/flightmodel/Supercharger.h"
#include "interfaces/flightmodel/TurboSupercharger.h"

#include <memory>

namespace TVK
{
enum EIgnitionMode : int
{
  IGNITION_OFF = 0,
  IGNITION_LEFT = 1,
  IGNITION_RIGHT = 2,
  IGNITION_BOTH = 3,
};

class CPistonEngine : public CEngine
{
public:
  // The manifold pressure at take-off power, and the share of the air's pressure at idle.
  static constexpr double RATED_MANIFOLD_PRESSURE = 1.5 * 101325.0;
  static constexpr double IDLE_MANIFOLD_SHARE = 0.35;
  // Below this mixture the engine starves.
  static constexpr double MIXTURE_CUT_OFF = 0.05;
  static constexpr double BEST_MIXTURE = 1.0;
  // One magneto gives this share of the power.
  static constexpr double SINGLE_MAGNETO = 0.95;
  // A governed airscrew holds its rpm from this share of full power on.
  static constexpr double GOVERNOR_LOAD_SHARE = 0.25;
  // The heat of a running engine never falls below this share (it idles).
  static constexpr double IDLE_HEAT = 0.25;
  // Air over fuel by mass.
  static constexpr double AIR_FUEL_RATIO = 12.5;
  // Cylinder heads of an air-cooled engine: nominal rise, limit, time constant.
  static constexpr double HEAD_RISE = 180.0;
  static constexpr double HEAD_MAX_TEMPERATURE = 533.15;
  static constexpr double HEAD_TIME_CONSTANT = 20.0;
  // A liquid-cooled engine's heads run this much above its water.
  static constexpr double HEAD_ABOVE_WATER = 30.0;

  // screw may be null for an engine the type gives no airscrew.
  CPistonEngine(const SEngineData& data, const SAirscrewData* screw);
  ~CPistonEngine() override;

  CAirscrew* getPointerToAirscrew() override { return m_pAirscrew.get(); }
  const CAirscrew* getPointerToAirscrew() const override { return m_pAirscrew.get(); }
  CInjectionSystem* getPointerToInjectionSystem() override { return m_pInjection.get(); }
  // Null for an engine the type gives none.
  CTurboSupercharger* getPointerToTurboSupercharger() { return m_pTurbo.get(); }
  // Null for an engine without a gear-driven supercharger lever.
  CSupercharger* getPointerToSupercharger() { return m_pSupercharger.get(); }
  const CSupercharger* getPointerToSupercharger() const { return m_pSupercharger.get(); }

  // Pascals.
  double getManifoldPressure() const { return m_dManifoldPressure; }
  // The share of the take-off power the supercharger still gives at the present air (1 up to the
  // critical altitude).
  double getAltitudeThrottle() const { return m_dAltitudeThrottle; }
  double calcAltitudeThrottle(double density) const;
  // kg of air a second.
  double getAirConsumption() const { return m_dFuelFlow * AIR_FUEL_RATIO; }
  // Watts: what the engine makes now, and what reaches the airscrew.
  double getPower() const { return m_dPower; }
  double getShaftPower() const { return m_dShaftPower; }
  double getEngineTemperature() const override { return m_dHeadTemperature; }
  // The rpm the governor holds at its present control.
  double getGovernedRPM() const;

  bool getIgnition() const { return m_iIgnitionMode != IGNITION_OFF; }
  int getIgnitionMode() const { return m_iIgnitionMode; }
  void setIgnitionMode(int mode);
  bool isIgnitionModeSwitch() const { return true; }
  // The blip switch cuts the ignition while held: no power, the engine turning on.
  void setBlip(bool on) { m_bBlip = on; }
  bool getBlip() const { return m_bBlip; }
  double getMixtureControl() const { return m_dMixture; }
  // What the cylinders get, relative to the best mixture (1): the stand-in's carburettor delivers
  // the lever's setting.
  double getMixture() const { return m_dMixture; }
  void setMixtureControl(double mixture) { setLever(m_dMixture, mixture); }
  // The carburettor takes the lever's setting: the pilot works the mixture.
  bool isMixtureHandOperated() const { return true; }
  double getBestMixture() const { return BEST_MIXTURE; }
  double getEngineDetonationSoundVolume() const { return 0.0; }

  void place(bool running, bool warm, const SEngineAir& air) override;
  double calcThrust(double airspeed, double density) const override;
  double calcSteadyThrust(double throttle, double airspeed, double density) const override;

private:
  void simulateEngine(const SEngineAir& air, double dt) override;
  bool canRun() const override { return getIgnition() && m_dMixture >= MIXTURE_CUT_OFF; }
  double getPowerShare() const override;
  void onIgnition(bool on) override { m_iIgnitionMode = on ? IGNITION_BOTH : IGNITION_OFF; }
  double calcOwnOverheat(const SEngineAir& air) const override;
  // Watts at a throttle in air of that density, the engine running.
  double calcPower(double throttle, double density) const;
  double calcTargetRPM(double power, const SEngineAir& air) const;

  std::unique_ptr<CAirscrew> m_pAirscrew;
  std::unique_ptr<CInjectionSystem> m_pInjection;
  std::unique_ptr<CTurboSupercharger> m_pTurbo;
  std::unique_ptr<CSupercharger> m_pSupercharger;
  double m_dCriticalDensity;
  int m_iIgnitionMode = IGNITION_OFF;
  bool m_bBlip = false;
  double m_dMixture = BEST_MIXTURE;
  double m_dAltitudeThrottle = 1.0;
  double m_dManifoldPressure = 101325.0;
  double m_dPower = 0.0;
  double m_dShaftPower = 0.0;
  double m_dTargetRPM = 0.0;
  double m_dHeadTemperature = 288.15;
};
} // namespace TVK
