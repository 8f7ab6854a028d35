// An explosion on one of the aircraft's hit convexes: the blast wave in the flight model's air,
// the blast and fragment damage to the item behind the convex, then to the on-board systems.
#include "aircraft/object/Plane.h"
#include "aircraft/parts/NamedPlanePart.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/Item.h"

#include <algorithm>
#include <cstdint>

namespace SimulationSystem
{
namespace
{
constexpr const char* BLAST_METHOD = "SimulationSystem::CPlane::sphereHit";
constexpr double BLAST_SCALE = 0.01;

bool differs(const double a[3], const double b[3])
{
  // A NaN coordinate compares as equal.
  for (int i = 0; i < 3; ++i)
    if (a[i] < b[i] || a[i] > b[i])
      return true;
  return false;
}
} // namespace

// Counts explosions rather than convexes: one blast that reaches several convexes calls this with
// the same centre each time, and only the first call raises the counter. Two blasts in a row at
// exactly the same point therefore share one count.
void CPlane::setLastBlastPoint(const double centre[3])
{
  if (!centre || !differs(centre, m_LastBlastPoint))
    return;
  for (int i = 0; i < 3; ++i)
    m_LastBlastPoint[i] = centre[i];
  // Restarts at 0 instead of overflowing, and also lifts a negative counter to 0: from −5 the sum
  // is −4, and the maximum makes it 0.
  m_iBlastHitCounter = m_iBlastHitCounter == INT32_MAX ? 0 : std::max(m_iBlastHitCounter + 1, 0);
}

// Works in a fixed order: the blast wave, the exposure of the convex, the bare damage to the item,
// then the damage left after protection for the on-board systems. An explosion needs at least one
// of its two armour tables, and each kind of damage stays zero without its own table.
void CPlane::applyExplosion(const SExplosionInfo* explosion, const double centre[3], std::int32_t attacker,
                            const Collision::CConvexInstance* convex, const double point[3], const float normal[3])
{
  if (!explosion || !centre || !convex || !convex->getNode() || !point || !normal ||
      (!explosion->m_pBlastArmor && !explosion->m_pShrapnelArmor))
    return;
  // Runs ahead of the vulnerability test, so this part of the hit is handled for an invulnerable
  // aircraft too.
  CDamage::applyExplosion(explosion, centre, attacker, convex, point, normal);
  if (getVulnerable() == 0.0)
    return;
  setLastBlastPoint(centre);
  // A network image starts no blast wave. A missing atmosphere costs only the wave; the damage
  // below is still worked out.
  if (!isNetworkReplica() && explosion->m_fTNTEquivalent > 0.0f)
  {
    if (!m_pAtmosphere)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, BLAST_METHOD,
                                    "The pointer to the Atmosphere is NULL!");
    else
      TVK::CBlastWave().init(centre, explosion->m_fTNTEquivalent, getId());
  }
  SExplosionExposure exposure;
  clearHitResult(exposure);
  testExplosionExposure(centre, point, normal, exposure);

  TVK::SExplosionHitToArmored hit;
  // Must be read after setLastBlastPoint, which may just have raised it for this explosion.
  hit.m_iCount = m_iBlastHitCounter;
  hit.m_iAttacker = attacker;
  TVK::SUnitPart unit;
  const char* name = convex->getNode()->getName().c_str();
  double blast = 0.0, fragments = 0.0;

  // The structure.
  if (explosion->m_pBlastArmor)
    blast = TVK::CBullet::getDamageByDistance(explosion->m_pBlastArmor, exposure.m_fDistance, 0.0f) * BLAST_SCALE;
  if (explosion->m_pShrapnelArmor)
  {
    // Without a fragment hit the fragment damage stays zero, whatever the distance would give.
    hit.m_iFragmentHits = countShrapnelHits(explosion, exposure, convex, normal);
    if (hit.m_iFragmentHits != 0)
    {
      hit.m_dFragmentMass = explosion->m_fFragmentMass;
      fragments = TVK::CBullet::getDamageByDistance(explosion->m_pShrapnelArmor, exposure.m_fDistance, 0.0f);
    }
  }
  if (blast != 0.0 || fragments != 0.0)
  {
    hit.m_dBlastDamage = blast;
    hit.m_dFragmentDamage = fragments;
  // The structure has no protection: the item takes the bare damage as what came through. The
    // systems' values replace these below.
    hit.m_dBlastDamageProtected = blast;
    hit.m_dFragmentDamageProtected = fragments;
    // Names that start with '~' and propeller parts skip the item and go straight to the systems.
    if (name[0] != '~' && countEngineSpinners(name) == 0)
      strikeItem(convex, hit, unit);
  }

  // The systems, through the part's protection.
  const double direction[3] = {point[0] - centre[0], point[1] - centre[1], point[2] - centre[2]};
  // The direction runs from the blast's centre to the hit point, so the protection can depend on
  // the side the blast comes from. With a protection of zero the bare values above go on to the
  // systems unchanged.
  const float protection = getPlanePartProtection(name, direction);
  if (protection > 0.0f)
  {
    if (explosion->m_pBlastArmor)
      blast = TVK::CBullet::getDamageByDistance(explosion->m_pBlastArmor, exposure.m_fDistance, protection) * BLAST_SCALE;
    if (explosion->m_pShrapnelArmor && hit.m_iFragmentHits != 0)
      fragments = TVK::CBullet::getDamageByDistance(explosion->m_pShrapnelArmor, exposure.m_fDistance, protection);
  }
  // The protection may have stopped everything that reached the structure.
  if (blast == 0.0 && fragments == 0.0)
    return;
  SPlanePartValue value;
  // The unit is still unnamed when strikeItem was skipped or found no part, so it is looked up
  // here for the systems.
  if (unit.m_iItem < 0 && getPlanePart(convex, value))
  {
    unit.m_iItem = value.m_iItemIdx;
    unit.m_iPart = value.m_iPartIdx;
    unit.m_ConvexName.setName(name);
  }
  // Only the protected values change; the bare damage in the same record stays as the structure
  // got it.
  hit.m_dBlastDamageProtected = blast;
  hit.m_dFragmentDamageProtected = fragments;
  hitSystems(attacker, unit, nullptr, &hit);
}

// Hands the hit to the flight-model item behind the convex and names that item in unit for the
// caller.
void CPlane::strikeItem(const Collision::CConvexInstance* convex, const TVK::SExplosionHitToArmored& hit,
                        TVK::SUnitPart& unit)
{
  SPlanePartValue value;
  value.m_iItemIdx = -1;
  if (!getPlanePart(convex, value))
    return;
  // Filled before the range and null tests, so the systems still learn the item's index when the
  // item itself can't be struck.
  unit.m_iItem = value.m_iItemIdx;
  unit.m_iPart = value.m_iPartIdx;
  unit.m_ConvexName.setName(convex->getNode()->getName().c_str());
  const int count = m_ppItems ? int(m_nItems) : 0;
  if (value.m_iItemIdx < 0 || value.m_iItemIdx >= count)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, BLAST_METHOD,
                                  "Item Idx is out of range: [0...%i]!\nitem = %i\nAirplane model name: \"%s\"",
                                  count - 1, value.m_iItemIdx, getModelName());
    return;
  }
  TVK::CItem* item = m_ppItems[value.m_iItemIdx];
  if (!item)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, BLAST_METHOD,
                                  "The pointer to the Item is NULL!\nitem = %i\nAirplane model name: \"%s\"",
                                  value.m_iItemIdx, getModelName());
    return;
  }
  // The flight model's item takes no item-hit flag with an explosion.
  item->explosionHit(value.m_iPartIdx, hit);
}
} // namespace SimulationSystem
