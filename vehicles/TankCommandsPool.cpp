/*
 * Keeps the orders given to units and lets other code find the pool of a world. Orders are filed
 * by unit and then by a key made of group and subgroup, so a unit holds one order per slot,
 * whoever gave it. init enters the pool's GID in a shared registry, findTankCommandsPool resolves
 * it through the world, and deinit takes it out. The mutex guards that registry, not the orders.
 */
#include "vehicles/TankCommandsPool.h"

#include "objects/ObjectWorld.h"

#include <mutex>

namespace SimulationSystem
{
namespace
{
// The pool of each world, by GID: a world has one pool, which registers itself at init.
std::mutex s_PoolsMutex;
std::map<IObjectWorld*, std::int32_t> s_Pools;

// The group fills the high byte and the inverted subgroup the low one, so higher subgroups sort
// first within a group: group 2 gives 764 for subgroup 3 and 763 for subgroup 4.
std::int32_t orderKey(const STankCommandRequest& request)
{
  return (255 - std::uint8_t(request.m_iCmdSubGroup)) | (std::int32_t(std::uint8_t(request.m_iCmdGroup)) << 8);
}
} // namespace

CTankCommandsPool::CTankCommandsPool(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CStaticBody(gid, typeId, world, GOT_TANKCOMMANDSPOOL)
{
}

bool CTankCommandsPool::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CStaticBody::init(config, attr))
    return false;
  std::lock_guard lock(s_PoolsMutex);
  s_Pools[m_pWorld] = Id;
  return true;
}

bool CTankCommandsPool::deinit()
{
  {
    std::lock_guard lock(s_PoolsMutex);
    // Another pool may have registered for this world since; its entry must survive.
    if (auto it = s_Pools.find(m_pWorld); it != s_Pools.end() && it->second == Id)
      s_Pools.erase(it);
  }
  return CStaticBody::deinit();
}

bool CTankCommandsPool::addCommand(const STankCommandRequest* request, const STankCommand* command)
{
  if (!request || !command || request->m_iCmdSubGroup < 0)
    return false;
  // An order already in the slot is replaced, even one from another commander.
  m_Units[request->m_iUnit][orderKey(*request)] = SOrder{request->m_iCommander, *command};
  return true;
}

// Only unit, group and subgroup pick the order; commander and command id are ignored. False means
// nothing was there.
bool CTankCommandsPool::removeCommand(const STankCommandRequest* request)
{
  if (!request)
    return false;
  auto unit = m_Units.find(request->m_iUnit);
  return unit != m_Units.end() && unit->second.erase(orderKey(*request)) > 0;
}

void CTankCommandsPool::removeCommanderOrders(std::int32_t commander, std::int32_t target)
{
  // Target -1 takes every order of the commander; another target keeps only the orders on it.
  for (auto& [unit, orders] : m_Units)
    std::erase_if(orders, [commander, target](const auto& entry) {
      // With target 42, an order on 42 stays, while one on 7 or without a target (-1) goes.
      const SOrder& order = entry.second;
      return order.m_iCommander == commander && (target == -1 || order.m_Command.m_iTargetGID != target);
    });
  // Emptied units go in a second pass, because erasing them inside the loop would invalidate its
  // iterator.
  std::erase_if(m_Units, [](const auto& unit) { return unit.second.empty(); });
}

void CTankCommandsPool::clearCommanderOrders(std::int32_t commander)
{
  removeCommanderOrders(commander, -1);
}

void CTankCommandsPool::setPlayerCommander(std::int32_t commander)
{
  m_iPlayerCommander = commander;
}

std::size_t CTankCommandsPool::countOrders(std::int32_t commander) const
{
  std::size_t count = 0;
  for (const auto& [unit, orders] : m_Units)
    for (const auto& [key, order] : orders)
      count += order.m_iCommander == commander ? 1 : 0;
  return count;
}

CTankCommandsPool* findTankCommandsPool(IObjectWorld* world)
{
  std::int32_t gid = -1;
  {
    std::lock_guard lock(s_PoolsMutex);
    auto it = s_Pools.find(world);
    if (it == s_Pools.end())
      return nullptr;
    gid = it->second;
  }
  // The lookup runs after the lock is released, and a GID that no longer leads to a pool yields
  // null.
  auto* pool = dynamic_cast<CTankCommandsPool*>(world->getObject(gid));
  return pool && pool->getGameObjectType() == GOT_TANKCOMMANDSPOOL ? pool : nullptr;
}
} // namespace SimulationSystem
