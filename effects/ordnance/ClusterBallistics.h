#pragma once
// Cluster munitions: a container that opens after its release and, armed and near a live body,
// releases its sub-munitions as batch projectiles spread around its path; and the rack pusher that
// hangs with such stores and leaves once detached.
#include "effects/ordnance/Ballistics.h"

#include <string>

namespace SimulationSystem
{
class CClusterBallistics : public CBallistics
{
public:
  static constexpr std::int32_t DEFAULT_SPREAD_ARG = 200;
  static constexpr std::int32_t DEFAULT_ITEM_QUANTITY = 6;
  // Items whose handler is no projectile handler start this fast (m/s).
  static constexpr float DEFAULT_ITEM_SPEED = 2000.0f;
  static constexpr std::uint16_t SPREAD_FLAGS = 1;

  CClusterBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  // Turned along the bullet's direction, not its path: built with the state.
  void getStepWorldState(SWorldState& state) override { getWorldState(state); }
  void getStepAnimationState(SWorldState& state) const override { getAnimationState(state.m_Animation); }
  void preProcessNetworkData(float step) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  // The flight sphere grown by the spread and the trigger radius.
  float getShapeRadius(int index = 0) const override;
  std::int32_t getOrdnanceCount() const override { return m_iClusterItemQuantity; }
  void setReleaseProgress(float fraction) override { m_fReleaseProgress = fraction; }
  bool spawnHitEffect(std::int32_t type, const SStoreContact& contact) override;

  // 0 while it hangs, then opening to 1 over the spread time.
  float getSpreadFraction() const;
  // The spreading argument's value.
  float getSpreadValue() const;
  float getSpreadTimer() const { return m_fSpreadTimer; }
  float getClusterItemStartSpeed() const { return m_fClusterItemStartSpeed; }
  // The first live damageable body near the contact, or null.
  CPhysicsBody* findTargetNear(const SStoreContact& contact) const;

private:
  void releaseItems();

  std::int32_t m_iSpreadArg = DEFAULT_SPREAD_ARG;
  float m_fSpreadArgDetach = 0.1f;
  float m_fSpreadTime = 5.0f;
  float m_fSpreadRadius = 5.0f;
  float m_fDamageTriggerRadius = 10.0f;
  std::int32_t m_iClusterItemQuantity = DEFAULT_ITEM_QUANTITY;
  float m_fSpreadTimer = 0.0f;
  float m_fReleaseProgress = 0.0f;
  // Read for the configurations; the items take their handler's speed.
  float m_fClusterItemStartSpeed = DEFAULT_ITEM_SPEED;
  std::string m_sClusterItemConfig;
  std::string m_sHitGroundClusterEffect;
  std::string m_sHitWaterClusterEffect;
};

class CClusterBombPusher : public CAttachedObject
{
public:
  CClusterBombPusher(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  // Removed on the first step without a carrier.
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  void initNetState(SWorldState& state) override;
  std::int32_t getOrdnanceCount() const override { return 0; }
  // The carrier forgets it while it stays where it hangs.
  bool detachFromCarrier() override { return true; }
};
} // namespace SimulationSystem
