#pragma once
// The head of a crew member: a small body attached to its bot. Here as far as the head's weapon
// animation needs it: the head animator of its "animator" entry and the animation in step with
// the hand gun of the character that carries it. The head motion (springs, sway, anti-shake) and
// the dizziness come with the full head.
#include "crew/bot/CrewHead.h"
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/PhysicsBody.h"

#include <memory>
#include <string>

namespace SimulationSystem
{
class CBot;
class CCharacterAnimator;
class CHandGun;

class CBotHead : public CPhysicsBody, public ICrewHead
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

  // The head sways at random while its bot's physiology greys out (a player's bot, or one still
  // settling).
  void dizzinessSimulate(float step);
  bool isDizzy() const { return m_bDizzy; }
  // Degrees added to the head's yaw, pitch and roll.
  float getDizzinessAngle(int axis) const { return float(m_DizzinessFilters[axis].getOut()); }
  void syncWeaponAnimation(float step);

  // What the bot writes of its head each step.
  // PLACEHOLDER: kept values only until the cameras issue brings the head motion that reads them.
  void setHeadPosition(const Vec3f& position) override { m_HeadPosition = position; }
  void setHeadAngles(float roll, float yaw, float pitch) override;
  float getHeadYaw() const override { return m_fYaw; }
  float getHeadPitch() const override { return m_fPitch; }
  float getHeadRoll() const { return m_fRoll; }
  void setHeadZoom(float zoom) override { m_fZoom = zoom; }
  float getHeadZoom() const { return m_fZoom; }
  void setOverrideOrientation(const Quatf* orientation) override;
  bool hasOverrideOrientation() const { return m_OverrideOrientation != 0; }
  const Quatf& getOverrideOrientation() const { return m_Override; }
  bool isZoomBusy() const override { return false; }
  void setZoomMode(const char* name) override { m_sZoomMode = name ? name : ""; }
  void setHeadImageAttrs(std::uint16_t attrs) override { m_ImageAttrs = attrs; }
  const Vec3f& getHeadPosition() const { return m_HeadPosition; }
  // The physiology's effects (blackout, redout, blur, …), one float each.
  float* getPhysioArgs() override { return m_PhysioArgs; }
  // The head's animation values 5..23, the physiology's effects.
  void copyAnimationValues(float (&out)[PHYSIO_ARGS]) const;

  CBot* getBot() const { return m_pBot; }
  CCharacterAnimator* getAnimator() const { return m_pAnimator.get(); }
  std::int32_t getAnimationTrack() const { return m_iAnimationTrack; }
  float getGunVisible() const { return m_fGunVisible; }
  bool isZoomPose() const { return m_bZoomPose; }
  float getPoseZoom() const { return m_fPoseZoom; }
  const std::string& getZoomMode() const { return m_sZoomMode; }

private:
  void playWeaponEvent(const CHandGun& gun, std::int32_t event);
  void matchPose();

  CBot* m_pBot = nullptr;
  Vec3f m_HeadPosition{};
  float m_fRoll = 0.0f;
  float m_fYaw = 0.0f;
  float m_fPitch = 0.0f;
  float m_fZoom = 0.0f;
  std::uint8_t m_OverrideOrientation = 0;
  Quatf m_Override;
  float m_PhysioArgs[PHYSIO_ARGS] = {};
  bool m_bDizzy = false;
  bool m_bDizzinessReady = false;
  TVK::CSimulatedRandomizer m_DizzinessRandomizers[3];
  TVK::CSecondOrderFilter m_DizzinessFilters[3];
  std::unique_ptr<CCharacterAnimator> m_pAnimator;
  std::int32_t m_iAnimationTrack = 0;
  const CHandGun* m_pLastGun = nullptr;
  bool m_bLastGunHidden = false;
  bool m_bAimPending = false;
  float m_fGunVisible = 0.0f;
  std::string m_sZoomMode;
  bool m_bZoomPose = false;
  float m_fPoseZoom = POSE_NOT_MATCHED;
};
} // namespace SimulationSystem
