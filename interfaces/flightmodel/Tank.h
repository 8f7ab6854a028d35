#pragma once
// A tank of the pipeline fuel system: its description, the item that carries it, the fuel in
// it (litres), the holes it leaks from and its fire.
#include "interfaces/flightmodel/PipelineDescriptions.h"

namespace TVK
{
class CTank
{
public:
  // Above this equivalent airspeed (km/h) the airflow starts to blow a tank fire out; at twice it
  // the fire falls by FLAME_KNOCK_DOWN_RATE a second, and sideslip (rad) helps by its sine.
  static constexpr double FLAME_KNOCK_DOWN_SPEED = 250.0;
  static constexpr double FLAME_KNOCK_DOWN_RATE = 0.1;

  CTank(int number, const char* name, const CTankSpecification& description, int item);

  int getNumber() const { return m_iNumber; }
  const char* getName() const { return m_Name.getName(); }
  const CTankSpecification* getConstPointerToTankSpecification() const { return &m_Specification; }
  int getItem() const { return m_iItem; }
  void setItem(int item) { m_iItem = item; }
  double getCapacity() const { return m_Specification.getCapacity(); }
  double getQuantity() const { return m_dQuantity; }
  // Held within 0 .. capacity; non-finite values are refused.
  void setQuantity(double litres);
  // kg at a density (kg per litre).
  double getLiquidMass(double density) const { return m_dQuantity * density; }
  // Litres a second through the holes.
  double getLeak() const { return m_dLeak; }
  // A hole leaking litres a second more, less what the protector seals.
  void hitHole(double litresPerSecond);
  double getFire() const { return m_dFire; }
  // The effects' intensities 0..1: a leak shows while fuel runs out, full at fullLeak litres a second.
  double getLeakAnimation(double fullLeak) const;
  double getFireAnimation() const { return m_dFire; }
  void setFire(double fire);
  bool isBurning() const { return m_dFire > 0.0; }
  bool isExploded() const { return m_bExploded; }
  void setExploded();
  // A droppable tank is part of the system only while it hangs on the aircraft.
  bool isFitted() const { return m_bFitted; }
  void setFitted(bool fitted) { m_bFitted = fitted; }
  // Dropped off the aircraft: empty, without holes or fire, on no item, no longer fitted.
  void drop();
  // How fast the airflow knocks a fire down, fire a second.
  static double calcFlameKnockingDownRate(double equivalentAirspeed, double sideslip);
  // Leaks and burns for dt; answers the litres that went.
  double simulate(double dt, double knockDown, bool unlimited);

private:
  int m_iNumber;
  CName m_Name;
  CTankSpecification m_Specification;
  int m_iItem;
  double m_dQuantity = 0.0;
  double m_dLeak = 0.0;
  double m_dFire = 0.0;
  bool m_bExploded = false;
  bool m_bFitted;
};
} // namespace TVK
