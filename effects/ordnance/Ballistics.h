#pragma once
// A bomb, shell or rocket living as a full world object: it hangs as a store until released, then
// flies on the engine bullet with its fuse (vane or delay arming, delayed action, self-destruction),
// its hit effects, life time, motor glow, vane and stabiliser animations.
#include "effects/ordnance/AttachedObject.h"
#include "effects/ordnance/StoreContact.h"
#include "interfaces/flightmodel/Bullet.h"

#include <cstdint>
#include <memory>

namespace TVK
{
struct BulletParameters;
} // namespace TVK

namespace SimulationSystem
{
class CBallistics : public CAttachedObject
{
public:
  static constexpr float DEFAULT_LIVE_TIME = 60.0f;
  static constexpr std::int32_t DEFAULT_VANE_ARG = 500;
  static constexpr std::int32_t DEFAULT_VANE_HIDE_ARG = 501;
  // Vane turns needed: 36 for an instant fuse, 6 for a rocket or from a 5 s delay up.
  static constexpr float INSTANT_FUSE_VANE_DEGREES = 12960.0f;
  static constexpr float ROCKET_VANE_DEGREES = 2160.0f;
  static constexpr float VANE_DEGREES_PER_METRE = 39.6f;
  // Effects start this far off the surface, along its normal.
  static constexpr float EFFECT_LIFT = 0.01f;
  static constexpr std::int32_t HIT_TYPES = 11;
  static constexpr std::uint16_t VANE_FLAGS = 0x80;
  // The young argument and the flight ones.
  static constexpr int MAX_PROJECTILE_ARGS = 8;

  CBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CBallistics() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  // In flight the orientation along the path is built only when read.
  void getStepWorldState(SWorldState& state) override;
  // The arguments too, from what they show taken at the step.
  void getStepAnimationState(SWorldState& state) const override;
  void initNetState(SWorldState& state) override;
  void preProcessNetworkData(float step) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  // Final and inline: the world's store pass, the fuse and the rest test ask them of every free
  // store at every step. Free, an owner's store is where its bullet is.
  Vec3d getWorldPosition() const final
  {
    if (!flightStateFromBullet())
      return CPhysicsBody::getWorldPosition();
    const TVK::CVector3D& at = m_pBullet->getPosition();
    return Vec3d{at.x, at.y, at.z};
  }
  Vec3f getVelocity() const final
  {
    if (!flightStateFromBullet())
      return CPhysicsBody::getVelocity();
    const TVK::CVector3D& v = m_pBullet->getVelocity();
    return Vec3f{float(v.x), float(v.y), float(v.z)};
  }
  // The collision sphere of a free projectile: half the last step's flight, centred that far
  // ahead, so it covers the next step's path.
  float getShapeRadius(int index = 0) const override;
  Vec3f getShapeCenter(int index = 0) const override;

  std::int32_t launch(const Vec3d& position, const Vec3d& velocity, const Vec3d& direction, float roll) override;
  std::int32_t setFlightState(const Vec3d& position, const Vec3d& velocity, const Vec3d* direction) override;
  bool aim(TVK::CVector3D& result, TVK::CVector3D velocity, TVK::CVector3D wind, const TVK::CEarth_Terrain* terrain,
           double& time, double altitude) override;
  bool aimSimulation(TVK::CVector3D& result, const TVK::CEarth_Terrain* terrain, float distance) override;
  void setInert(bool inert, std::uint8_t releaseByte, float releaseValue) override;
  void stop(const Vec3d& position, float remainingLife) override;
  void setEngineBurning(bool burning) override;
  void setHitDelay(float delay) override;

  // Restarts the flight at the position; too slow a velocity ends it. True when it ended.
  virtual bool redirect(const float velocity[3], const double position[3]);
  // The hit effect of the hit type (0..10) at the contact; true when it goes off at once.
  virtual bool spawnHitEffect(std::int32_t type, const SStoreContact& contact);
  virtual bool isHarmful() const { return !m_bInert; }

  // The world's store pass steps a free store in plain flight here, as update would and with the
  // same events, records and state; false, with nothing done, leaves it to update.
  bool stepAlone(double dt);
  // The world's store step reads a few bytes scattered over each store, an object of kilobytes:
  // it asks for their lines a few stores ahead.
  void prefetchPassLines() const
  {
    __builtin_prefetch(this);
    __builtin_prefetch(&IsNetwork);
    __builtin_prefetch(&m_PlainRoot);
    __builtin_prefetch(&m_bReleased);
    __builtin_prefetch(&m_pBullet);
  }

  TVK::BulletParameters* getBulletParameters() { return m_pParameters.get(); }
  const TVK::BulletParameters* getBulletParameters() const { return m_pParameters.get(); }
  const TVK::CBullet* getBullet() const { return m_pBullet.get(); }
  // Where the bullet flies while the store is not attached, else null: an owner's released store
  // is there, as its position reads.
  const TVK::CVector3D* getFlightPosition() const
  {
    return !m_bAttached && m_pBullet ? &m_pBullet->getPosition() : nullptr;
  }
  // The store sweep reads first where each store flies: the store's lines for it, then, once
  // they are in, its bullet's, asked for a few stores ahead.
  void prefetchFlightLines() const
  {
    __builtin_prefetch(&m_bAttached);
    __builtin_prefetch(&m_pBullet);
  }
  void prefetchFlightPosition() const
  {
    if (m_pBullet)
      __builtin_prefetch(&m_pBullet->getPosition());
  }
  float getLiveTime() const { return m_fLiveTime; }
  float getGlow() const { return m_fThrustLevel; }
  bool hasSpawnedHitEffect() const { return m_bHitEffectSpawned; }
  float getStabiliserValue() const { return m_fStabAnimValue; }
  // The effect path of a hit type, empty for an unknown one.
  const char* getHitEffectPath(std::int32_t type) const;

protected:
  CBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind);

  // The motor glow with a fading rate per second.
  void animateGlow(float step, bool burning, float fadeRate, float flickerThreshold);
  // The free flight after the glow: life, fuse, self-destruction, delayed action, the bullet.
  void flyStep(float step, bool stabilise);
  void armFuse(float step);
  void stepStabiliser(float step);
  // The guards of a hit effect; false when none may go off.
  bool mayShowHitEffect() const;
  // Takes the effect of the path at the point and direction; the delay as the type says.
  void placeHitEffect(const char* path, std::int32_t type, const Vec3d& point, const Vec3f& normal);
  bool effectGoesOffAtOnce() const;
  // What a step's arguments show.
  struct SArgumentValues
  {
    float m_fMass = 0.0f;
    float m_fInitialMass = 0.0f;
    float m_fSizeValue = 0.0f;
    float m_fThrust = 0.0f;
    float m_fFlicker = 0.0f;
    float m_fVaneAngle = 0.0f;
    float m_fStabiliser = 0.0f;
    bool m_bYoung = false;
    bool m_bHidden = false;
    bool m_bVaneArmed = false;
  };
  void takeArgumentValues(SArgumentValues& values) const;
  void takeArgumentValues(SArgumentValues& values, const TVK::BulletParameters& p) const;
  // The values of the body's own fields.
  void takeOwnValues(SArgumentValues& values) const;
  void appendProjectileArguments(CQuickVector<SAnimationVal>& list) const;
  void appendArgumentValues(CQuickVector<SAnimationVal>& list, const SArgumentValues& values) const;
  // The arguments after the young one: at most seven.
  SAnimationVal* putFlightArguments(SAnimationVal* out, const TVK::BulletParameters& p,
                                    const SArgumentValues& values) const;
  void buildDeferredArguments(SWorldState& state) const override;
  // The step's motion into the state of the slot, its orientation left for a reader where it can be.
  void putStepMotion(SWorldState& state, int slot);
  void receiveProjectileArguments(CCommandMap& arguments);
  bool isFuseEnabled() const;
  void buildDeferredOrientation(SWorldState& state) const override;
  // Free, owned here and alone, with nothing of update's generic work to do: no parent or
  // children, handler, shape or contacts.
  bool isInPlainFlight() const;
  // The rest test's answer for a store in plain flight.
  bool restsInFlight();
  // simulate after the body's part: the glow and the free flight.
  void simulateOwn(float step);
  // The glow of a free store.
  void glowInFlight(float step);
  bool flightStateFromBullet() const { return !m_bAttached && m_pBullet && !isNetworkReplica() && m_bReleased; }
  SStoreContact contactAtBullet() const;

  std::unique_ptr<TVK::BulletParameters> m_pParameters;
  std::unique_ptr<TVK::CBullet> m_pBullet;
  // What a free store's step reads and writes of its own, side by side.
  bool m_bHitThisStep = false;
  bool m_bHasExplodeTime = false;
  bool m_bExplosionExternalControl = false;
  bool m_bHitEffectSpawned = false;
  float m_fLiveTime = DEFAULT_LIVE_TIME;
  float m_fExplodeTime = 0.0f;
  float m_fLastStep = 0.02f;
  std::int32_t m_iStabAnimArg = 0;
  float m_fStabAnimTime = 0.0f;
  float m_fStabAnimLeft = 0.0f;
  float m_fStabAnimValue = 0.0f;
  mutable Vec3f m_vShapeCentre{};
  // Per world state written with its orientation and arguments left for a reader: the bullet's
  // velocity and the argument values, together as the step writes them, each on a line of its own.
  struct alignas(GAME_OBJECT_ALIGNMENT) SStepRecord
  {
    TVK::CVector3D m_PathVelocity;
    SArgumentValues m_Arguments;
  };
  mutable SStepRecord m_StepRecords[3];
  std::int32_t m_iVertushkaArg = DEFAULT_VANE_ARG;
  std::int32_t m_iVertushkaHideArg = DEFAULT_VANE_HIDE_ARG;
};
} // namespace SimulationSystem
