#pragma once
// A piston engine's power injection: a fluid (kg) the engine takes while boosting, and what a
// damaged system spills.
#include "interfaces/flightmodel/DamageModel.h"

namespace TVK
{
class CInjectionSystem
{
public:
  // kg a second while injecting, and spilt by a destroyed system.
  static constexpr double FLOW = 0.1;
  static constexpr double SPILL = 0.2;

  explicit CInjectionSystem(double capacity) : m_dCapacity(capacity), m_dFluid(capacity) {}

  double getCapacity() const { return m_dCapacity; }
  double getFluid() const { return m_dFluid; }
  // kg a second leaving through the damage.
  double getFluidSpill() const { return m_dFluid > 0.0 ? (1.0 - m_Damage.getLife()) * SPILL : 0.0; }
  void setInjection(bool on) { m_bOn = on; }
  bool isInjection() const { return m_bOn; }
  // The engine gets the fluid: switched on and not empty.
  bool isInjecting() const { return m_bOn && m_dFluid > 0.0; }
  // The flow to the intake as a share of the full flow.
  double getNormalizedFluidFlow() const { return isInjecting() ? 1.0 : 0.0; }
  // Unlimited fluid: injecting takes none (a spill still does).
  void setUnlimFluid(bool unlimited) { m_bUnlimited = unlimited; }
  bool isUnlimFluid() const { return m_bUnlimited; }

  CDamageModel& getDamageModel() { return m_Damage; }
  const CDamageModel& getDamageModel() const { return m_Damage; }
  bool isNeedToRepair() const { return m_Damage.isNeedToRepair(); }
  // The share of a repair job done; 1 refills.
  void repair(double share);
  // One hit on the fluid tank takes this share of the system's life.
  static constexpr double HIT_DAMAGE = 0.25;
  void hit() { m_Damage.damage(HIT_DAMAGE); }

  void simulate(double dt);

private:
  double m_dCapacity;
  double m_dFluid;
  bool m_bOn = false;
  bool m_bUnlimited = false;
  CDamageModel m_Damage;
};
} // namespace TVK
