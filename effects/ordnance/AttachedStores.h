#pragma once
// LEAST (waits for the store objects: ballistic bombs, rockets, cluster munitions, solid stores,
// torpedoes and drop tanks): the stores an aircraft hangs on its holders, as the
// holders use them: attach orientation and offset, the push along the rack, the hidden, launcher
// and release-sound flags, detaching, and free flight as a point mass under gravity. No fuse,
// impact, motor, opening canopy or fuel of their own yet.
#include "objects/PhysicsBody.h"

#include <cstdint>

namespace SimulationSystem
{
class CAttachedObject : public CPhysicsBody
{
public:
  CAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  Vec3d getWorldPosition() const override;
  Vec3f getVelocity() const override;

  // Direction in the attach site's frame and roll about it (radians).
  void setAttachOrientation(const float direction[3], float roll);
  void setAttachOffset(const float offset[3]);
  // How far along its push range the store is, 0..1.
  virtual void setPushFraction(float fraction) { m_fPushFraction = fraction; }
  // The acceleration along the push range this step.
  void setPushing(float acceleration) { m_fPushAcceleration = acceleration; }
  // True when it hung on a parent.
  bool detach();
  // World position and velocity; orientation as the three rows of its world frame.
  void enterFreeFlight(const Vec3d& position, const Vec3f& velocity, const float orientation[3][3], float roll);
  void resetLaunch(std::int32_t first, std::int32_t second, float value);
  virtual void setImpactDelay(float seconds) { m_fImpactDelay = seconds; }
  void setHidden(bool hidden) { m_bHidden = hidden; }
  bool isHidden() const { return m_bHidden; }
  void setLauncherId(std::int32_t id) { m_iLauncherId = id; }
  std::int32_t getLauncherId() const { return m_iLauncherId; }
  void setReleaseSound(bool own) { m_bReleaseSound = own; }
  bool hasReleaseSound() const { return m_bReleaseSound; }
  // Where it hangs (its site, moved by the offset) or flies.
  Vec3d getStoreWorldPosition() const;
  // Rows of its world frame: its site's while attached.
  void getStoreOrientation(float out[3][3]) const;
  virtual std::int32_t getStoreCount() const { return 1; }

  const float* getAttachDirection() const { return m_Direction; }
  float getAttachRoll() const { return m_fRoll; }
  const float* getAttachOffset() const { return m_Offset; }
  float getPushFraction() const { return m_fPushFraction; }
  float getPushAcceleration() const { return m_fPushAcceleration; }
  float getImpactDelay() const { return m_fImpactDelay; }
  bool isInFreeFlight() const { return m_bFree; }
  float getFreeFlightRoll() const { return m_fFreeRoll; }

protected:
  CAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind);

private:
  // The parent's attach site of this store, or null.
  const SAttachSite* findSite() const;

  float m_Direction[3] = {1.0f, 0.0f, 0.0f};
  float m_fRoll = 0.0f;
  float m_Offset[3] = {};
  float m_fPushFraction = 0.0f;
  float m_fPushAcceleration = 0.0f;
  float m_fImpactDelay = -1.0f;
  std::int32_t m_iLauncherId = -1;
  bool m_bHidden = false;
  bool m_bReleaseSound = true;
  bool m_bFree = false;
  Vec3d m_FreePosition{};
  Vec3f m_FreeVelocity{};
  float m_Orientation[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  float m_fFreeRoll = 0.0f;
};

// A store's ballistic parameters.
struct SStoreBallistics
{
  // Set by the configuration reader; the aircraft's fuse switch clears it.
  bool m_bDelayedFuse = true;
  float m_fMass = 0.0f;
  float m_fCurrentMass = 0.0f;
  float m_fEngineThrust = 0.0f;
  float m_fHitDefaultDelay = 0.0f;
};

class CBallistics : public CAttachedObject
{
public:
  CBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  // The body's init, then "Mass", "EngineThrust" and "HitDefaultDelay".
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void setImpactDelay(float seconds) override { m_Parameters.m_fHitDefaultDelay = seconds; }
  // A plain ballistic store has no push of its own.
  void setPushFraction(float) override {}
  SStoreBallistics* getBulletParameters() { return &m_Parameters; }

protected:
  CBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind);

private:
  SStoreBallistics m_Parameters;
};

class CRocket : public CBallistics
{
public:
  CRocket(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
};

class CClusterBallistics : public CBallistics
{
public:
  CClusterBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
};

class CParachutedContainer : public CAttachedObject
{
public:
  CParachutedContainer(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
};

class CDropFuelTank : public CAttachedObject
{
public:
  CDropFuelTank(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  // The body's init, then its own "Mass".
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  float getOwnMass() const { return m_fOwnMass; }

private:
  float m_fOwnMass = 0.0f;
};
} // namespace SimulationSystem
