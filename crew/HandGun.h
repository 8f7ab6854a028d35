#pragma once
// A hand weapon of a character (flare pistol, signal pistol, sidearm): clips with loaded and
// reserve rounds and their projectile, a lock time between shots, a dispersion cone, the names of
// its first-person animations and an event code that tells the character and the head what just
// happened (drawn, fired, reload started). A shot launches a pooled batch projectile.
#include "objects/WorldState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CBotCharacter;

class CHandGun
{
public:
  enum EEvent : std::int32_t
  {
    HGE_NONE = 0,
    HGE_DRAWN = 1,
    HGE_FIRED = 2,
    HGE_FIRED_OTHER_CLIP = 3,
    HGE_RELOAD = 4,
    HGE_RELOAD_OTHER_CLIP = 5,
  };
  // Steps of the lock after drawing.
  static constexpr std::int32_t DRAW_LOCK_STEPS = 25;
  // No sound for a sound index above this.
  static constexpr std::uint8_t NO_SOUND = 255;

  explicit CHandGun(CBotCharacter* owner) : m_pOwner(owner) {}
  virtual ~CHandGun() = default;

  // Reads the gun's configuration file; a missing file leaves the gun without clips.
  void load(const char* path);

  // Fires a round of the clip from start along direction; a replay (a peer's shot shown here)
  // ignores the lock and the reload and takes no round. Only a real shot launches a projectile.
  virtual bool shoot(int clip, const Vec3d& start, const Vec3f& direction, const Vec3f& carrierVelocity, bool replay,
                     bool sendCopy, bool real);
  // Once per character step: the lock and the reloads.
  virtual void update();
  virtual void setActive(bool on);

  bool isBusy() const { return m_iLockCountdown != 0; }
  std::int32_t takeEvent(bool clear);
  void setUnlimited(bool on) { m_bUnlimited = on; }
  void refillAll();
  // Hands n rounds to the clips in order, each up to its configured ammunition.
  void setRounds(std::int32_t rounds);
  void clearClips() { m_Clips.clear(); }

  // Per clip; 0 for an index outside the list.
  std::int16_t getRoundsHeld(int clip) const
  {
    const SClip* found = clipAt(clip);
    return found ? std::int16_t(found->m_iLoaded + found->m_iReserve) : 0;
  }
  std::int32_t getLoadedRounds(int clip) const;
  std::int32_t getCapacity(int clip) const;
  std::int32_t getAmmunition(int clip) const
  {
    const SClip* found = clipAt(clip);
    return found ? found->m_iAmmo : 0;
  }
  std::size_t getClipCount() const { return m_Clips.size(); }

  CBotCharacter* getOwner() const { return m_pOwner; }
  bool hasNarrowFOV() const { return m_bNarrowFOV; }
  bool canSelfShoot() const { return m_bSelfShoot; }
  bool needsOpenCockpit() const { return m_bNeedOpenCockpit; }
  float getVisAnimValue() const { return m_fVisAnimValue; }
  // The variant of the character's aiming postures with this gun.
  std::int32_t getAimingState() const { return m_iAimingState; }
  const std::string& getContentName() const { return m_sContentName; }
  std::int32_t getContentId() const { return m_iContentId; }
  float getFov() const { return m_fFov; }
  float getDispersion() const { return m_fDispersion; }
  const std::string& getAimAnimation() const { return m_sAnimAim; }
  const std::string& getAimEmptyAnimation() const { return m_sAnimAimEmpty; }
  const std::string& getFireAnimation() const { return m_sAnimFire; }
  const std::string& getFireLastAnimation() const { return m_sAnimFireLast; }
  const std::string& getReloadAnimation() const { return m_sAnimReload; }

private:
  struct SClip
  {
    float m_fStartSpeed = 0.0f;
    std::int32_t m_iReserve = 0;
    std::int32_t m_iAmmo = 0;
    std::int32_t m_iLoaded = 0;
    std::int32_t m_iCapacity = 7;
    std::uint8_t m_FireSound = 0;
    std::uint8_t m_FireSound2 = NO_SOUND;
    std::uint8_t m_ReloadSound = 0;
    std::int32_t m_iReloadCountdown = 0;
    std::int32_t m_iReloadDelay = 50;
    std::string m_sProjectile;
  };
  void fill(SClip& clip) const;
  const SClip* clipAt(int clip) const
  {
    return clip >= 0 && std::size_t(clip) < m_Clips.size() ? &m_Clips[std::size_t(clip)] : nullptr;
  }
  bool launch(const SClip& clip, const Vec3d& start, const Vec3f& direction, const Vec3f& carrierVelocity,
              bool replay, bool sendCopy) const;
  void toggleSound(std::uint8_t index) const;

  CBotCharacter* m_pOwner;
  std::int32_t m_iEvent = HGE_NONE;
  std::int32_t m_iLockCountdown = 0;
  std::int32_t m_iLockTime = 0;
  bool m_bSelfShoot = false;
  bool m_bUnlimited = false;
  bool m_bNarrowFOV = false;
  bool m_bNeedOpenCockpit = false;
  float m_fDispersion = 0.0f;
  float m_fFov = -0.017453292f;
  std::int32_t m_iAimingState = 0;
  float m_fVisAnimValue = 0.046875f;
  std::string m_sContentName;
  std::int32_t m_iContentId = -1;
  std::string m_sAnimAim = "aiming";
  std::string m_sAnimAimEmpty = "aiming_empty";
  std::string m_sAnimFire = "fire";
  std::string m_sAnimFireLast = "fire_last";
  std::string m_sAnimReload = "reload";
  std::vector<SClip> m_Clips;
};
} // namespace SimulationSystem
