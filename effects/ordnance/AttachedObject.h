#pragma once
// Base of every store a carrier hangs on one of its attach sites (bombs, rockets, containers,
// pushers): the pose on the site, the motor glow and flame of a store with an engine, the site's
// locks, and the operations the carrier drives it through up to its release. After the release the
// subclass flies it.
#include "objects/PhysicsBody.h"

#include <cstdint>

namespace TVK
{
class CVector3D;
class CEarth_Terrain;
} // namespace TVK

namespace SimulationSystem
{
// The unit orientation whose forward axis is the direction, turned about it by the roll (radians).
Quatf orientationFromDirection(const float direction[3], float roll);
// The same with the roll given by its cosine and sine.
Quatf orientationFromDirection(const float direction[3], float cosRoll, float sinRoll);
// Above the threshold the flicker advances by 0.05 (past 1 it starts again at 0.1); else it is 0.
void updateFlameFlicker(float& flicker, float level, float threshold);

class CAttachedObject : public CPhysicsBody
{
public:
  static constexpr std::int32_t DEFAULT_THRUST_ARG = 50210;
  static constexpr std::int32_t DEFAULT_FLAME_ARG = 101;
  static constexpr std::int32_t DEFAULT_ATTACH_LOCKS_ARG = 503;
  // Argument 1 reads 1 for the first second of a store's life.
  static constexpr std::int32_t YOUNG_ARG = 1;
  static constexpr std::int32_t YOUNG_STEPS = 50;
  static constexpr std::uint16_t ATTACH_LOCKS_FLAGS = 0x201;
  // A glow left alone dies in 8 s.
  static constexpr float GLOW_FADE_RATE = 0.125f;
  static constexpr float FLICKER_THRESHOLD = 0.5f;

  CAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  // "ProcessNetwork" before the body's init; false when that fails or "object_name" is empty.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // Only a store with "ProcessNetwork" opens the body's channels.
  void initNetChannels() override;
  void setParent(CPhysicsBody* parent) override;
  void clearParent(CPhysicsBody* parent) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState&) override {}
  // While it hangs: its pose on the site, at rest.
  void initNetState(SWorldState& state) override;
  void receiveNetArguments(CCommandMap& arguments) override;

  // The carrier's operations, in their order.
  virtual float getAttachLocksValue() const;
  virtual void setAttachOrientation(const float direction[3], float roll);
  virtual void setAttachPosition(const float position[3]);
  // How many munitions the store stands for.
  virtual std::int32_t getOrdnanceCount() const { return 1; }
  // True when it hung on a parent and left it.
  virtual bool detachFromCarrier();
  virtual bool canRelease() const { return true; }
  // True while a store still hands out its load.
  virtual bool isUnloading() const { return false; }
  // The travelled fraction 0..1 of a store moving out.
  virtual void setReleaseProgress(float) {}
  // World position, velocity and forward axis; roll in radians. 0 when the store flies.
  virtual std::int32_t launch(const Vec3d& position, const Vec3d& velocity, const Vec3d& direction, float roll);
  // The same without a roll; no direction keeps the store's own.
  virtual std::int32_t setFlightState(const Vec3d& position, const Vec3d& velocity, const Vec3d* direction);
  // Bomb targeting: result goes in as the start of free flight and comes out as the impact of a
  // drop with the velocity in the wind, time as the flight time; a negative altitude lands on the
  // terrain, else that far below the start.
  virtual bool aim(TVK::CVector3D& result, TVK::CVector3D velocity, TVK::CVector3D wind,
                   const TVK::CEarth_Terrain* terrain, double& time, double altitude);
  // The impact point of the present flight state within the distance.
  virtual bool aimSimulation(TVK::CVector3D& result, const TVK::CEarth_Terrain* terrain, float distance);
  virtual void setInert(bool inert, std::uint8_t releaseByte, float releaseValue);
  virtual bool isInert() const { return m_bInert; }
  virtual void* getAuxiliaryValue() { return nullptr; }
  // The flight ends at the position; the store stays at most the remaining life.
  virtual void stop(const Vec3d& position, float remainingLife);
  virtual void setEngineBurning(bool burning) { m_bEngineBurning = burning; }
  // The carrier's fuse delay, seconds.
  virtual void setHitDelay(float) {}

  // The carrier's own bookkeeping of the store.
  void setHidden(bool hidden) { m_bHidden = hidden; }
  bool isHidden() const { return m_bHidden; }
  void setLauncherId(std::int32_t id) { m_iLauncherId = id; }
  std::int32_t getLauncherId() const { return m_iLauncherId; }
  void setReleaseSound(bool own) { m_bReleaseSound = own; }
  bool hasReleaseSound() const { return m_bReleaseSound; }
  // Where it hangs (its site and its pose on it) or, once free, where it is.
  Vec3d getStoreWorldPosition() const;
  // Rows of its world frame.
  void getStoreOrientation(float out[3][3]) const;

  const Quatf& getAttachOrientation() const { return m_qAttachOrientation; }
  const float* getAttachPosition() const { return m_vAttachPosition; }
  bool isAttached() const { return m_bAttached; }
  // Left its carrier.
  bool isInFreeFlight() const { return m_bReleased; }
  bool isStopped() const { return m_bStopped; }
  bool isEngineBurning() const { return m_bEngineBurning; }
  bool processesNetwork() const { return m_bProcessNetwork; }
  float getThrustLevel() const { return m_fThrustLevel; }
  float getFlameFlicker() const { return m_fFlameFlicker; }

protected:
  CAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind);

  // The part of init after the body's: "object_name", "debug" and the argument keys.
  bool readStoreKeys(CFGREADER* config, bool withLocks);
  // Argument 1 while young.
  void appendYoungArgument(CQuickVector<SAnimationVal>& list) const;
  // The flame entry of a received map from its thrust value and the threshold.
  void receiveFlame(CCommandMap& arguments, float threshold);
  // Inline: a free store appends its arguments at every step.
  static void appendArgument(CQuickVector<SAnimationVal>& list, std::int32_t id, float value, std::uint16_t flags)
  {
    SAnimationVal entry;
    entry.m_iId = id;
    entry.setValue(value);
    entry.m_uFlags = flags;
    list.push_back(entry);
  }
  // Writes the entry at out, into room the list has made; the next place.
  static SAnimationVal* putArgument(SAnimationVal* out, std::int32_t id, float value, std::uint16_t flags)
  {
    SAnimationVal entry;
    entry.m_iId = id;
    entry.setValue(value);
    entry.m_uFlags = flags;
    *out = entry;
    return out + 1;
  }
  static void setArgument(CCommandMap& arguments, std::int32_t id, float value, std::uint16_t flags);

  Quatf m_qAttachOrientation;
  float m_vAttachPosition[3] = {};
  std::int32_t m_iThrustArg = DEFAULT_THRUST_ARG;
  std::int32_t m_iFlameArg = DEFAULT_FLAME_ARG;
  std::int32_t m_iAttachLocksArg = -1;
  // What a free store's step reads of these, last: beside what it reads of its own class.
  bool m_bInert = false;
  bool m_bProcessNetwork = false;
  bool m_bStopped = false;
  bool m_bEngineBurning = false;
  bool m_bDebug = false;
  bool m_bAttached = false;
  bool m_bReleased = false;
  float m_fThrustLevel = 0.0f;
  float m_fFlameFlicker = 0.0f;

private:
  // The parent's site of this store, or null.
  const SAttachSite* findSite() const;

  std::int32_t m_iLauncherId = -1;
  bool m_bHidden = false;
  bool m_bReleaseSound = true;
};
} // namespace SimulationSystem
