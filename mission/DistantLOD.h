#pragma once
// The low-detail stand-in of a far craft that the mission's radar tracks: it shows the craft's
// tracked position and orientation, eases two state arguments toward the track's state nibbles
// and lifts its floating points onto the ground or water beneath them.
#include "objects/DistantLOD.h"
#include "objects/PhysicsBody.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class CDistantLOD : public CPhysicsBody, public IDistantLOD
{
public:
  // Eased per animation query toward the state nibble's share of 15.
  static constexpr float STATE_EASING = 0.005f;
  // A hook's ground point this far up or down its body's axis gives 1 or 0.
  static constexpr float HOOK_SCALE = 0.05f;

  struct SFloatHook
  {
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fZ = 0.0f;
    std::int32_t m_iArg = 0;
    bool m_bWater = false;
  };

  CDistantLOD(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void initNetChannels() override {}
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void linkCraft(std::int32_t craftId) override { setTrackedId(craftId); }

  void setTrackedId(std::int32_t id) { m_iTrackedId = id; }
  std::int32_t getTrackedId() const { return m_iTrackedId; }
  bool hasTrackedRecord() const { return m_bTracked; }
  const std::int32_t* getStateArgs() const { return m_StateArgs; }
  const std::vector<SFloatHook>& getFloatHooks() const { return m_Hooks; }

private:
  float hookValue(const SFloatHook& hook) const;

  mutable float m_StateValues[2] = {};
  std::int32_t m_StateArgs[2] = {};
  std::int32_t m_iTrackedId = -1;
  // A copy of the track's record of this step: the radar may drop the track at any step.
  bool m_bTracked = false;
  Vec3d m_TrackPosition{};
  Quatf m_TrackOrientation;
  std::uint8_t m_TrackState = 0;
  std::vector<SFloatHook> m_Hooks;
};
} // namespace SimulationSystem
