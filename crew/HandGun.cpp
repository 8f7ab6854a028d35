#include "crew/HandGun.h"

#include "interfaces/common/CfgPool.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr float STEPS_PER_SECOND = 50.0f;
}

void CHandGun::load(const char* path)
{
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
  m_iLockTime = std::int32_t(config->GetVarFloat("LockTime", 0.0f) * STEPS_PER_SECOND);
  for (int i = 1; const CFGREADER* block = config->GetBlock("clip", i); ++i)
  {
    SClip clip;
    clip.m_iAmmo = block->GetVarInt("Ammo", 0);
    clip.m_iCapacity = block->GetVarInt("Capacity", 7);
    clip.m_iReloadDelay = std::int32_t(block->GetVarFloat("ReloadDelay", 1.0f) * STEPS_PER_SECOND);
    clip.m_iLoaded = std::min(clip.m_iAmmo, clip.m_iCapacity);
    clip.m_iReserve = clip.m_iAmmo - clip.m_iLoaded;
    m_Clips.push_back(clip);
  }
}

bool CHandGun::shoot(int clip, bool replay)
{
  if (!replay && m_iLockCountdown > 0)
    return false;
  m_iLockCountdown = m_iLockTime;
  if (clip < 0 || std::size_t(clip) >= m_Clips.size())
    return false;
  SClip& used = m_Clips[std::size_t(clip)];
  if (!replay)
  {
    if (used.m_iReloadCountdown > 0 || used.m_iLoaded <= 0)
      return false;
    --used.m_iLoaded;
  }
  m_iEvent = clip == 0 ? HGE_FIRED : HGE_FIRED_OTHER_CLIP;
  return true;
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
    if (m_iLockCountdown != 0 || clip.m_iLoaded > 0)
      continue;
    if (clip.m_iReserve > 0)
    {
      clip.m_iLoaded = std::min(clip.m_iReserve, clip.m_iCapacity);
      clip.m_iReserve -= clip.m_iLoaded;
      if (clip.m_iLoaded <= 0)
        continue;
      clip.m_iReloadCountdown = clip.m_iReloadDelay;
    }
    else if (m_bUnlimited)
      fill(clip);
    else
      continue;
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
  if (clear)
    m_iEvent = HGE_NONE;
  return event;
}

void CHandGun::fill(SClip& clip) const
{
  clip.m_iReloadCountdown = 0;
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

const CHandGun::SClip* CHandGun::clipAt(int clip) const
{
  return clip >= 0 && std::size_t(clip) < m_Clips.size() ? &m_Clips[std::size_t(clip)] : nullptr;
}

std::int32_t CHandGun::getClipRounds(int clip) const
{
  const SClip* found = clipAt(clip);
  return found ? found->m_iLoaded : 0;
}

std::int32_t CHandGun::getReserveRounds(int clip) const
{
  const SClip* found = clipAt(clip);
  return found ? found->m_iReserve : 0;
}
} // namespace SimulationSystem
