/*
 * Keeps the rounds, timers and events of a character's hand weapon and launches its projectiles.
 * The configured times become step counts, which update counts down and shoot tests. Rounds move
 * from reserve to loaded in update as soon as a clip is empty and the lock has run out, and the
 * reload delay then holds back the next shot. Shots, reloads and drawing share a single event
 * slot, so a later event replaces one that was not yet taken.
 */
#include "crew/HandGun.h"

#include "crew/character/BotCharacter.h"
#include "interfaces/common/CfgPool.h"
#include "objects/BatchObject.h"
#include "objects/ObjectWorld.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float STEPS_PER_SECOND = 50.0f;
// Degrees to radians, as 1/180 times pi.
constexpr float DEGREES = 0.0055555557f * 3.1415927f;
constexpr std::uint8_t LAST_SOUND = 23;

float unitRand()
{
  return float(crtRand()) / 32767.0f;
}
} // namespace

void CHandGun::load(const char* path)
{
  // Reset before the file is looked up, so a failed load leaves no old content id behind.
  m_iContentId = -1;
  CFGHandle config = CCFGPool::inst()->getConfig(path);
  if (!config.get())
    return;
  m_bNarrowFOV = config->GetVarBoolean("NarrowFOV", false);
  m_iAimingState = config->GetVarInt("BotAimingState", 0);
  m_sAnimAim = config->GetVarString("Anim_Aim", "aiming");
  m_sAnimAimEmpty = config->GetVarString("Anim_AimEmpty", "aiming_empty");
  m_sAnimFire = config->GetVarString("Anim_Fire", "fire");
  m_sAnimFireLast = config->GetVarString("Anim_FireLast", "fire_last");
  m_sAnimReload = config->GetVarString("Anim_Reload", "reload");
  m_fVisAnimValue = config->GetVarFloat("VisAnimVal", 0.046875f);
  // Seconds to whole steps, with the fraction cut off: 0.5 gives 25 steps and 0.03 gives 1.
  m_iLockTime = std::int32_t(config->GetVarFloat("LockTime", 0.0f) * STEPS_PER_SECOND);
  m_bSelfShoot = config->GetVarBoolean("SelfShoot", false);
  m_fDispersion = config->GetVarFloat("Deviation", 0.0f) * DEGREES;
  m_bNeedOpenCockpit = config->GetVarBoolean("NeedOpenCockpit", false);
  m_fFov = config->GetVarFloat("FOV", -1.0f) * 3.1415927f * 0.0055555557f;
  if (const int lines = config->GetVarCount("ContentName"); lines > 0)
  {
    const CFGVARIABLE* content = config->GetVarN("ContentName", lines);
    m_sContentName = content->text(0);
    m_iContentId = content->getInt(1);
  }
  // Blocks are numbered from 1 and the first missing one ends the list. Clips are appended, so
  // loading again without clearClips adds to those already there.
  for (int i = 1; const CFGREADER* block = config->GetBlock("clip", i); ++i)
  {
    SClip clip;
    clip.m_fStartSpeed = block->GetVarFloat("StartSpeed", 0.0f);
    clip.m_iAmmo = block->GetVarInt("Ammo", 0);
    clip.m_iCapacity = block->GetVarInt("Capacity", 7);
    clip.m_sProjectile = block->GetVarString("FName", "");
    clip.m_iReloadDelay = std::int32_t(block->GetVarFloat("ReloadDelay", 1.0f) * STEPS_PER_SECOND);
    if (const CFGVARIABLE* fire = block->GetVar("FireSound"))
    {
      // Going through a signed integer lets a configured −1 become 255, an index toggleSound
      // ignores.
      clip.m_FireSound = std::uint8_t(std::int32_t(fire->getFloat(0)));
      if (fire->valueCount() >= 2)
        clip.m_FireSound2 = std::uint8_t(fire->getInt(1));
    }
    clip.m_ReloadSound = std::uint8_t(std::int32_t(block->GetVarFloat("ReloadSound", 0.0f)));
    // With 10 rounds of ammunition and a capacity of 7, 7 are loaded and 3 stay in reserve.
    clip.m_iLoaded = std::min(clip.m_iAmmo, clip.m_iCapacity);
    clip.m_iReserve = clip.m_iAmmo - clip.m_iLoaded;
    m_Clips.push_back(std::move(clip));
  }
}

bool CHandGun::shoot(int clip, const Vec3d& start, const Vec3f& direction, const Vec3f& carrierVelocity, bool replay,
                     bool sendCopy, bool real)
{
  if (!replay && m_iLockCountdown > 0)
    return false;
  // The lock restarts before the clip is checked, so a try with an empty or reloading clip costs
  // the lock time as well. A replay sets it too.
  m_iLockCountdown = m_iLockTime;
  if (clip < 0 || std::size_t(clip) >= m_Clips.size())
    return false;
  SClip& used = m_Clips[std::size_t(clip)];
  if (!replay && (used.m_iReloadCountdown > 0 || used.m_iLoaded <= 0))
    return false;
  // The round goes only with a projectile that left: a clip without one keeps its rounds.
  if (real && !launch(used, start, direction, carrierVelocity, replay, sendCopy))
    return false;
  // A shot that is neither a replay nor real still takes a round, though it launches nothing.
  if (!replay)
    --used.m_iLoaded;
  toggleSound(used.m_FireSound);
  toggleSound(used.m_FireSound2);
  m_iEvent = clip == 0 ? HGE_FIRED : HGE_FIRED_OTHER_CLIP;
  return true;
}

bool CHandGun::launch(const SClip& clip, const Vec3d& start, const Vec3f& direction, const Vec3f& carrierVelocity,
                      bool replay, bool sendCopy) const
{
  IObjectWorld* world = m_pOwner ? m_pOwner->getWorld() : nullptr;
  auto* record = static_cast<SBatchProjectileRecord*>(
    world && !clip.m_sProjectile.empty() ? world->spawnBatchObject(clip.m_sProjectile.c_str(), SBatchProjectileRecord::SIZE) : nullptr);
  // Leaving before the random draws means a failed spawn does not advance the random sequence.
  if (!record)
    return false;
  // The draws in the order x, y, z, then the share of the cone.
  float u[3];
  for (float& component : u)
    component = unitRand() * 2.0f - 1.0f;
  // Scales the drawn vector to length 1, so that only the cone and the share set the size of the
  // deviation; the test avoids dividing by zero.
  const float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  if (length > 0.0f)
    for (float& component : u)
      component /= length;
  const float cone = std::tan(m_fDispersion);
  const float share = unitRand();
  float velocity[3];
  // The deviation is added before the start speed is applied. With a Deviation of 1 degree the
  // tangent is about 0.0175, so at a speed of 300 the shot strays by at most about 5.2. The
  // carrier's velocity comes on top unscaled.
  for (int i = 0; i < 3; ++i)
    velocity[i] = (direction[i] + u[i] * cone * share) * clip.m_fStartSpeed + carrierVelocity[i];
  const double position[3] = {start.x, start.y, start.z};
  setProjectileMotion(record, position, velocity);
  if (replay)
    record->m_ProjectileFlags |= SBatchProjectileRecord::PF_REPLICA_SHOT;
  const CPhysicsBody* carrier = m_pOwner->getParentBody();
  record->m_iOwner = carrier ? carrier->getId() : -1;
  if (sendCopy)
    record->m_Flags |= SBatchObject::BOF_BROADCAST;
  return true;
}

void CHandGun::toggleSound(std::uint8_t index) const
{
  // The upper bound also drops NO_SOUND, the default of the second fire sound.
  if (m_pOwner && index <= LAST_SOUND)
    m_pOwner->toggleSoundVariable(index);
}

void CHandGun::update()
{
  if (m_iLockCountdown > 0)
    --m_iLockCountdown;
  for (std::size_t i = 0; i < m_Clips.size(); ++i)
  {
    SClip& clip = m_Clips[i];
    if (clip.m_iReloadCountdown > 0)
      --clip.m_iReloadCountdown;
    // Reloading waits for the lock of the last shot to run out and starts only on an empty clip; a
    // partly used one is not topped up.
    if (m_iLockCountdown != 0 || clip.m_iLoaded > 0)
      continue;
    if (clip.m_iReserve > 0)
    {
      // The rounds count as loaded at once, and only the countdown set below keeps shoot from
      // using them. A reserve of 3 with a capacity of 7 loads 3 and leaves 0.
      clip.m_iLoaded = std::min(clip.m_iReserve, clip.m_iCapacity);
      clip.m_iReserve -= clip.m_iLoaded;
      if (clip.m_iLoaded <= 0)
        continue;
      clip.m_iReloadCountdown = clip.m_iReloadDelay;
    }
    else if (m_bUnlimited)
      // Also when nothing could be loaded: an empty unlimited gun sounds its reload every step.
      fill(clip);
    else
      continue;
    toggleSound(clip.m_ReloadSound);
    // When several clips reload in the same step, the event of the last one remains.
    m_iEvent = i == 0 ? HGE_RELOAD : HGE_RELOAD_OTHER_CLIP;
  }
}

void CHandGun::setActive(bool on)
{
  if (on)
    m_iLockCountdown = DRAW_LOCK_STEPS;
  m_iEvent = on ? HGE_DRAWN : HGE_NONE;
}

std::int32_t CHandGun::takeEvent(bool clear)
{
  const std::int32_t event = m_iEvent;
  // Without clear the event stays for another reader.
  if (clear)
    m_iEvent = HGE_NONE;
  return event;
}

void CHandGun::fill(SClip& clip) const
{
  clip.m_iReloadCountdown = 0;
  // Starts again from the configured ammunition, whatever was left, and a clip that gets rounds
  // has to wait out its reload delay before firing.
  clip.m_iLoaded = std::min(clip.m_iAmmo, clip.m_iCapacity);
  clip.m_iReserve = clip.m_iAmmo - clip.m_iLoaded;
  if (clip.m_iLoaded > 0)
    clip.m_iReloadCountdown = clip.m_iReloadDelay;
}

void CHandGun::refillAll()
{
  for (SClip& clip : m_Clips)
    fill(clip);
}

void CHandGun::setRounds(std::int32_t rounds)
{
  for (SClip& clip : m_Clips)
  {
    // With 10 rounds for clips of 7 and 5, the first gets 7 and the second 3. Once nothing is
    // left, the remaining clips are set to 0.
    const std::int32_t loaded = rounds > 0 ? std::max(std::min(rounds, clip.m_iAmmo), 0) : std::min(clip.m_iAmmo, 0);
    clip.m_iLoaded = loaded;
    rounds -= std::max(loaded, 0);
  }
}

std::int32_t CHandGun::getLoadedRounds(int clip) const
{
  const SClip* found = clipAt(clip);
  return found ? found->m_iLoaded : 0;
}

std::int32_t CHandGun::getCapacity(int clip) const
{
  const SClip* found = clipAt(clip);
  return found ? found->m_iCapacity : 0;
}
} // namespace SimulationSystem
