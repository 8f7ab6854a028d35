#pragma once
// Placeholder until the engines arrive: the thrust of each engine of the type's data as a plain
// power law (ideal airscrew, efficiency ENGINE_EFFICIENCY, capped by its momentum-theory static
// thrust) or the jet's rated thrust, times the throttle, power falling with air density.
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/Vector3D.h"

namespace TVK
{
class CEngineStandIn
{
public:
  static constexpr double AIRSCREW_EFFICIENCY = 0.8;
  // The share of ideal static thrust an airscrew reaches (its figure of merit).
  static constexpr double FIGURE_OF_MERIT = 0.75;

  explicit CEngineStandIn(const SAeroplaneData& data) : m_Data(data) {}

  void setRunning(bool running) { m_bRunning = running; }
  bool isRunning() const { return m_bRunning; }
  // Thrust along own x and its moment about the centre of mass, at the airspeed and density.
  void calcThrust(double throttle, double airspeed, double density, CVector3D& force_ocs, CVector3D& moment_ocs) const;
  // The thrust of all engines at full throttle.
  double calcMaxThrust(double airspeed, double density) const;

private:
  double calcEngineThrust(int engine, double airspeed, double density) const;

  const SAeroplaneData& m_Data;
  bool m_bRunning = false;
};
} // namespace TVK
