#pragma once
// A hand weapon of a character: clips with loaded and reserve rounds, a lock time between shots,
// the names of its first-person animations and an event code that tells the character and the
// head what just happened (drawn, fired, reload started).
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

  explicit CHandGun(CBotCharacter* owner) : m_pOwner(owner) {}
  virtual ~CHandGun() = default;

  // Reads the gun's configuration file; a missing file leaves the gun without clips.
  void load(const char* path);

  // Takes a round of the clip (not on a replay, which ignores the lock and the reload too).
  // PLACEHOLDER: launching the projectile waits for the character's muzzle point and the batch
  // projectiles; the shot only counts here.
  virtual bool shoot(int clip, bool replay);
  // Once per character step: the lock and the reloads.
  virtual void update();
  virtual void setActive(bool on);

  bool isBusy() const { return m_iLockCountdown != 0; }
  std::int32_t takeEvent(bool clear);
  void setUnlimited(bool on) { m_bUnlimited = on; }
  void refillAll();

  // Per clip; 0 for an index outside the list.
  std::int32_t getClipRounds(int clip) const;
  std::int32_t getReserveRounds(int clip) const;
  std::size_t getClipCount() const { return m_Clips.size(); }

  CBotCharacter* getOwner() const { return m_pOwner; }
  bool hasNarrowFOV() const { return m_bNarrowFOV; }
  float getVisAnimValue() const { return m_fVisAnimValue; }
  const std::string& getAimAnimation() const { return m_sAnimAim; }
  // The variant of the character's aiming postures with this gun.
  std::int32_t getAimingState() const { return m_iAimingState; }
  const std::string& getAimEmptyAnimation() const { return m_sAnimAimEmpty; }
  const std::string& getFireAnimation() const { return m_sAnimFire; }
  const std::string& getFireLastAnimation() const { return m_sAnimFireLast; }
  const std::string& getReloadAnimation() const { return m_sAnimReload; }

private:
  struct SClip
  {
    std::int32_t m_iReserve = 0;
    std::int32_t m_iAmmo = 0;
    std::int32_t m_iLoaded = 0;
    std::int32_t m_iCapacity = 7;
    std::int32_t m_iReloadCountdown = 0;
    std::int32_t m_iReloadDelay = 50;
  };
  void fill(SClip& clip) const;
  const SClip* clipAt(int clip) const;

  CBotCharacter* m_pOwner;
  std::int32_t m_iEvent = HGE_NONE;
  std::int32_t m_iLockCountdown = 0;
  std::int32_t m_iLockTime = 0;
  bool m_bUnlimited = false;
  bool m_bNarrowFOV = false;
  std::int32_t m_iAimingState = 0;
  float m_fVisAnimValue = 0.046875f;
  std::string m_sAnimAim = "aiming";
  std::string m_sAnimAimEmpty = "aiming_empty";
  std::string m_sAnimFire = "fire";
  std::string m_sAnimFireLast = "fire_last";
  std::string m_sAnimReload = "reload";
  std::vector<SClip> m_Clips;
};
} // namespace SimulationSystem
