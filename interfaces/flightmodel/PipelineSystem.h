#pragma once
// The pipeline fuel system: tanks, tank ports, pipes, valves, taps, selectors, pumps, engine and
// air ports, sensors and an automatic controller, built element by element from the aircraft's
// "FUEL_SYSTEM" block and assembled once every reference is known. Fuel (litres; kg through the
// density) flows from the tanks through open elements to the engine fuel ports, leaks from holes
// and burns. Element numbers are unique within a system; a pipe end names an element and one of
// its connectors.
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/PipelineAutoController.h"
#include "interfaces/flightmodel/PipelineDescriptions.h"
#include "interfaces/flightmodel/SensorDescriptions.h"
#include "interfaces/flightmodel/Tank.h"

#include <memory>
#include <vector>

namespace TVK
{
class CCockpitInstruments;
class CAirframe;

enum EPipelineElementType : int
{
  // A hand pump (with a pump description) or a fitting or docking station (without).
  PIPELINE_HAND_PUMP_OR_FITTING = 1,
  PIPELINE_SELECTOR = 3,
  PIPELINE_TAP = 4,
  PIPELINE_VALVE = 5,
  PIPELINE_AIR_PORT = 6,
  PIPELINE_ELECTRIC_PUMP = 8,
  PIPELINE_MOTOR_PUMP = 9,
  PIPELINE_TANK = 10,
  PIPELINE_TANK_PORT = 11,
  PIPELINE_PRESSURE_SENSOR = 12,
  PIPELINE_FLOW_SENSOR = 13,
  PIPELINE_QUANTITY_SENSOR = 14,
  PIPELINE_ENGINE_FUEL_PORT = 15,
};

// Where an element sits and what it is linked to.
struct SConnection
{
  int m_iItem = -1;
  double m_Position[3] = {};
  double m_Direction[3] = {};
  int m_iTank = -1;
  // 1-based; −1 none.
  int m_iEngine = -1;
  int m_iEngineLink = 0;
  int m_PipeConnector[2] = {-1, -1};
  std::vector<std::pair<int, int>> m_Indicators;
};

struct SPipelineSystemElement
{
  int m_iType = 0;
  int m_iNumber = 0;
  CName m_Name;
  const CSpecification* m_pSpecification = nullptr;
  const SConnection* m_pConnection = nullptr;
};

// An effect of the system: kind 1 a leak, 2 a fire; type the tank's place (0..7) among the tanks;
// the tank's effect argument; intensity 0..1.
struct SPipelineVFX
{
  int m_iKind = 0;
  int m_iType = 0;
  int m_iArgument = -1;
  double m_dIntensity = 0.0;
};

// A tank that blew up: world position, TNT-equivalent charge (kg) and the tank's number.
struct STankExplosion
{
  CVector3D m_Position;
  double m_dStrength = 0.0;
  int m_iTank = 0;
};

class CPipelineSystem : public CSpecification
{
public:
  static constexpr int MAX_TANKS_VFX = 8;
  // Litres a second a hole of one square metre lets out.
  static constexpr double HOLE_LEAK_RATE = 500.0;
  // A leak of this many litres a second shows at full intensity.
  static constexpr double FULL_LEAK_VFX = 0.5;
  // A tank that explodes holds at least this share of its capacity in vapour and fuel.
  static constexpr double EXPLOSION_LEAST_SHARE = 0.2;
  static constexpr double DEFAULT_DENSITY = 0.72;

  CPipelineSystem(const CAirframe* airframe, int engines);
  ~CPipelineSystem() override;
  std::unique_ptr<CSpecification> clone() const override { return nullptr; }

  // Building. createElement copies the description and connection; RESULT_BAD_INPUT for an
  // unknown type or a description of the wrong kind, RESULT_MISSING_OBJECT without a connection,
  // RESULT_FAULT_17 for a number already used, RESULT_NOTHING_TO_DO after assembly.
  RESULT createElement(const SPipelineSystemElement& element);
  RESULT createPipe(const CPipelineSystemBranchSpecification& branch, const SPipeInstalation& installation);
  // kg per litre, above 0.
  RESULT initDensity(double density);
  double getDensity() const { return m_dDensity; }
  // RESULT_OK when made, RESULT_NOTHING_TO_DO when it exists.
  RESULT createAutoController();
  CPipelineAutoController* getPointerToAutoController() { return m_pAutoController.get(); }
  // Refuses, naming the element, a pipe, port, sensor or controller entry that refers to an element
  // or tank never created, or to an engine the aircraft lacks; nothing flows through a system that
  // is not assembled.
  RESULT assembleSystem();
  bool isAssembled() const { return m_bAssembled; }
  // An element as created: its type (0 for an unknown number), description (null for fittings)
  // and connection (null for an unknown number).
  int getElementType(int number) const;
  const CSpecification* getElementSpecification(int number) const;
  const SConnection* getElementConnection(int number) const;
  // Takes the system description (bingo fuel, filling points); reset fills every tank but the
  // droppable ones, which fill when they are connected.
  RESULT init(const CSpecification* description, bool reset) override;
  RESULT simulate(double dt);
  bool m_bDropTankByBombsControl = false;

  // Controls: a tap or valve open (value ≠ 0), a pump on, a selector's state; elements start open,
  // on, and selectors in their lowest state. RESULT_OUT_OF_RANGE for an unknown element.
  RESULT setElementControl(int number, int value);
  int getElementControl(int number) const;
  // Applies the controller's configuration of an aeroplane state.
  RESULT setAutoControlState(int state);

  // The engines (1-based) draw fuel, kg; answers what they got.
  bool isEngineFed(int engine) const;
  double feedEngine(int engine, double kilograms);
  // The airflow that knocks tank fires down: equivalent airspeed, km/h, and sideslip, rad.
  void setAirData(double equivalentAirspeed, double sideslip);

  // The quantity sensors' readings (their tank's litres in the sensor's unit) into the cockpit
  // indicators their connections name; this model computes no pressures or flows to show.
  void showSensors(CCockpitInstruments& cockpit) const;

  // Quantities, litres: in the tanks, the fitted tanks' capacity, what filling could add.
  double getQuantity() const;
  double getCapacity() const;
  double getFillingCapacity() const { return getCapacity() - getQuantity(); }
  // kg.
  double getFuel() const { return getQuantity() * m_dDensity; }
  // Litres a second through every hole.
  double getLeak() const;
  double getBingoFuel() const { return m_dBingoFuel; }
  // Adds litres (taken away when negative) by the first filling point's shares, else by capacity.
  RESULT filling(double litres);
  int getNumTanks() const { return int(m_Tanks.size()); }
  CTank* getPointerToTankByID(int number);
  // The item that carries a tank; −1 for a tank never created.
  int getTankItemID(int number) const;
  // A drop tank joins the system on an item (a droppable one full).
  RESULT connectTank(int number, int item);
  // A drop tank leaves the system with its fuel.
  RESULT dropTank(int number);

  // Hits on a part by its convex name reach the tanks made of it.
  RESULT directHit(const char* partName, const SDirectHitToArmored& hit);
  RESULT explosionHit(const char* partName, const SExplosionHitToArmored& hit);
  void fireExtinguish();
  // Every tank blows up: one record each in the queue, the tanks empty.
  RESULT explodeTanks(int attacker);
  const std::vector<STankExplosion>& getTankExplosions() const { return m_Explosions; }
  void freeTankExplosions() { m_Explosions.clear(); }

  void setUnlimitedQuantity(bool unlimited) { m_bUnlimited = unlimited; }
  bool isUnlimitedQuantity() const { return m_bUnlimited; }
  // Tanks that feed in any attitude.
  void setOmnidirectional(bool omnidirectional) { m_bOmnidirectional = omnidirectional; }
  bool isOmnidirectional() const { return m_bOmnidirectional; }
  bool isBurning() const;
  const std::vector<SPipelineVFX>& getVFX();
  bool isFireInCockpit() const;
  // A tank burns that the airflow cannot knock down, while it has fuel.
  bool isFireEndless() const;
  // A tank that has not blown up leaks.
  bool isIntactTankDamaged() const;

private:
  struct SElement;
  struct SPipe;

  SElement* findElement(int number);
  const SElement* findElement(int number) const;
  RESULT reportMissing(int line, const char* what, int number, int missing) const;
  void holeTanks(const char* partName, double area, bool ignite);
  // Whether an element lets fuel through between two of its connectors.
  bool passes(const SElement& element, int from, int to) const;
  void updateFeeds();
  CVector3D tankPosition(const CTank& tank) const;

  const CAirframe* m_pAirframe;
  int m_iEngines;
  std::vector<SElement> m_Elements;
  std::vector<SPipe> m_Pipes;
  std::vector<CTank> m_Tanks;
  std::unique_ptr<CPipelineAutoController> m_pAutoController;
  double m_dDensity = DEFAULT_DENSITY;
  double m_dBingoFuel = 0.0;
  std::vector<CSystemFillingPoint> m_FillingPoints;
  bool m_bAssembled = false;
  bool m_bFeedsDirty = true;
  // Per engine (index engine − 1): the tanks it can draw on.
  std::vector<std::vector<int>> m_Feeds;
  double m_dKnockDown = 0.0;
  bool m_bUnlimited = false;
  bool m_bOmnidirectional = false;
  std::vector<SPipelineVFX> m_VFX;
  std::vector<STankExplosion> m_Explosions;
};
} // namespace TVK
