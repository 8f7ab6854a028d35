#pragma once
// The view that follows the local pilot of an aircraft, from behind the aircraft (mode 1) or from
// the pilot's head (mode 2), and supplies the direction the player aims the aircraft with the
// mouse. It draws nothing and sends nothing; it publishes its pose, its field of view and the
// head's 19 effect values.
#include "cameras/CameraOperatorCore.h"
#include "crew/bot/CrewHead.h"
#include "objects/PhysicsBody.h"

#include <cstdint>

namespace SimulationSystem
{
class CBot;

class CMouseControlCameraOperator : public CPhysicsBody
{
public:
  enum EMode : std::int32_t
  {
    MODE_NONE = 0,
    MODE_EXTERNAL = 1,
    MODE_COCKPIT = 2,
  };
  static constexpr int HEAD_VALUES = ICrewHead::PHYSIO_ARGS;
  static constexpr std::int32_t FIRST_HEAD_ARGUMENT = 5;
  static constexpr std::int32_t AIM_VIEW_KIND = 16;
  static constexpr float FAST_GAIN = 0.25f;
  static constexpr float SLOW_GAIN = 0.1f;
  static constexpr float PITCH_LIMIT = 1.553343f;
  // The free view stays within 81° of the figure's forward axis: cos and sin of that angle.
  static constexpr double CONE_ANGLE = 1.4137167;
  static constexpr double CONE_COS = 0.15643446;
  static constexpr double CONE_SIN = 0.98768834;
  static constexpr double GROUND_CLEARANCE = 1.0;
  static constexpr double GROUND_LIFT = 1.01;
  static constexpr float DEFAULT_KEEP_AWAY = 7.0f;
  static constexpr int MAX_GROUND_MOVES = 50;
  static constexpr unsigned GROUND_QUERY = 2;
  static constexpr double LEAD_TIME = 0.02;

  CMouseControlCameraOperator(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void initNetChannels() override {}
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;

  bool hasNewTarget() const { return m_Core.hasNewTarget(); }
  // The id of the bot it follows, -1 for none.
  std::int32_t getBotId() const { return m_Core.m_iTarget; }
  void setFovFromAxis(float x) { m_Core.setFovFromAxis(x); }
  double getFovAxisValue() const { return m_Core.getFovAxisValue(); }
  double getFov() const { return m_Core.m_fFov; }
  void enterExternalMode();
  void enterCockpitMode();
  void setFreeLook(bool pressed);
  // The smoothed view direction in a view of kind 16 without free look, else zero.
  void getAimDirection(double out[3]) const;

  const SCameraOperatorCore& getCore() const { return m_Core; }
  std::int32_t getMode() const { return m_iMode; }
  bool isFreeLook() const { return m_bFreeLook; }
  float getFreeLookYaw() const { return m_fFreeYaw; }
  float getFreeLookPitch() const { return m_fFreePitch; }
  const Vec3d& getViewDirection() const { return m_Smoothed; }
  const Vec3d& getCameraDirection() const { return m_Camera; }
  float getShiftTop() const { return m_fShiftTop; }
  const float* getHeadValues() const { return m_HeadValues; }

private:
  CBot* validTarget() const;
  CBot* acquireTarget();
  void computeFreeLookAngles(const Vec3d& direction);
  void updateViewDirection(CBot& figure);
  void buildFrame(CBot& figure);
  void keepAboveGround(CBot& figure);
  void turnFigureToView();

  SCameraOperatorCore m_Core;
  std::int32_t m_iMode = MODE_NONE;
  float m_fShiftTop = 0.0f;
  float m_fTargetShiftTop = 0.0f;
  Vec3d m_Working{1.0, 0.0, 0.0};
  Vec3d m_Smoothed{1.0, 0.0, 0.0};
  Vec3d m_Camera{1.0, 0.0, 0.0};
  Vec3d m_Saved{1.0, 0.0, 0.0};
  bool m_bFreeLook = false;
  float m_fFreeYaw = 0.0f;
  float m_fFreePitch = 0.0f;
  Vec3d m_Base{};
  Vec3f m_Velocity{};
  float m_LookInput[3] = {};
  float m_HeadValues[HEAD_VALUES] = {};
};
} // namespace SimulationSystem
