// The aeroplane's limits: what the ground does to it when it comes down too hard, and what a load
// factor beyond its structure's limits does to its wings.
#include "interfaces/flightmodel/Aeroplane.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
// The most wear an overload leaves on the less loaded wing.
constexpr double LESS_LOADED_WEAR = 0.9;

// Raises the wear (1 − life) of an item still on the airframe to at least `wear`, through the
// airframe's own damage path.
void wearItem(CAirframe& airframe, int index, double wear)
{
  CItem* item = airframe.isItemExists(index) ? airframe.getPointersToItems()[index] : nullptr;
  if (!item)
    return;
  const double missing = std::min(wear, 1.0) - (1.0 - item->getLife());
  if (missing > 0.0)
    airframe.damageItem(*item, -1, missing * CAirframe::ITEM_STRENGTH * item->getData().m_dLife, false);
}
} // namespace

void CAeroplane::applyImpacts()
{
  const double* limits = m_pData->m_ImpactLimits;
  for (const SContactPoint& point : m_Gear.getContactPoints())
  {
    if (!point.m_bTouched)
      continue;
    const double impact = point.m_dImpact;
    // An invulnerable aircraft takes nothing from the ground, as from hits.
    if (impact >= limits[2] && m_pAirframe->getVulnerable() > 0.0 && !m_pAirframe->isExplosion())
      explode();
    if (point.m_iKind != CONTACT_FUSELAGE)
    {
      // A post that fails takes its wheel's item and the post itself with it.
      if (impact > limits[0])
        if (CItem* item = m_pAirframe->getItem(point.m_iItem, "TVK::CAeroplane::applyImpacts"))
          m_pAirframe->damageItem(*item, -1, CAirframe::SYSTEM_STRENGTH, false);
    }
    else if (impact > limits[1])
      wearItem(*m_pAirframe, point.m_iItem, (impact - limits[1]) / (limits[2] - limits[1]));
  }
}

void CAeroplane::applyLoadFactor(double n)
{
  const double limit = n >= 0.0 ? m_pData->m_LoadLimits[0] : m_pData->m_LoadLimits[1];
  const double over = (std::abs(n) - limit) / ((SAeroplaneData::ULTIMATE_LOAD - 1.0) * limit);
  if (!(over > 0.0))
    return;
  // The wing that goes down in a roll meets the air at the larger angle and carries more; only it
  // breaks at the ultimate factor, the other is left just short of that.
  const double rolling = m_Body.getRotationSpeed_ocs().x;
  for (const SItemData& item : m_pData->m_Items)
    if (item.m_bBreakable && item.m_dLiftShare > 0.0)
    {
      const bool loaded = rolling > 0.0 ? item.m_Position[2] > 0.0 : item.m_Position[2] < 0.0;
      wearItem(*m_pAirframe, item.m_iIndex, loaded ? over : std::min(over, LESS_LOADED_WEAR));
    }
}
} // namespace TVK
