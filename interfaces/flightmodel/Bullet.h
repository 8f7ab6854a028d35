#pragma once
// The flight model's armour-penetration model as the damage code uses it: what a projectile or
// an explosion does to armour of a thickness, from parameters in the projectile's configuration.
class CFGREADER;

namespace TVK
{
// One damage kind of a projectile: its damage on bare material, the armour it defeats at its
// reference speed, that speed, and for blasts and fragments the reach.
struct ArmorParameters
{
  float m_fDamage = 0.0f;
  float m_fPenetration = 0.0f;
  float m_fSpeed = 0.0f;
  float m_fRadius = 0.0f;
};

class CBullet
{
public:
  static constexpr int ARMOR_PARAMETERS = 5;

  // Fills the five records from the "ArmorParameters = damage, penetration, speed, radius" lines
  // of config in order (records without a line are zero). False without config or any line.
  static bool readArmorParameters(const CFGREADER* config, bool projectile, int specType, ArmorParameters* out,
                                  bool reset);
  // Sum over the records of damage × max(0, 1 − armor / penetration at speed), the penetration
  // growing in proportion to the speed. Non-negative, never more for thicker armour, never less
  // for a faster projectile; bare material (armor ≤ 0) takes the full damage.
  static float getDamageBySpeed(const ArmorParameters* parameters, float speed, float armor);
  // The same with the damage and the penetration falling off linearly to 0 at the radius (no
  // fall-off without one): never more at a greater distance.
  static float getDamageByDistance(const ArmorParameters* parameters, float distance, float armor);
};
} // namespace TVK
