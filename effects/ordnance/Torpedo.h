#pragma once
// An aerial or tube-launched torpedo: it falls as a parachuted container, and once in the water runs
// on its motor as a rigid body held at its cruise depth and on its course, until it hits something
// (bursting once armed) or its life runs out.
#include "effects/ordnance/AttachedStores.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace SimulationSystem
{
// The signed angle (degrees) from a to b, negative when a × b points along the axis; unit vectors.
float signedAngleDegrees(const Vec3f& a, const Vec3f& b, const Vec3f& axis);

class CTorpedo : public CParachutedContainer
{
public:
  enum EMedium : std::int32_t
  {
    MEDIUM_BOTTOM = 0,
    MEDIUM_WATER = 1,
    MEDIUM_AIR = 2,
    MEDIUM_LAND = 3,
  };
  static constexpr float ARMING_TIME = 6.0f;
  static constexpr unsigned SURFACE_QUERY = 70;
  static constexpr unsigned GROUND_QUERY = 1;
  static constexpr std::uint16_t PROPELLER_FLAGS = 0x80;
  static constexpr std::int32_t RUNNING_ARG = 100;

  // A point whose argument shows how deep it sits in the water.
  struct SFloatHook
  {
    Vec3f m_Position{};
    std::int32_t m_iArg = 0;
    bool m_bDecks = false;
    float m_fValue = 0.0f;
  };
  // A point that splashes when the surface drops away under it.
  struct SSplashPoint
  {
    Vec3f m_Position{};
    std::int32_t m_iArg = 63226;
    float m_fTotalTime = 1.0f;
    float m_fAttackTime = 0.5f;
    float m_fKoeff = 0.5f;
    float m_fStartValue = 0.5f;
    float m_fDiffHeight = 2.0f;
    std::int32_t m_iStackCount = 30;
    float m_fStackTime = 0.1f;
    float m_fTimer = 0.0f;
    float m_fTime = 0.0f;
    float m_fLastSample = 0.0f;
    std::deque<float> m_Heights;
  };

  CTorpedo(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void receiveNetArguments(CCommandMap& arguments) override;
  bool resolveContact(SSolidContact& contact) override;
  // Under water on the motor: rudders, roll keeping, buoyancy, thrust, drag and spin damping.
  virtual void runUnderwater(float step);

  // The motor's share of "EngineThrust" at a speed against the priority speed.
  static float motorFactor(float speed, float prioritySpeed);
  // The horizontal course the launcher gives.
  void setCourse(const Vec3d& course) { m_vCourse = course; }

  std::int32_t getMedium() const { return m_iMedium; }
  bool isRunning() const { return m_bRunning; }
  bool isInWater() const { return m_bInWater; }
  float getArmingTime() const { return m_fArmingTime; }
  float getEngineValue() const { return m_fEngineValue; }
  float getPrioritySpeed() const { return m_fPrioritySpeed; }
  float getCruiseDepth() const { return m_fCruiseDepth; }
  float getPropAngle() const { return m_fPropAngle; }
  const std::vector<SFloatHook>& getFloatHooks() const { return m_FloatHooks; }

private:
  void readHooksAndSplashes(CFGREADER* config);
  // The medium of this step, making the water entry's object once.
  std::int32_t findMedium();
  void updateFloatHooks();
  void sampleSplashes(float step);
  // The wake argument's value from the horizontal speed.
  float wakeValue() const;
  float splashValue(SSplashPoint& point, float relativeSpeed) const;
  double surfaceHeight(const Vec3d& at, unsigned flags) const;

  std::int32_t m_iMedium = MEDIUM_BOTTOM;
  float m_fCruiseDepth = 1.0f;
  float m_fEngineThrust = 1000.0f;
  float m_fPrioritySpeed = 20.0f;
  float m_fLiveTime = 650.0f;
  float m_fArmingTime = ARMING_TIME;
  std::string m_sHit;
  std::string m_sOnDropWaterScript;
  float m_fKPitchByDepth = 7.0f;
  float m_fMaxPitch = 20.0f;
  float m_fMaxDepthRudderAngle = 10.0f;
  float m_fMaxRudderAngle = 20.0f;
  Vec3d m_vCourse{};
  std::int32_t m_iBackTrailArg = 63235;
  std::int32_t m_iPropRotationArg = 701;
  float m_fPropRotationRPM = 120.0f;
  mutable float m_fPropAngle = 0.0f;
  std::vector<SFloatHook> m_FloatHooks;
  mutable std::vector<SSplashPoint> m_Splashes;
  bool m_bDebugInfo = false;
  bool m_bInWater = false;
  bool m_bRunning = false;
  bool m_bNeedsWaterEntry = true;
  float m_fEngineValue = 0.0f;
};
} // namespace SimulationSystem
