/*
 * Gives rockets their motor and launch sounds, and lets the shaped-charge rocket pass its motion
 * on to a hit item. The motor sound follows the glow: each step picks one of two values and sends
 * it when it differs from the last one sent. On impact spawnHitEffect creates the configured batch
 * object, derives its start from the rocket's position and velocity, and then flags the rocket for
 * removal whether or not an item was made.
 */
#include "effects/ordnance/Rocket.h"

#include "interfaces/common/CfgReader.h"
#include "objects/BatchObject.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t MOTOR_SOUND_FLAGS = 0x102;
constexpr std::uint16_t LAUNCH_SOUND_FLAGS = 2;
} // namespace

CRocket::CRocket(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CBallistics(gid, typeId, world, GOT_ROCKET)
{
}

void CRocket::initSound()
{
  CBallistics::initSound();
  // The same idle value as m_fMotorSound starts with. If the two differed, prepareSoundArguments
  // would see no change and leave the wrong sound standing.
  setCommand(MOTOR_SOUND_COMMAND, SOUND_IDLE, MOTOR_SOUND_FLAGS);
  setCommand(MOTOR_SOUND_COMMAND_2, SOUND_IDLE, MOTOR_SOUND_FLAGS);
  setCommand(LAUNCH_SOUND_COMMAND, 1.0f, LAUNCH_SOUND_FLAGS);
}

void CRocket::prepareSoundArguments(float)
{
  const float value = getGlow() > GLOW_SOUND_THRESHOLD ? SOUND_BURNING : SOUND_IDLE;
  // The commands keep their value from step to step.
  if (value != m_fMotorSound)
    setMotorSound(value);
}

[[gnu::noinline]] void CRocket::setMotorSound(float value)
{
  m_fMotorSound = value;
  setCommand(MOTOR_SOUND_COMMAND, value, 0);
  setCommand(MOTOR_SOUND_COMMAND_2, value, 0);
}

CCumulativeRocket::CCumulativeRocket(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CRocket(gid, typeId, world)
{
}

bool CCumulativeRocket::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CRocket::init(config, attr))
    return false;
  m_sHitItemConfig = config->GetVarString("HitItemConfig", "");
  m_iHitItemStartSpeed = config->GetVarInt("HitItemStartSpeed", KEEP_SPEED);
  return true;
}

bool CCumulativeRocket::spawnHitEffect(std::int32_t, const SStoreContact& contact)
{
  IObjectWorld* world = getWorld();
  // An empty HitItemConfig makes no item. The size asked for is that of the projectile record,
  // which the cast below relies on.
  SBatchObject* object =
    world && !m_sHitItemConfig.empty() ? world->spawnBatchObject(m_sHitItemConfig.c_str(), SBatchProjectileRecord::SIZE)
                                       : nullptr;
  if (auto* item = static_cast<SBatchProjectileRecord*>(object))
  {
    item->m_iShooterRoot = getId();
    item->clearFlag(SBatchProjectileRecord::PF_REPLICA_SHOT);
    item->setFlag(SBatchProjectileRecord::PF_NO_DRAG);
    item->setTracer(true);
    item->m_Flags &= std::uint8_t(~SBatchObject::BOF_BROADCAST);
    const float step = float(WORLD_STEP_LENGTH);
    Vec3d p = getWorldPosition();
    Vec3f v = getVelocity();
    if (contact.m_pBody)
    {
      const Vec3f carried = contact.m_pBody->getWorldVelocity();
      // A moving body carries the impact point along for one step, so the item is aimed at where
      // that point will be.
      p = Vec3d{p.x + double(carried.x * step), p.y + double(carried.y * step), p.z + double(carried.z * step)};
    }
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Keeps the direction and replaces the length: (200, 0, 0) with a start speed of 100 becomes
    // (100, 0, 0). A rocket at rest has no direction to scale, and the test avoids dividing by
    // zero.
    if (m_iHitItemStartSpeed != KEEP_SPEED && speed > 0.0f)
      v = Vec3f{v.x / speed * float(m_iHitItemStartSpeed), v.y / speed * float(m_iHitItemStartSpeed),
                v.z / speed * float(m_iHitItemStartSpeed)};
    // Set back by one step of the item's own velocity, after any rescaling, so that its first step
    // brings it to the impact point.
    const double position[3] = {p.x - double(v.x * step), p.y - double(v.y * step), p.z - double(v.z * step)};
    const float velocity[3] = {v.x, v.y, v.z};
    setProjectileMotion(item, position, velocity);
  }
  setStateFlag(1);
  return true;
}
} // namespace SimulationSystem
