#pragma once
// The crew's comfort: the anti-g suit's pressure, the cabin's oxygen level, the goggles and the
// oxygen mask with their wear timers, and the blinker. The aircraft gathers the reasons and
// publishes the results; this keeps the state and its steps.
#include "aircraft/object/PlaneStepState.h"

namespace SimulationSystem
{
class CCrewComfort
{
public:
  static constexpr double BLINKER_PERIOD = 20.0;

  // The suit's pressure (mercury units) follows the load factor above 1.7 g, up to 5 psi.
  void stepAntiGSuit(double loadFactor, double dt);
  // The level rises to 1 while the cabin has oxygen and falls to 0 within a second without.
  void stepCabinOxygen(bool supplied, double dt);
  void stepGoggles(bool reason, double dt) { m_Goggles.step(reason, dt, m_bGogglesOn); }
  void stepOxygenMask(double dt) { m_OxygenMask.step(m_bOxygenMaskReason, dt, m_bOxygenMaskOn); }
  // The owner's blinker changes every BLINKER_PERIOD seconds.
  void stepBlinker(double dt);

  bool isGogglesOn() const { return m_bGogglesOn; }
  void setGogglesOn(bool on) { m_bGogglesOn = on; }
  bool isOxygenMaskOn() const { return m_bOxygenMaskOn; }
  bool isBlinkerOn() const { return m_bBlinker; }
  // A network image takes the owner's blinker.
  void setBlinker(bool on) { m_bBlinker = on; }
  double getAntiGSuitPressure() const { return m_dAntiGSuitPressure; }
  double getCabinOxygenLevel() const { return m_dCabinOxygenLevel; }
  // A network image runs the goggles step only once its preprocessing enabled it, starting from
  // the goggles' reason and the mask's.
  bool isNetGogglesEnabled() const { return m_bNetGogglesEnabled; }
  void enableNetGoggles(bool gogglesReason);

private:
  bool m_bGogglesOn = false;
  bool m_bOxygenMaskOn = false;
  bool m_bOxygenMaskReason = false;
  bool m_bNetGogglesEnabled = false;
  SWearTimer m_Goggles;
  SWearTimer m_OxygenMask;
  double m_dBlinkerTimer = 0.0;
  bool m_bBlinker = false;
  double m_dAntiGSuitPressure = 0.0;
  double m_dCabinOxygenLevel = 0.0;
};
} // namespace SimulationSystem
