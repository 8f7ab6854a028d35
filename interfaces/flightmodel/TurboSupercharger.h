#pragma once
// A piston engine's exhaust-driven turbo-supercharger: the turbine and compressor, and the exhaust
// manifold that feeds it, each with the hits it took and its damage. The turbine spins up with the
// engine's power, to its rated rpm at full power, through a lag; a destroyed one runs down.
#include "interfaces/flightmodel/AnimatedObject.h"
#include "interfaces/flightmodel/DamageModel.h"

#include <memory>

namespace TVK
{
class CTurboSupercharger
{
public:
  // Life a hit takes of the turbine, and of the exhaust manifold.
  static constexpr double TURBO_HIT_DAMAGE = 0.5;
  static constexpr double MANIFOLD_HIT_DAMAGE = 0.25;
  static constexpr double RATED_RPM = 22000.0;
  static constexpr double RPM_TIME_CONSTANT = 3.0;

  CTurboSupercharger() = default;
  // A rotor drawn by these two arguments (either may be −1).
  CTurboSupercharger(int phaseArg, int speedArg) : m_pRotor(std::make_unique<CAnimatedRotationObject>(phaseArg, speedArg))
  {
  }

  // powerShare: the engine's power over its take-off power.
  void simulate(double powerShare, double dt)
  {
    const double target = m_Turbo.isDestroyed() || !(powerShare > 0.0) ? 0.0 : RATED_RPM * powerShare;
    m_dRPM += (target - m_dRPM) * (dt < RPM_TIME_CONSTANT ? dt / RPM_TIME_CONSTANT : 1.0);
    if (m_pRotor)
      m_pRotor->rotate(m_dRPM, RATED_RPM, dt);
  }
  double getRPM() const { return m_dRPM; }
  // The pilot's turbo lever, 0..1.
  void setControl(double control) { m_dControl = control < 0.0 ? 0.0 : control > 1.0 ? 1.0 : control; }
  double getControl() const { return m_dControl; }
  // The turbine took a hit.
  bool isDamaged() const { return m_iTurboHits > 0; }
  // Null unless the data draws the rotor.
  const CAnimatedRotationObject* getConstPointerToRotor() const { return m_pRotor.get(); }

  void turboSuperchargerHit()
  {
    ++m_iTurboHits;
    m_Turbo.damage(TURBO_HIT_DAMAGE);
  }
  void exhaustManifoldHit()
  {
    ++m_iManifoldHits;
    m_Manifold.damage(MANIFOLD_HIT_DAMAGE);
  }
  int getTurboHits() const { return m_iTurboHits; }
  int getManifoldHits() const { return m_iManifoldHits; }
  const CDamageModel& getDamageModel() const { return m_Turbo; }
  const CDamageModel& getManifoldDamageModel() const { return m_Manifold; }

private:
  double m_dRPM = 0.0;
  double m_dControl = 1.0;
  int m_iTurboHits = 0;
  int m_iManifoldHits = 0;
  CDamageModel m_Turbo;
  CDamageModel m_Manifold;
  std::unique_ptr<CAnimatedRotationObject> m_pRotor;
};
} // namespace TVK
