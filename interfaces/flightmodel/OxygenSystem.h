#pragma once
// The crew's oxygen: a bottle (its pressure as a share of full), the valve the pilot opens, the
// flow the regulator gives at the altitude, and the damage model.
#include "interfaces/flightmodel/DamageModel.h"

namespace TVK
{
class COxygenSystem
{
public:
  // The regulator gives nothing below this altitude and the full flow from the ceiling on, l/min.
  static constexpr double FLOW_FROM_ALTITUDE = 2000.0;
  static constexpr double FULL_FLOW_ALTITUDE = 10000.0;
  static constexpr double FULL_FLOW = 10.0;
  // The bottle's oxygen, litres at the regulator's pressure.
  static constexpr double BOTTLE = 1200.0;
  static constexpr double LOW_PRESSURE = 0.2;
  // A destroyed system loses a full bottle in this many seconds; a damaged one by its damage.
  static constexpr double LEAK_TIME = 120.0;

  // The valve 0..1.
  void setOxygenValve(double valve);
  double getOxygenValve() const { return m_dValve; }
  // l/min now.
  double getOxygenFlow() const { return m_dFlow; }
  // 0..1 of a full bottle.
  double getOxygenPressure() const { return m_dPressure; }
  bool isOxygenPressureLow() const { return m_dPressure < LOW_PRESSURE; }
  // The pilot breathes from it: valve open, flow and pressure there.
  bool isOxygenSupplied() const { return m_dFlow > 0.0; }

  CDamageModel& getDamageModel() { return m_Damage; }
  const CDamageModel& getDamageModel() const { return m_Damage; }
  bool isNeedToRepair() const { return m_Damage.isNeedToRepair(); }
  // The share of a repair job done; 1 also changes the bottle.
  void repair(double share);
  // One hit on the bottle or its lines takes this share of the system's life.
  static constexpr double HIT_DAMAGE = 0.25;
  void hit() { m_Damage.damage(HIT_DAMAGE); }

  void simulate(double altitude, double dt);

private:
  double m_dValve = 0.0;
  double m_dFlow = 0.0;
  double m_dPressure = 1.0;
  CDamageModel m_Damage;
};
} // namespace TVK
