#include "objects/VehicleMaintenance.h"

#include "objects/CountryCoalition.h"
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t PROVIDER_COMMAND_FLAGS = 2;

BodiesNearSearch s_BodiesNear = nullptr;

// Vehicles and tanks serve; an airfield serves the craft landed on it by the same rule.
bool isProviderType(std::int32_t type)
{
  return type == GOT_VEHICLE || type == GOT_TANK || type == GOT_AIRFIELD;
}

std::uint32_t serviceLevel(float value)
{
  if (!(value > 0.0f))
    return 0;
  const double clamped = std::clamp(double(value), 1.0, 100.0);
  return std::uint32_t(7.0 * std::log10(clamped) + 1.5);
}

std::int32_t commandOr0(const CPhysicsBody* body, std::int32_t id)
{
  std::int32_t value = 0;
  return body->getCommandValue(id, &value) ? value : 0;
}

std::int32_t coalitionOf(const CPhysicsBody* body, IObjectWorld* world)
{
  return countryCoalition(world->getMissionManager(), body->getAttr().m_CountryID);
}

// Strictly within the range; compared squared, as every body around is asked.
bool withinRange(const CPhysicsBody* provider, const Vec3d& at)
{
  const double range = commandOr0(provider, CVehicleMaintenance::CMD_RANGE);
  return range > 0.0 && Math::lengthSquared(provider->getWorldPosition() - at) < range * range;
}

// The cheap tests first: most bodies around are no providers or out of range.
bool offersTo(CPhysicsBody* provider, const Vec3d& at, std::int32_t coalition, IObjectWorld* world)
{
  if (!provider || !isProviderType(provider->getObjectType()) || !withinRange(provider, at) ||
      !provider->getMaintenance())
    return false;
  CDamage* damage = provider->getDamage();
  return damage && damage->getHealth() > 0.0f && coalitionOf(provider, world) == coalition;
}
} // namespace

void CVehicleMaintenance::bind(CFGREADER*, CPhysicsBody* owner)
{
  m_pOwner = owner;
}

void CVehicleMaintenance::setServices(const float* values, std::int32_t count, float radius)
{
  m_iRange = std::int32_t(radius + 0.5f);
  m_uLevels = 0;
  const std::int32_t used = std::min(count, SERVICE_COUNT);
  for (std::int32_t i = 0; i < used; ++i)
    m_uLevels |= serviceLevel(values[i]) << (4 * i);
  if (!m_pOwner)
    return;
  m_pOwner->setCommandI(CMD_LEVELS, m_uLevels, PROVIDER_COMMAND_FLAGS);
  m_pOwner->setCommandI(CMD_RANGE, std::uint32_t(m_iRange), PROVIDER_COMMAND_FLAGS);
}

std::uint32_t collectMaintenanceLevels(CPhysicsBody* body)
{
  IObjectWorld* world = body ? body->getWorld() : nullptr;
  if (!world || !s_BodiesNear)
    return 0;
  // Body steps run on several workers at once: each keeps its own list.
  thread_local CQuickVector<CPhysicsBody*> near;
  const Vec3d at = body->getWorldPosition();
  s_BodiesNear(world, at[0], at[2], near);
  const std::int32_t coalition = coalitionOf(body, world);
  std::uint32_t result = 0;
  for (CPhysicsBody* provider : near)
    if (offersTo(provider, at, coalition, world))
      result = maxMaintenanceLevels(result, std::uint32_t(commandOr0(provider, CVehicleMaintenance::CMD_LEVELS)));
  return result;
}

void setBodiesNearSearch(BodiesNearSearch search)
{
  s_BodiesNear = search;
}
} // namespace SimulationSystem
