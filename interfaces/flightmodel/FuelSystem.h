#pragma once
// The classic fuel system: the type's tanks (kg), holes that leak, the engines' use, dumping,
// the selector and pump, tank fires and the damage model. The fuel never falls below 0 nor rises
// above the tanks' capacity; a leak stops when the tanks are empty.
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/Result.h"

#include <vector>

namespace TVK
{
enum EFuelSelector : int
{
  FUEL_SELECTOR_OFF = 0,
  FUEL_SELECTOR_ALL = 1,
};

class CFuelSystem
{
public:
  // Aviation petrol, kg per litre.
  static constexpr double FUEL_DENSITY = 0.72;
  // The dump valve lets out this many kg a second.
  static constexpr double DUMP_RATE = 5.0;
  static constexpr double HOLE_DAMAGE = 0.1;

  explicit CFuelSystem(const std::vector<STankData>& tanks);

  double getFuel() const { return m_dFuel; }
  double getFuelSystemCapacity() const { return m_dCapacity; }
  double getFuelDensity() const { return FUEL_DENSITY; }
  // kg a second through the holes.
  double getFuelLeak() const { return m_dLeak; }
  int getTanksCount() const { return int(m_Tanks.size()); }
  // 0 for a tank the type lacks.
  double getTankFuel(int tank) const;

  // The flag is accepted for the callers' sake and changes nothing; the amount is held within
  // 0 .. capacity and shared out by the tanks' capacities. RESULT_BAD_INPUT for a non-finite one.
  RESULT setFuel(double fuel, bool flag);
  // A hole leaking this many kg a second more (finite, positive values only); each hole takes
  // HOLE_DAMAGE of the system's life, and the system whole again (its damage model repaired, by
  // repair or directly) has its holes sealed.
  void hitHole(double leak);
  // The fuel burns at once: answers the kg that went, the tanks left empty and sealed.
  double explosion();
  // Takes up to kg for the engines; answers what it gave. A negative amount is refused.
  double consume(double kilograms);
  bool isFuelAvailable() const { return m_dFuel > 0.0 && m_iSelector != FUEL_SELECTOR_OFF; }

  // The engines take nothing while set.
  void setUnlimitedFuel(bool unlimited) { m_bUnlimited = unlimited; }
  bool isUnlimitedFuel() const { return m_bUnlimited; }

  // The engines are fed at negative load too (the server's "engine does not stop" switch). The
  // system feeds them at any load, so the setting is kept for its readers.
  void setNegativeUse(bool on) { m_bNegativeUse = on; }
  bool isNegativeUse() const { return m_bNegativeUse; }

  void setFuelSelector(int selector);
  int getFuelSelector() const { return m_iSelector; }
  void setFuelPump(bool on) { m_bPump = on; }
  bool isFuelPump() const { return m_bPump; }
  void setFuelDump(bool on) { m_bDump = on; }
  bool isFuelDump() const { return m_bDump; }
  // The gauge shows one tank (0-based), or all of them with −1.
  RESULT setFuelIndicator(int tank);
  int getFuelIndicator() const { return m_iIndicator; }
  double getFuelIndicatorValue() const;

  // 0..1 per tank.
  RESULT setTankFire(int tank, double fire);
  double getTankFire(int tank) const;

  CDamageModel& getDamageModel() { return m_Damage; }
  const CDamageModel& getDamageModel() const { return m_Damage; }
  bool isNeedToRepair() const { return m_Damage.isNeedToRepair() || m_dLeak > 0.0; }
  // The share of a repair job done: holes close, 1 seals them.
  void repair(double share);

  // Leaks and the dump valve.
  void simulate(double dt);

private:
  struct STank
  {
    double m_dCapacity = 0.0;
    double m_dFuel = 0.0;
    double m_dFire = 0.0;
  };

  bool validTank(int tank) const { return tank >= 0 && tank < int(m_Tanks.size()); }
  // Takes up to kg from the tanks, each by its share of the fuel; answers what went.
  double drain(double kilograms);

  std::vector<STank> m_Tanks;
  double m_dCapacity = 0.0;
  double m_dFuel = 0.0;
  double m_dLeak = 0.0;
  bool m_bUnlimited = false;
  bool m_bNegativeUse = false;
  int m_iSelector = FUEL_SELECTOR_ALL;
  bool m_bPump = true;
  bool m_bDump = false;
  int m_iIndicator = -1;
  CDamageModel m_Damage;
};
} // namespace TVK
