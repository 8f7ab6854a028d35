/*
 * Runs a cluster container from its rack to the release of its items, and the small pusher body
 * that goes with such stores. Once the container has no parent, a timer opens it; the opening
 * fraction drives the visible argument, the reach of the target search and the scatter of the
 * items. A hit effect with the fuse armed and a live body in reach releases the items as batch
 * objects, once; otherwise the container falls back to its own water or ground effect.
 */
#include "effects/ordnance/ClusterBallistics.h"

#include "effects/batch/BatchBallistics.h"
#include "effects/ordnance/BulletReader.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "objects/BatchObject.h"
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr float CLUSTER_BALLISTICS_ENGINE_EFFECT_MIN = 0.01f;
constexpr float FLICKER_THRESHOLD_CONTAINER = 0.99f;
// The target search reaches ahead by the speed over this time.
constexpr float SEARCH_LEAD_TIME = 0.1f;
// Longer configured paths are cut to this many characters, so a path over the limit would name
// another file.
constexpr std::size_t PATH_LENGTH = 127;

std::string readPath(const CFGREADER* config, const char* key)
{
  std::string path = config->GetVarString(key, "");
  if (path.size() > PATH_LENGTH)
    path.resize(PATH_LENGTH);
  return path;
}

float length(const Vec3f& v)
{
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

CClusterBallistics::CClusterBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CBallistics(gid, typeId, world, GOT_AMMO)
{
}

// The base goes first, and its failure leaves the cluster fields at their defaults.
bool CClusterBallistics::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CBallistics::init(config, attr))
    return false;
  m_iSpreadArg = config->GetVarInt("SpreadArg", DEFAULT_SPREAD_ARG);
  m_fSpreadArgDetach = std::clamp(config->GetVarFloat("SpreadArgDetach", 0.1f), 0.0f, 1.0f);
  m_fSpreadTime = config->GetVarFloat("SpreadTime", 5.0f);
  m_fSpreadRadius = config->GetVarFloat("SpreadRadius", 5.0f);
  m_fDamageTriggerRadius = config->GetVarFloat("DamageTriggerRadius", 10.0f);
  // No more items than the projectile pool holds.
  m_iClusterItemQuantity = std::clamp(config->GetVarInt("ClusterItemQuantity", DEFAULT_ITEM_QUANTITY), 0,
                                      CBatchHandler::DEFAULT_POOL_CAPACITY);
  m_sClusterItemConfig = readPath(config, "ClusterItemConfig");
  m_sHitWaterClusterEffect = readPath(config, "HitWaterClusterEffect");
  m_sHitGroundClusterEffect = readPath(config, "HitGroundClusterEffect");
  m_fClusterItemStartSpeed = config->GetVarFloat("ClusterItemStartSpeed", DEFAULT_ITEM_SPEED);
  return true;
}

float CClusterBallistics::getSpreadFraction() const
{
  if (getParentBody())
    return 0.0f;
  // A spread time of 0 or less is no opening at all: fully spread at once.
  if (m_fSpreadTime <= 0.0f || m_fSpreadTimer >= m_fSpreadTime)
    return 1.0f;
  // Opens fast and then slows down: with a spread time of 5, a timer of 1 leaves 0.8 and gives
  // 0.36, and 2.5 gives 0.75.
  const float left = 1.0f - m_fSpreadTimer / m_fSpreadTime;
  return 1.0f - left * left;
}

float CClusterBallistics::getSpreadValue() const
{
  // Two ranges that meet at the detach value. With 0.1, full release progress on the rack shows
  // 0.1; after release the rest is stretched over 0.1 to 1, so a fraction of 0.36 shows 0.424.
  if (m_fSpreadTimer > 0.0f)
    return (1.0f - m_fSpreadArgDetach) * getSpreadFraction() + m_fSpreadArgDetach;
  return m_fReleaseProgress > 0.0f ? m_fReleaseProgress * m_fSpreadArgDetach : 0.0f;
}

void CClusterBallistics::simulate(float step)
{
  // Steps the physics body directly instead of going through CBallistics::simulate, as the glow
  // and the flight are run below with the container's own settings.
  CPhysicsBody::simulate(step);
  m_fLastStep = step;
  const bool free = !m_bAttached && m_pBullet;
  // Written as a negated comparison, so an effect value that is not a number also ends the
  // burning.
  if (free && !(m_pBullet->getEngineEffect() > CLUSTER_BALLISTICS_ENGINE_EFFECT_MIN))
    m_bEngineBurning = false;
  animateGlow(step, m_bEngineBurning, GLOW_FADE_RATE, FLICKER_THRESHOLD_CONTAINER);
  if (!getParentBody())
    m_fSpreadTimer += step;
  if (free)
    flyStep(step, false);
}

void CClusterBallistics::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  appendProjectileArguments(list);
  if (m_iSpreadArg > 0)
    appendArgument(list, m_iSpreadArg, getSpreadValue(), SPREAD_FLAGS);
}

void CClusterBallistics::getWorldState(SWorldState& state)
{
  CBallistics::getWorldState(state);
  if (!m_pBullet)
    return;
  // Replaces the orientation the base has written, so it must follow the base call; without a
  // bullet the base's orientation stays.
  const TVK::CVector3D d = m_pBullet->getDirection();
  const float direction[3] = {float(d.x), float(d.y), float(d.z)};
  state.m_Orientation = orientationFromDirection(direction, 1.0f, 0.0f);
}

void CClusterBallistics::preProcessNetworkData(float step)
{
  CBallistics::preProcessNetworkData(step);
  // The opening is timed from local steps here, and receiveNetArguments works the spreading value
  // out from that timer.
  if (!getParentBody())
    m_fSpreadTimer += step;
}

void CClusterBallistics::receiveNetArguments(CCommandMap& arguments)
{
  CBallistics::receiveNetArguments(arguments);
  if (m_iSpreadArg > 0)
    setArgument(arguments, m_iSpreadArg, getSpreadValue(), SPREAD_FLAGS);
}

float CClusterBallistics::getShapeRadius(int) const
{
  // Half the last step's path plus both radii at their full size, however far the container has
  // opened: 200 m/s with a step of 0.02 gives 2 + 5 + 10 = 17.
  return length(getVelocity()) * m_fLastStep * 0.5f + m_fSpreadRadius + m_fDamageTriggerRadius;
}

CPhysicsBody* CClusterBallistics::findTargetNear(const SStoreContact& contact) const
{
  // Fully open with a radius of 5 at 200 m/s, this is 5 + 20 = 25, to which the body's own radius
  // is added below.
  const float reach = getSpreadFraction() * m_fSpreadRadius + length(getVelocity()) * SEARCH_LEAD_TIME;
  std::vector<CPhysicsBody*> bodies;
  // The grid is asked by x and z alone, so height counts only in the distance test below. Without
  // a grid, the body touched is the one candidate.
  if (contact.m_pGrid)
    contact.m_pGrid->collectBodiesNear(contact.m_Point.x, contact.m_Point.z, bodies);
  else if (contact.m_pBody)
    bodies.push_back(contact.m_pBody);
  for (CPhysicsBody* body : bodies)
  {
    if (!body || body == this)
      continue;
    const Vec3d at = body->getWorldPosition();
    const double dx = at.x - contact.m_Point.x, dy = at.y - contact.m_Point.y, dz = at.z - contact.m_Point.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    CDamage* damage = body->getDamage();
    if (distance < double(body->getShapeRadius(0) + reach) && damage && damage->getHealth() > 0.0f)
      return body;
  }
  return nullptr;
}

bool CClusterBallistics::spawnHitEffect(std::int32_t type, const SStoreContact& contact)
{
  // Replicas pass here too; their items are marked in releaseItems. A repeated call still answers
  // true but releases nothing more.
  if (isFuseArmed(m_pParameters.get()) && findTargetNear(contact))
  {
    if (!m_bHitEffectSpawned)
      releaseItems();
    m_bHitEffectSpawned = true;
    return true;
  }
  // Unarmed, the container still ends with its own effect.
  const std::string& path = type == 1 ? m_sHitWaterClusterEffect : m_sHitGroundClusterEffect;
  if (!m_pParameters || isNetworkReplica() || m_bHitEffectSpawned || path.empty())
    return false;
  placeHitEffect(path.c_str(), type, contact.m_Point, contact.m_Normal);
  return effectGoesOffAtOnce();
}

void CClusterBallistics::releaseItems()
{
  IObjectWorld* world = getWorld();
  if (!world)
    return;
  const Vec3f v = getVelocity();
  const float speed = length(v);
  // A container at rest has no direction to normalise, so the x axis stands in and the division by
  // zero is avoided.
  const Vec3f d = speed > 0.0f ? Vec3f{v.x / speed, v.y / speed, v.z / speed} : Vec3f{1.0f, 0.0f, 0.0f};
  const float radius = m_fSpreadRadius;
  const float step = float(WORLD_STEP_LENGTH);
  const Vec3d origin = getWorldPosition();
  // Starts the items behind the container, by one world step of travel plus the spread radius.
  const Vec3d base{origin.x - double(step * v.x + radius * d.x), origin.y - double(step * v.y + radius * d.y),
                   origin.z - double(step * v.z + radius * d.z)};
  const float spread = radius * getSpreadFraction();
  CCrtRandom& random = world->getCrtRandom();
  constexpr float RAND_SCALE = 1.0f / float(CRT_RAND_MAX);
  for (std::int32_t i = 0; i < m_iClusterItemQuantity; ++i)
  {
    // Three draws per item, in this order and before the spawn; changing that shifts what later
    // users of the world's generator get.
    const float u = float(random.next()) * RAND_SCALE;
    // Squaring pushes items outwards: a draw of 0.5 gives 0.75 of the spread.
    const float k = spread * (1.0f - u * u);
    const float phi = float(random.next()) * 2.0f * std::numbers::pi_v<float> * RAND_SCALE;
    const float theta = float(random.next()) * std::numbers::pi_v<float> * RAND_SCALE;
    // The scatter lies in the horizontal plane, whatever the flight direction: k = 3 with theta at
    // 90 degrees and phi 0 moves the item 3 along x, and theta 0 moves it 3 along z.
    const float s = std::fabs(k * std::sin(theta));
    std::int32_t size = 0;
    SBatchObject* object = spawnAnyBatchObject(world, m_sClusterItemConfig.c_str(), &size);
    // A failed spawn ends the release, and the remaining items are dropped.
    if (!object)
      return;
    const double position[3] = {base.x + double(s * std::cos(phi)), base.y,
                                base.z + double(s * std::sin(phi) + k * std::cos(theta))};
    auto* handler = dynamic_cast<CBatchBallistics*>(object->m_pHandler);
    const float itemSpeed = handler ? handler->getBulletParameters().m_fDefaultStartSpeed : DEFAULT_ITEM_SPEED;
    const float velocity[3] = {d.x * itemSpeed, d.y * itemSpeed, d.z * itemSpeed};
    // The cast below is valid only for a record of projectile size; another kind of object gets
    // just its position and velocity.
    if (size != SBatchProjectileRecord::SIZE)
    {
      std::copy(position, position + 3, object->m_Position);
      setBatchVelocity(object, size, velocity);
      continue;
    }
    auto* item = static_cast<SBatchProjectileRecord*>(object);
    item->m_iOwner = getAttr().m_BelongsToID;
    if (isNetworkReplica())
      item->setFlag(SBatchProjectileRecord::PF_REPLICA_SHOT);
    else
      item->clearFlag(SBatchProjectileRecord::PF_REPLICA_SHOT);
    item->setTracer(true);
    setProjectileMotion(item, position, velocity);
    item->clearFlag(SBatchProjectileRecord::PF_NO_DRAG);
    item->m_iShooterRoot = getOriginatorId();
  }
}

CClusterBombPusher::CClusterBombPusher(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CAttachedObject(gid, typeId, world, GOT_TRASH)
{
}

void CClusterBombPusher::simulate(float step)
{
  if (getParentBody())
    CAttachedObject::simulate(step);
  else
    setStateFlag(1);
}

void CClusterBombPusher::getWorldState(SWorldState& state)
{
  // Writes the mass alone, without the base, so the state's other fields stay as the caller passed
  // them.
  state.m_fMass = 0.0f;
}

void CClusterBombPusher::initNetState(SWorldState& state)
{
  // The base comes first, so the zero mass replaces what it wrote.
  CPhysicsBody::initNetState(state);
  state.m_fMass = 0.0f;
}
} // namespace SimulationSystem
