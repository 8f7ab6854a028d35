#pragma once
// The sighting visor of a crew station (observation slit, periscope, sight head), mixed into the
// turrets and the platform vehicles: the gunner's visor controls set a target direction within
// the configured limits, the visor turns towards it at a limited speed that slows down within a
// precision angle, and it returns to its default direction on the reset control or whenever the
// owner says it is out of use. Two sound variables tell the clients when it moves.
class CFGREADER;

namespace SimulationSystem
{
class CBot;
class CControlled;

class CVisorController
{
public:
  // Controls of the crew bot.
  static constexpr int TC_VISOR_YAW = 187;
  static constexpr int TC_VISOR_PITCH = 188;
  static constexpr int TC_VISOR_RESET = 189;
  // Sound variables of the owner.
  static constexpr int SND_VISOR_PITCH = 5169;
  static constexpr int SND_VISOR_YAW = 5170;

  struct SAxis
  {
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
    float m_fArgMin = 0.0f;
    float m_fArgMax = 1.0f;
    float m_fDefault = 0.0f;
    int m_iArg = -1;
    float m_fSpeed = 0.25f;
    float m_fCurrent = 0.0f;
    float m_fTarget = 0.0f;
    bool m_bMoving = false;
    // The stick value of an angle, -1 at the minimum, 1 at the maximum.
    float stick(float angle) const { return (angle - m_fMin) * 2.0f / (m_fMax - m_fMin) - 1.0f; }
    float angle(float stick) const { return m_fMin + (m_fMax - m_fMin) * (stick + 1.0f) * 0.5f; }
  };

  CVisorController();
  virtual ~CVisorController() = default;

  virtual bool init(CFGREADER* config, CControlled* owner);
  virtual bool deinit();
  virtual void update(float dt);
  // Whether the visor is in use now; stations answer for themselves.
  virtual bool isVisorActive() { return true; }

  void resetVisorSounds();
  void updateVisorSounds();
  void stopVisorArgs();
  // Targets at the defaults; the defaults' stick values through the outputs that are given.
  void resetToDefault(float* pitchStick, float* yawStick);
  void setTargetFromControls(float pitchStick, float yawStick);

  const SAxis& getVisorYawAxis() const { return m_Yaw; }
  const SAxis& getVisorPitchAxis() const { return m_Pitch; }
  float getVisorCurrentYaw() const { return m_Yaw.m_fCurrent; }
  float getVisorCurrentPitch() const { return m_Pitch.m_fCurrent; }
  bool isFullTurnVisor() const { return m_bFullTurn; }
  bool isVisorDisabledWhileAim() const { return m_bDisableWhileAim; }
  bool isVisorResetIfOpened() const { return m_bResetIfOpened; }
  float getVisorPrecisionAngle() const { return m_fPrecision; }
  CControlled* getVisorOwner() const { return m_pOwner; }

private:
  CBot* crewBot() const;
  void setSticks(CBot& bot, float pitch, float yaw) const;
  void readControls(CBot& bot);
  void stepAxis(SAxis& axis, float dt, bool yaw);
  void setSounds(float pitch, float yaw) const;

  CControlled* m_pOwner = nullptr;
  bool m_bResetPending = true;
  bool m_bLatched = false;
  SAxis m_Yaw;
  SAxis m_Pitch;
  bool m_bDisableWhileAim = false;
  bool m_bResetIfOpened = false;
  bool m_bFullTurn = false;
  float m_fPrecision = 0.0f;
};
} // namespace SimulationSystem
