#pragma once
// A piston engine's exhaust-driven turbo-supercharger: the turbine and compressor, and the exhaust
// manifold that feeds it, each with the hits it took and its damage.
#include "interfaces/flightmodel/DamageModel.h"

namespace TVK
{
class CTurboSupercharger
{
public:
  // Life a hit takes of the turbine, and of the exhaust manifold.
  static constexpr double TURBO_HIT_DAMAGE = 0.5;
  static constexpr double MANIFOLD_HIT_DAMAGE = 0.25;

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
  int m_iTurboHits = 0;
  int m_iManifoldHits = 0;
  CDamageModel m_Turbo;
  CDamageModel m_Manifold;
};
} // namespace TVK
