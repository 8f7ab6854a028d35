#pragma once
// The replay of one recorded physics body: it takes its position, orientation, names, flags,
// commands, animation and decals from its tracker each step instead of simulating them.
#include "objects/Damage.h"
#include "objects/HitDecals.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
class CPhysicsTracker;

class CTrackBody : public CPhysicsBody, public CDamage, public CDecalsContainer
{
public:
  CTrackBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CTrackBody() override;

  // The world's step; the damage component's runs inside simulate.
  using CPhysicsBody::update;
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  const char* getConfigFileName() const override;
  void initNetChannels() override {}
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void initNetState(SWorldState& state) override { getWorldState(state); }
  void prepareSoundArguments(float step) override;
  Vec3f getModelVelocity() const override { return m_Velocity; }
  Vec3f getModelAngularVelocity() const override { return m_AngularVelocity; }
  std::int32_t getInfoFlags() const override;
  std::int32_t getLocalFlags() const override;
  CDamage* getDamage() override { return this; }
  CDecalsContainer* getDecals() override { return this; }

  // The tracker stays the recorder's.
  void setTracker(CPhysicsTracker* tracker) { m_pTracker = tracker; }
  CPhysicsTracker* getTracker() const { return m_pTracker; }
  // Writes the recorded body's creation record back to this body.
  void applyInitRecord();
  bool isOutOfAction() const { return m_uOutOfAction != 0; }

private:
  void followNames();
  void takeMotion(float step);
  void takeDecals();
  void smoothArgument(const SAnimationVal& recorded, SAnimationVal& smoothed) const;

  CPhysicsTracker* m_pTracker = nullptr;
  Vec3f m_Velocity{};
  Vec3f m_AngularVelocity{};
  double m_PrevPosition[3] = {};
  float m_PrevRotation[9] = {};
  std::uint8_t m_uPrevSample = 0;
  std::uint8_t m_uOutOfAction = 0;
  // One entry per smoothed argument of the tracker's list, in order.
  mutable CQuickVector<SAnimationVal> m_Smoothed;
};
} // namespace SimulationSystem
