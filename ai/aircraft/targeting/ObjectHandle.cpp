/*
 * Turns a stored world pointer and id into a live object at the moment of use and answers
 * questions about it: its kind, whether it is destroyed, where it is and how it moves. resolve
 * looks up the id, getPhysicsBody narrows the result to a body, and the typed resolvers filter
 * that body by type code, so a failed lookup passes through as null. The free functions take a
 * body already resolved and hold the thresholds for destruction and flight, the way to the shared
 * group and the scoring class.
 */
#include "ai/aircraft/targeting/ObjectHandle.h"

#include "collision/blocks/StaticBlock.h"
#include "objects/Damage.h"
#include "objects/Engageable.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "objects/SharedGroup.h"
#include "objects/TrueAltitude.h"
#include "objects/VehicleTypes.h"

namespace SimulationSystem
{
namespace
{
// The health limit is inclusive: a body exactly at the threshold counts as destroyed. The null
// test has to come first, since the later ones read the body.
bool isDestroyedAt(const CPhysicsBody* body, float threshold)
{
  return !body || !body->isEnabled() || !body->isNetworkActive() || getBodyHealth(body) <= threshold;
}

// Kinds with a single type code pass it twice. Null means either that no body was found or that it
// is of another kind.
CPhysicsBody* bodyOfType(const ObjectHandle& handle, std::int32_t first, std::int32_t second)
{
  CPhysicsBody* body = handle.getPhysicsBody();
  return body && (body->getObjectType() == first || body->getObjectType() == second) ? body : nullptr;
}

Vec3f toFloat(const Vec3d& v)
{
  return Math::convert<float>(v);
}

// The kinds a group of the AI's targets can hold.
bool isTargetKind(std::int32_t type)
{
  return type == GOT_PLANE || type == GOT_AEROSTAT || isVehicleObjectType(type);
}
} // namespace

CGameObject* ObjectHandle::resolve() const
{
  // NONE cast to a signed id would be -1, so it is caught before the world is asked.
  return m_pWorld && m_uId != NONE ? m_pWorld->getObject(std::int32_t(m_uId)) : nullptr;
}

CPhysicsBody* ObjectHandle::getPhysicsBody() const
{
  return dynamic_cast<CPhysicsBody*>(resolve());
}

CPhysicsBody* ObjectHandle::getPlane() const
{
  return bodyOfType(*this, GOT_PLANE, GOT_PLANE);
}

CPhysicsBody* ObjectHandle::getAerostat() const
{
  return bodyOfType(*this, GOT_AEROSTAT, GOT_AEROSTAT);
}

CPhysicsBody* ObjectHandle::getVehicle() const
{
  return bodyOfType(*this, GOT_VEHICLE, GOT_TANK);
}

CPhysicsBody* ObjectHandle::getShip() const
{
  return bodyOfType(*this, GOT_SHIP, GOT_SUBMARINE);
}

CPhysicsBody* ObjectHandle::getStaticVehicle() const
{
  return bodyOfType(*this, GOT_STATIC_VEHICLE, GOT_STATIC_VEHICLE);
}

CStaticBlock* ObjectHandle::getStaticBlock() const
{
  CPhysicsBody* body = bodyOfType(*this, GOT_STATIC, GOT_STATIC);
  return body ? dynamic_cast<CStaticBlock*>(body) : nullptr;
}

CPhysicsBody* ObjectHandle::getPhysPlatform() const
{
  return bodyOfType(*this, GOT_PHYS_PLATFORM, GOT_PHYS_PLATFORM);
}

CPhysicsBody* ObjectHandle::getAAAObject() const
{
  CPhysicsBody* body = getPhysicsBody();
  return body && body->getDetailType() == DET_AAA ? body : nullptr;
}

// One lookup, then the kind's test: the kinds' type codes are disjoint, so this is the resolvers'
// order without resolving again for each.
bool ObjectHandle::isTargetDestroyed() const
{
  const CPhysicsBody* body = getPhysicsBody();
  // No body maps to GOT_NONE, which falls to the default and reads as destroyed.
  switch (body ? body->getObjectType() : GOT_NONE)
  {
  case GOT_PLANE:
    return isPlaneDestroyed(body);
  case GOT_AEROSTAT:
    return isAerostatDestroyed(body);
  case GOT_VEHICLE:
  case GOT_TANK:
  case GOT_STATIC_VEHICLE:
    return isVehicleDestroyed(body);
  case GOT_SHIP:
  case GOT_SUBMARINE:
    return isShipDestroyed(body);
  case GOT_STATIC:
    // A body with the static code that is no CStaticBlock counts as destroyed, matching the null
    // that getStaticBlock gives for it.
    return !dynamic_cast<const CStaticBlock*>(body) || isStaticBlockDestroyed(body);
  case GOT_PHYS_PLATFORM:
    return isPhysPlatformDestroyed(body);
  default:
    return true;
  }
}

Vec3f ObjectHandle::getPosition() const
{
  const CPhysicsBody* body = getPhysicsBody();
  return body ? toFloat(body->getWorldPosition()) : Vec3f{};
}

Vec3f ObjectHandle::getVelocity() const
{
  const CPhysicsBody* body = getPhysicsBody();
  return body ? body->getVelocity() : Vec3f{};
}

Vec3f ObjectHandle::getAxis() const
{
  // Ships are tested first, because a ship is also a body and would otherwise get its matrix row.
  // A ship at rest gives a zero vector.
  if (const CPhysicsBody* ship = getShip())
    return ship->getVelocity();
  const CPhysicsBody* body = getPhysicsBody();
  return body ? toFloat(body->getWorldMatrix().getRow3(0)) : Vec3f{};
}

bool ObjectHandle::isFlying() const
{
  return getAerostat() || isPlaneFlying(getPlane());
}

bool ObjectHandle::isEngageable() const
{
  const CGameObject* object = resolve();
  if (!object)
    return false;
  const auto* engageable = dynamic_cast<const IEngageable*>(object);
  return !engageable || engageable->isEngageable();
}

bool isPlaneDestroyed(const CPhysicsBody* plane)
{
  return isDestroyedAt(plane, 0.01f);
}

bool isAerostatDestroyed(const CPhysicsBody* aerostat)
{
  return isDestroyedAt(aerostat, 0.01f);
}

bool isVehicleDestroyed(const CPhysicsBody* vehicle)
{
  return isDestroyedAt(vehicle, 0.0001f);
}

bool isShipDestroyed(const CPhysicsBody* ship)
{
  return isDestroyedAt(ship, 0.0001f);
}

bool isStaticBlockDestroyed(const CPhysicsBody* block)
{
  return isDestroyedAt(block, 0.49f);
}

bool isPhysPlatformDestroyed(const CPhysicsBody* platform)
{
  return isDestroyedAt(platform, 0.0001f);
}

bool isPlaneFlying(const CPhysicsBody* plane)
{
  if (!plane)
    return false;
  // Squared speed against 10 squared: a velocity of (6, 0, 8) gives 36 + 64 = 100 and counts as
  // flying, whatever the height.
  if (Math::lengthSquared(plane->getWorldVelocity()) >= 100.0f)
    return true;
  const auto* altitude = dynamic_cast<const ITrueAltitude*>(plane);
  return altitude && altitude->getTrueAltitude() >= 10.0f;
}

CSharedGroup* getObjectGroup(const CPhysicsBody* body)
{
  return body && isTargetKind(body->getObjectType()) ? getGroupOfObject(body) : nullptr;
}

CSharedGroup* getGroupOfObject(const CPhysicsBody* body)
{
  std::int32_t id = -1;
  if (!body || !body->getCommandRaw(GROUP_COMMAND, id) || id == -1)
    return nullptr;
  IObjectWorld* world = body->getWorld();
  CGameObject* object = world ? world->getObject(id) : nullptr;
  // The id is a plain number that may name another kind of object, so the type code is checked
  // before the cast.
  return object && object->getObjectType() == GOT_GROUP ? dynamic_cast<CSharedGroup*>(object) : nullptr;
}

// The detail type wins over the kind: a tank with the AAA detail scores 5, not 3. Null and
// unlisted kinds, such as static vehicles, get 1.
std::int32_t getTargetClass(const CGameObject* object)
{
  if (!object)
    return 1;
  if (object->getDetailType() == DET_AAA)
    return 5;
  if (object->getDetailType() == DET_ARTILLERY)
    return 2;
  switch (object->getObjectType())
  {
  case GOT_PLANE:
    return 4;
  case GOT_SHIP:
  case GOT_SUBMARINE:
    return 2;
  case GOT_TANK:
  case GOT_PHYS_PLATFORM:
    return 3;
  default:
    return 1;
  }
}
} // namespace SimulationSystem
