#pragma once
// The head of a crew member: a small body attached to its bot. Here as far as the head's weapon
// animation needs it: the head animator of its "animator" entry and the animation in step with
// the hand gun of the character that carries it. The head motion (springs, sway, anti-shake) and
// the dizziness come with the full head.
#include "objects/PhysicsBody.h"

#include <memory>
#include <string>

namespace SimulationSystem
{
class CBot;
class CCharacterAnimator;
class CHandGun;

class CBotHead : public CPhysicsBody
{
public:
  // The head's animation matches the requested pose, or not.
  static constexpr float POSE_MATCHED = 1.0f;
  static constexpr float POSE_NOT_MATCHED = -1.0f;

  CBotHead(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CBotHead() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void setParent(CPhysicsBody* parent) override;
  void simulate(float step) override;

  // PLACEHOLDER: the dizziness waits for the bot's physiology; a head without it never trembles.
  void dizzinessSimulate(float step) {}
  void syncWeaponAnimation(float step);

  CBot* getBot() const { return m_pBot; }
  CCharacterAnimator* getAnimator() const { return m_pAnimator.get(); }
  std::int32_t getAnimationTrack() const { return m_iAnimationTrack; }
  float getGunVisible() const { return m_fGunVisible; }
  bool isZoomPose() const { return m_bZoomPose; }
  float getPoseZoom() const { return m_fPoseZoom; }
  const std::string& getPoseRequest() const { return m_sPoseRequest; }

private:
  void playWeaponEvent(const CHandGun& gun, std::int32_t event);
  void matchPose();

  CBot* m_pBot = nullptr;
  std::unique_ptr<CCharacterAnimator> m_pAnimator;
  std::int32_t m_iAnimationTrack = 0;
  const CHandGun* m_pLastGun = nullptr;
  bool m_bLastGunHidden = false;
  bool m_bAimPending = false;
  float m_fGunVisible = 0.0f;
  std::string m_sPoseRequest;
  bool m_bZoomPose = false;
  float m_fPoseZoom = POSE_NOT_MATCHED;
};
} // namespace SimulationSystem
