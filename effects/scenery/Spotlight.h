#pragma once
// A searchlight, alone or on a vehicle or emplacement: at night it sweeps the sky, searches for
// enemy aircraft, tracks one and lights it. Two rate-limited PID controllers turn the beam toward
// the direction its behaviour states choose; the beam counts in the night visibility of the
// aircraft it covers. Replicas aim themselves from the target id the owner publishes.
#include "ai/common/StateMachine.h"
#include "objects/DamageObject.h"
#include "objects/PhysicsBody.h"

#include <cstdint>
#include <memory>

namespace SimulationSystem
{
class ISightWorld;
struct SBodyNotification;

// One working controller: its gains, the integral sum and the previous error.
struct SSpotlightPid
{
  float m_fP = 0.1f;
  float m_fI = 0.0f;
  float m_fD = 2.0f;
  float m_fSum = 0.0f;
  float m_fPrevious = 0.0f;
  bool m_bFirst = true;

  void restart()
  {
    m_fSum = m_fPrevious = 0.0f;
    m_bFirst = true;
  }
};

class CSpotlight : public CPhysicsBody, public CDamageCommObj
{
public:
  enum ESpotlightState : std::int32_t
  {
    SLS_IDLE = 0,
    SLS_SEARCH = 1,
    SLS_RANDOM = 2,
    SLS_TRACK = 3,
  };
  static constexpr std::uint16_t IMAGE_ATTRS = 17;
  // 30 degrees per second.
  static constexpr float RATE_LIMIT = 0.5235988f;
  static constexpr std::int32_t RAMP_STEPS = 300;
  static constexpr std::int32_t CHECK_PERIOD = 50;
  static constexpr float BROKEN_BELOW = 0.2f;
  static constexpr float DAYLIGHT = 0.1f;
  static constexpr float VISIBILITY_LIMIT = 1.99f;
  static constexpr float BRIGHTNESS_STEP = 0.02f;
  static constexpr float STOW_YAW = 0.08726647f;
  static constexpr std::int32_t TARGET_COMMAND = 0;
  static constexpr std::uint16_t TARGET_FLAGS = 2;
  static constexpr std::int32_t SEASON_ARGUMENT = 3;
  static constexpr float DEFAULT_AREA_RADIUS = 1000.0f;

  CSpotlight(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CSpotlight() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void receiveNetArguments(CCommandMap& arguments) override;
  // Passed on to the children first, then the searchlight's own commands.
  void notifyChildren(const SBodyNotification* notification) override;
  CDamage* getDamage() override { return this; }

  bool isLit() const { return m_bLit; }
  float getBeamRadiusAt(float distance) const;
  Vec3d getBeamDirection() const;
  // Whether the beam covers the body: ahead of the lamp within the range, off the axis by less
  // than its shape radius plus the beam's radius there.
  bool coversBody(const CPhysicsBody& body) const;
  std::int32_t getSiegeArgNum() const { return m_iSiegeArg; }
  float getSiegeValue() const { return m_fSiege; }
  float getElevationTo(const CPhysicsBody& body) const;
  // The nearest enemy aircraft the searchlight may take, seen less than the limit; null when none.
  CPhysicsBody* findVisibleTarget(float limit);
  float getTargetScore(CPhysicsBody& body, float& visibility);
  void setDesiredDirection(const Vec3d& direction);

  // What the states use.
  void setTarget(std::int32_t id);
  std::int32_t getTarget() const { return m_iTarget; }
  void setLit(bool lit) { m_bLit = lit; }
  void restartControllers();
  // Holds the carrying vehicle (only with "StopVehicleWhenPointing").
  void holdVehicle();
  bool isDaylight() const;
  // The aircraft of an id that may be targeted (live, not destroyed), or null.
  CPhysicsBody* resolveAircraft(std::int32_t id) const;
  // The best-scored aircraft above "MinZAngle" of another coalition, seen less than the limit.
  CPhysicsBody* findBestTarget();
  bool isEnemyAircraft(const CPhysicsBody& body) const;
  int random() const;
  Vec3d getLampPosition() const { return getWorldPosition(); }
  const Vec3d& getLastTracking() const { return m_LastTracking; }
  void setLastTracking(const Vec3d& direction) { m_LastTracking = direction; }
  bool hasTargetArea() const { return m_bArea; }
  const Vec3d& getAreaCentre() const { return m_AreaCentre; }
  float getAreaRadius() const { return m_fAreaRadius; }
  float getSearchRadius() const { return m_fSearchRad; }
  float getSearchAngle() const { return m_fSearchAngle; }
  float getMinZAngle() const { return m_fMinZAngle; }
  std::int32_t getMode() const { return m_iMode; }
  void setMode(std::int32_t mode);
  std::int32_t getStateId() const;

  float getYaw() const { return m_fYaw; }
  float getPitch() const { return m_fPitch; }
  float getYawRate() const { return m_fYawRate; }
  float getBrightness() const { return m_fBrightness; }
  float getReachFraction() const { return m_fReach; }
  std::int32_t getBeamAircraft() const { return m_iBeamAircraft; }
  std::int32_t getLitSteps() const { return m_iLitSteps; }
  std::int32_t getCoalition() const { return m_iCoalition; }
  const SSpotlightPid& getController(int axis) const { return m_Pid[axis]; }
  const Vec3d& getDesiredDirection() const { return m_Desired; }
  float getHealth() const { return m_fHealth; }

private:
  void readKeys(CFGREADER* config);
  void aimStep(float dt);
  void stepAxis(SSpotlightPid& pid, float target, float& angle, float& rate, float dt);
  void rampGains();
  void updateBrightness();
  float probeBeam();
  bool isInBeam(CPhysicsBody& body, const Vec3d& lamp, const Vec3d& beam, float& reach) const;
  void expressDesired(const Vec3d& world);
  bool isSiegeHolding() const { return m_iSiegeArg >= 0 && m_fSiege < 0.99f; }
  float topSpeed();
  void appendArguments(CQuickVector<SAnimationVal>& list) const;
  ISightWorld* sight() const;

  std::unique_ptr<AI::CStateMachine<CSpotlight>> m_pMachine;
  float m_fYaw = 0.0f;
  float m_fPitch = 0.0f;
  float m_fYawRate = 0.0f;
  float m_fPitchRate = 0.0f;
  Vec3d m_Desired{0.0, 1.0, 0.0};
  Vec3d m_DesiredBody{1.0, 0.0, 0.0};
  SSpotlightPid m_Pid[2];
  float m_Gains[2][3] = {{0.1f, 0.0f, 2.0f}, {0.1f, 0.0f, 2.0f}};
  bool m_bLit = false;
  std::int32_t m_iMode = 1;
  std::int32_t m_iCoalition = 0;
  std::int32_t m_iTarget = -1;
  Vec3d m_LastTracking{0.0, 1.0, 0.0};
  bool m_bArea = false;
  Vec3d m_AreaCentre{0.0, 1.0, 0.0};
  float m_fAreaRadius = DEFAULT_AREA_RADIUS;
  float m_fBrightness = 0.0f;
  float m_fReach = 0.0f;
  std::int32_t m_iBeamAircraft = -1;
  std::int32_t m_iLitSteps = 0;
  float m_fSiege = 0.0f;
  float m_fSeason = 0.0f;

  std::int32_t m_iArgAxisY = 0;
  std::int32_t m_iArgAxisZ = 0;
  std::int32_t m_iArgDamage = 0;
  std::int32_t m_iArgBeamVis = 0;
  std::int32_t m_iArgLightPos = 0;
  std::int32_t m_iArgLightVis = 0;
  std::int32_t m_iArgLightBright = 0;
  float m_fSearchRad = 2000.0f;
  float m_fSearchAngle = 0.5235988f;
  float m_fBeamRadStart = 2.0f;
  float m_fBeamRadEnd = 40.0f;
  float m_fMinZAngle = 0.17453292f;
  bool m_bStopVehicle = false;
  float m_fMaxVehicleSpeed = 1000.0f;
  std::int32_t m_iSiegeArg = -1;
  float m_fSiegeTime = 2.0f;
};
} // namespace SimulationSystem
