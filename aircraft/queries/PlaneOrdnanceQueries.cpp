// What still hangs under the aircraft, read from its attached children by holder, and the impact
// prediction the AI aims its bombs and rockets with.
#include "aircraft/object/Plane.h"

#include "effects/ordnance/AttachedStores.h"
#include "effects/ordnance/Rocket.h"
#include "objects/GameObjectTypes.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t INFO_PARACHUTE_CARGO = 0x100;
} // namespace

// The holder list ends at the first holder without an attach site; an empty holder and one whose
// store has left add nothing. The children are walked once, each visited for every carrying
// holder at its site.
template <class F>
void CPlane::forEachHangingStore(F&& visit) const
{
  std::int32_t sites[MAX_BOMB_HOLDERS];
  int count = 0;
  for (int j = 0; j < MAX_BOMB_HOLDERS && m_BombHolders[j].exists(); ++j)
  {
    const SBombHolder& holder = m_BombHolders[j];
    if (holder.m_iStatus == BHS_EMPTY || (holder.m_pObject && holder.m_pObject->isInFreeFlight()))
      continue;
    sites[count++] = holder.m_iAttachIdx;
  }
  if (count == 0)
    return;
  for (const auto& [child, link] : getChildren())
    for (int k = 0; k < count; ++k)
      if (link.m_iAttachSiteID == sites[k])
        visit(*child);
}

unsigned CPlane::getAttachedOrdnanceTotal() const
{
  unsigned total = 0;
  forEachHangingStore([&](const CPhysicsBody& child) {
    if (const auto* ballistics = dynamic_cast<const CBallistics*>(&child))
      total += ballistics->getObjectType() != GOT_ROCKET ? 1 : 0;
    else if (const auto* store = dynamic_cast<const CAttachedObject*>(&child))
      total += unsigned(std::max(store->getOrdnanceCount(), 0));
  });
  return total;
}

unsigned CPlane::countAttachedOrdnance() const
{
  unsigned rockets = 0;
  forEachHangingStore([&](const CPhysicsBody& child) { rockets += dynamic_cast<const CRocket*>(&child) ? 1 : 0; });
  return rockets;
}

bool CPlane::hasParachuteCargo() const
{
  if (getInfoFlags() & INFO_PARACHUTE_CARGO)
    return true;
  bool cargo = false;
  forEachHangingStore([&](const CPhysicsBody& child) {
    if (child.getObjectType() == GOT_CARGO_CONTAINER && !dynamic_cast<const CBallistics*>(&child))
      cargo = true;
  });
  return cargo;
}

bool CPlane::findActiveOrdnanceRecord(double point[3], double& value, bool rocketsOnly) const
{
  if (!m_bOrdnanceControlEnabled)
    return false;
  for (int j = 0; j < MAX_BOMB_HOLDERS && m_BombHolders[j].exists(); ++j)
  {
    const SBombHolder& holder = m_BombHolders[j];
    if (!holder.m_PredictionValid[0])
      continue;
    if (rocketsOnly && holder.m_pObject && !dynamic_cast<const CRocket*>(holder.m_pObject))
      continue;
    for (int k = 0; k < 3; ++k)
      point[k] = holder.m_ImpactPoint[k];
    value = holder.m_dFlightTime;
    return true;
  }
  return false;
}
} // namespace SimulationSystem
