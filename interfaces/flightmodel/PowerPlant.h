#pragma once
// Everything of the aeroplane that makes or feeds thrust: its engines (numbered from 1), their
// airscrews and start units, the fuel system they draw on, the oxygen system and the sirens.
// Placement sets the engines running or stopped; each step feeds and runs them, and their thrust
// reaches the aeroplane through calcThrust.
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Impeller.h"
#include "interfaces/flightmodel/OxygenSystem.h"
#include "interfaces/flightmodel/Vector3D.h"

#include <memory>
#include <vector>

namespace TVK
{
class CPipelineSystem;

class CPowerPlant
{
public:
  explicit CPowerPlant(const SAeroplaneData& data);
  ~CPowerPlant();

  int getEnginesCount() const { return int(m_Engines.size()); }
  // Engine 1..count; out of range null with a report naming the method.
  CEngine* getEngine(int number, const char* method) const;
  CFuelSystem& getFuelSystem() { return m_Fuel; }
  // While set the engines draw on the pipeline fuel system instead of the classic one.
  void setPipeline(CPipelineSystem* pipeline) { m_pPipeline = pipeline; }
  CPipelineSystem* getPipeline() const { return m_pPipeline; }
  const CFuelSystem& getFuelSystem() const { return m_Fuel; }
  // Null for a type without one (WWI aircraft carry no oxygen).
  COxygenSystem* getOxygenSystem() { return m_pOxygen.get(); }
  int getImpellersCount() const { return int(m_Impellers.size()); }
  CImpeller* getImpeller(int index) { return index >= 0 && index < getImpellersCount() ? &m_Impellers[std::size_t(index)] : nullptr; }

  void setThrottle(double throttle);
  // running: every engine running at its steady state; else stopped, warm (a hot placement) or cold.
  void place(bool running, bool warm, const SAirState& air, double airspeed);
  void simulate(const SAirState& air, double airspeed, double altitude, double dt);

  // The thrust of the engines now and its moment about the centre of mass, own axes.
  void calcThrust(double airspeed, double density, CVector3D& force_ocs, CVector3D& moment_ocs) const;
  // The same at a throttle with the rpm settled, every engine running.
  void calcSteadyThrust(double throttle, double airspeed, double density, CVector3D& force_ocs,
                        CVector3D& moment_ocs) const;
  double calcMaxThrust(double airspeed, double density) const;

private:
  static SEngineAir engineAir(const SAirState& air, double airspeed);

  const SAeroplaneData& m_Data;
  std::vector<std::unique_ptr<CEngine>> m_Engines;
  CFuelSystem m_Fuel;
  CPipelineSystem* m_pPipeline = nullptr;
  std::unique_ptr<COxygenSystem> m_pOxygen;
  std::vector<CImpeller> m_Impellers;
};
} // namespace TVK
