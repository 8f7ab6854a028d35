#pragma once
// What a hit hands the flight model: the struck part, and the projectile or explosion that struck
// it. Damage values are in the units of CBullet's armour functions; the "ToArmored" records carry
// the damage that came through the part's armour or protection besides the bare value.
#include <string>

namespace TVK
{
class CName
{
public:
  // Null clears the name.
  void setName(const char* name) { m_sName = name ? name : ""; }
  const char* getName() const { return m_sName.c_str(); }
  bool isEmpty() const { return m_sName.empty(); }

private:
  std::string m_sName;
};

// A named part of the hit model: its convex name, its item and the part of that item.
struct SUnitPart
{
  CName m_ConvexName;
  int m_iItem = -1;
  int m_iPart = -1;
};

struct SDirectHit
{
  // The hit's own value, passed on unchanged.
  int m_iArgument = 0;
  int m_iAttacker = -1;
  // Millimetres of diameter.
  double m_dCalibre = 0.0;
  // The projectile's velocity relative to the struck point, world axes, m/s.
  double m_RelativeVelocity[3] = {};
  // D0: the damage on bare material.
  double m_dDamage = 0.0;
};

struct SDirectHitToArmored : SDirectHit
{
  bool m_bArmored = false;
  // D1: the damage through the part's armour; counts only while m_bArmored is set.
  double m_dArmoredDamage = 0.0;
  double getEffectiveDamage() const { return m_bArmored ? m_dArmoredDamage : m_dDamage; }
};

struct SExplosionHit
{
  int m_iCount = 0;
  int m_iAttacker = -1;
  double m_dBlastDamage = 0.0;
  // Per fragment that hit.
  double m_dFragmentDamage = 0.0;
  // kg.
  double m_dFragmentMass = 0.0;
  int m_iFragmentHits = 0;
};

struct SExplosionHitToArmored : SExplosionHit
{
  double m_dBlastDamageProtected = 0.0;
  double m_dFragmentDamageProtected = 0.0;
  // The blast through the protection and every fragment's damage through it.
  double getEffectiveDamage() const
  {
    return m_dBlastDamageProtected + (m_iFragmentHits > 0 ? m_iFragmentHits * m_dFragmentDamageProtected : 0.0);
  }
};
} // namespace TVK
