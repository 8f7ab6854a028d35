#pragma once
// The damage state of one piece of equipment: its life (1 whole, 0 destroyed) and a fire level.
// Damage takes life away; repair(v) is the share v (0..1) of a repair job done, life never falling
// by it and repair(1) making the piece whole.
namespace TVK
{
class CDamageModel
{
public:
  // Below this a piece counts as needing repair.
  static constexpr double WHOLE = 0.999;

  double getLife() const { return m_dLife; }
  bool isDestroyed() const { return m_dLife <= 0.0; }
  bool isNeedToRepair() const { return m_dLife < WHOLE; }
  // Takes value of life away (negative and non-finite values do nothing); answers the life left.
  double damage(double value);
  // Answers the life after the repair.
  double repair(double share);
  void setLife(double life);

  double getFire() const { return m_dFire; }
  void setFire(double fire);

  // The mean area a steel fragment of mass kg shows a surface it strikes, m²: a cube's mean
  // projection, a quarter of its surface. 0 for a mass that is not positive.
  static double getSteelFragmentProjectionArea(double mass);

private:
  double m_dLife = 1.0;
  double m_dFire = 0.0;
};
} // namespace TVK
