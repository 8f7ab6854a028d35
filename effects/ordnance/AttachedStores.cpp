#include "effects/ordnance/AttachedStores.h"

#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
CParachutedContainer::CParachutedContainer(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CSolidAttachedObject(gid, typeId, world, GOT_CARGO_CONTAINER)
{
}

void CParachutedContainer::simulate(float step)
{
  if (!getParentBody())
    keepAwake();
  CSolidAttachedObject::simulate(step);
}

void CParachutedContainer::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CSolidAttachedObject::getAnimationState(list);
  appendArgument(list, m_iAttachLocksArg, getAttachLocksValue(), ATTACH_LOCKS_FLAGS);
}

float CParachutedContainer::getAttachLocksValue() const
{
  return getParentBody() && isAttached() ? 0.0f : 1.0f;
}
} // namespace SimulationSystem
