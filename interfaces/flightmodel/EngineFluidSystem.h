#pragma once
// What an engine's oil system and its cooling system share: a fluid (kg) that holes drain, its
// temperature (kelvin) moving first-order toward the balance of the engine's heat and the
// radiator's cooling, the radiator's shutter with its control (by hand or the inbuilt automatic),
// warming on the ground and the damage model.
#include "interfaces/flightmodel/DamageModel.h"

namespace TVK
{
// The air around the engine: kelvin, pascals, kg/m³ and the airspeed through the radiator, m/s.
struct SEngineAir
{
  double m_dTemperature = 288.15;
  double m_dPressure = 101325.0;
  double m_dDensity = 1.225;
  double m_dAirspeed = 0.0;
};

struct SFluidSpec
{
  double m_dCapacity = 0.0;
  // Where the automatic holds the fluid, and where the engine starts to suffer.
  double m_dNominalTemperature = 0.0;
  double m_dMaxTemperature = 0.0;
  // The rise above the air at full power with the shutter half open at 80 m/s.
  double m_dNominalRise = 0.0;
  double m_dTimeConstant = 1.0;
};

class CEngineFluidSystem
{
public:
  // Warm enough for take-off: 40 °C.
  static constexpr double READY_TEMPERATURE = 313.15;
  // The shutter follows its control at this much a second.
  static constexpr double SHUTTER_RATE = 0.25;
  // The cooling's share left with an empty radiator: the engine still sheds some heat.
  static constexpr double LEAST_COOLING = 0.02;
  static constexpr double HOLE_DAMAGE = 0.1;
  // Once warm the fluid needs no warming until it has cooled this far below READY_TEMPERATURE, so
  // a warmed engine standing still does not ask for the crew again in the next step.
  static constexpr double WARM_HYSTERESIS = 5.0;
  // Stopped, no pump moves the fluid through the radiator: in still air it cools with the engine's
  // mass this many times slower than its time constant, from 80 m/s of airstream on at its pace.
  static constexpr double STANDING_SLOWDOWN = 60.0;

  explicit CEngineFluidSystem(const SFluidSpec& spec);
  virtual ~CEngineFluidSystem() = default;

  double getCapacity() const { return m_Spec.m_dCapacity; }
  double getQuantity() const { return m_dQuantity; }
  // kg per second.
  double getLeak() const { return m_dLeak; }
  // A hole leaking this many kg a second more (finite, positive values only); each hole takes
  // HOLE_DAMAGE of the system's life, and the system whole again (its damage model repaired, by
  // repair or directly) has its holes sealed and its fluid refilled.
  void hitHole(double leak);
  double getTemperature() const { return m_dTemperature; }
  double getNominalTemperature() const { return m_Spec.m_dNominalTemperature; }
  double getMaxTemperature() const { return m_Spec.m_dMaxTemperature; }
  // Temperatures on placement.
  void setTemperature(double kelvin);

  double getShutter() const { return m_dShutter; }
  double getShutterControl() const { return m_dShutterControl; }
  // By hand only: the automatic sets it otherwise.
  void setShutterControl(double control);
  // −1 closing, 0 holding, 1 opening by hand.
  void setShutterDirectControl(int direction);
  // True while the pilot works the shutter by hand.
  bool getInbuiltAutomaticRadiatorManualMode() const { return m_bManual; }
  void setInbuiltAutomaticRadiatorManualMode(bool manual) { m_bManual = manual; }

  bool isNeedToWarming() const { return !m_bWarm; }
  // The ground crew's pre-heating: the share (0..1) of the way to READY_TEMPERATURE.
  void warming(double share);

  CDamageModel& getDamageModel() { return m_Damage; }
  const CDamageModel& getDamageModel() const { return m_Damage; }
  bool isNeedToRepair() const;
  // The share of a repair job done: holes close, 1 refills.
  void repair(double share);

  // heat: the engine's share of full power (0 stopped: the fluid stands and cools slowly).
  void simulate(double heat, const SEngineAir& air, double dt);

protected:
  // The cooling at the air and shutter, as a share of the nominal.
  double calcCooling(const SEngineAir& air) const;
  // The time constant of the temperature: the running one, or the stopped engine's in that air.
  double calcTimeConstant(double heat, const SEngineAir& air) const;
  // The derived systems' own step after the common one.
  virtual void simulateFluid(const SEngineAir&, double) {}
  void drain(double kilograms);
  // Seals the holes and refills once the damage model is whole again.
  void checkRepaired();
  // The warm flag with its hysteresis, after every change of the temperature.
  void updateWarm();

  SFluidSpec m_Spec;
  double m_dQuantity;
  double m_dLeak = 0.0;
  double m_dTemperature = 288.15;
  double m_dShutter = 0.5;
  double m_dShutterControl = 0.5;
  int m_iDirection = 0;
  bool m_bManual = false;
  bool m_bHoled = false;
  bool m_bWarm = false;
  CDamageModel m_Damage;
};
} // namespace TVK
