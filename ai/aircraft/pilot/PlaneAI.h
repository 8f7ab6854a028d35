#pragma once
// The AI pilot: the plane controller that flies an aircraft with its own control values. It keeps
// the main task schedule (and a group schedule while a group order is in force), the emergency
// slot, its regulators with their gain schedule, the formation state and the terrain view, and
// answers the tasks' flight-state, group and formation queries.
#include "ai/aircraft/pilot/PlaneAIGains.h"
#include "ai/aircraft/pilot/PlaneAIState.h"
#include "ai/aircraft/pilot/PlaneFormation.h"
#include "ai/aircraft/pilot/PlaneTypeAIConfig.h"
#include "ai/aircraft/pilot/PlaneController.h"
#include "ai/aircraft/pilot/TaskRetireList.h"
#include "interfaces/input/ControlValue.h"

#include <memory>

namespace SimulationSystem
{
class CPlane;
class CSharedGroup;
}

namespace AI
{
struct SPlaneAIParams;
class CPlaneManeuver;
class CPlaneSchedule;
class CTargetSearch;

class CPlaneAI : public SimulationSystem::CPlaneController
{
public:
  class CVision;

  // Control ids of the engine switches.
  static constexpr std::int32_t ALL_ENGINES_SWITCH = 41;
  static constexpr std::int32_t ENGINE_1_SWITCH = 42;
  static constexpr float TERRAIN_MARGIN = 100.0f;
  static constexpr float DEFAULT_SHAPE_RADIUS = 5.0f;

  CPlaneAI(std::int32_t gid, SimulationSystem::IObjectWorld* world);
  ~CPlaneAI() override;

  bool init(CFGREADER* config, const SimulationSystem::SObjectAttr* attr) override;
  void registerControls() override;
  // The tower exchange, then the terrain view; tasks retired in the step are deleted at its end.
  void controlStep(double dt) override;
  // Type 1 flies the crew body's aircraft; any other flies none.
  void setActiveType(std::int32_t type) override;

  // Built on first use from the aircraft's plane_class at the skill level; null without aircraft.
  const SPlaneTypeAIConfig* getTypeConfig();
  const SPlaneAIParams& getParams() const { return *m_pParams; }
  // 1..4 from the controller's AI level byte.
  int getSkillLevel() const;

  SimulationSystem::CPlane* getAircraft() const { return m_pAircraft; }
  CPlaneSchedule* getSchedule() const { return m_pSchedule.get(); }
  CPlaneSchedule* getGroupSchedule() const { return m_pGroupSchedule.get(); }
  // The group schedule while one exists, else the main one.
  CPlaneSchedule* getActiveSchedule() const;
  CPlaneManeuver* getEmergencyTask() const { return m_pEmergencyTask; }
  // Takes the task (or none); the one it replaces leaves through the retire list.
  void setEmergencyTask(CPlaneManeuver* task);
  CTaskRetireList& getRetireList() { return m_Retired; }
  CPlaneAIGains& getGains() { return m_Gains; }
  SFormationState& getFormation() { return m_Formation; }
  CVision* getVision() const { return m_pVision.get(); }
  bool isCurrentPayloadIn(EWeaponSet set);

  // Control values: engine 1 to 4, else the all-engines switch.
  inputinterface::ControlValue<char>& getEngineSwitch(int engine);

  // Flight state (0 without aircraft): CAS km/h, angles in degrees.
  float getCAS() const;
  float getPredictedPitch() const;
  float getPredictedRoll() const;
  float getPredictedYaw() const;
  float getPredictedAttackAngle(float leadTime) const;
  float getPredictedSlipAngle() const;
  float getStructureAlertOverload();
  float getTerrainMargin() const { return TERRAIN_MARGIN; }
  void limitPitchByAttackAngle(float& pitch);
  void limitYawBySlip(float& yaw);

  // The flight group.
  std::int32_t getGroupSize() const;
  SimulationSystem::CPlane* getGroupMember(std::int32_t index) const;
  std::int32_t getIndexInGroup() const;
  std::int32_t getMemberIndex(const SimulationSystem::CPlane* plane) const;
  SimulationSystem::CPlane* getPreviousMember() const;
  std::int32_t getFormationLateralIndex() const;
  SimulationSystem::CPlane* getCoveredPlane() const;
  // Null until the aircraft monitors keep target searches.
  CTargetSearch* getTargetSearch() const { return nullptr; }

  // Formation geometry (formation frame: x along the heading, y up, z across).
  Vec3f getSlotOffset(std::int32_t type, std::int32_t variant, std::int32_t slot) const;
  Vec3f getFormationSlotOffset(std::int32_t slot) const;
  Vec3f getFormationOffset(std::int32_t slot) const;
  Vec3f getOwnFormationPoint() const;
  float getSlotLateralSpan(std::int32_t slot) const;

  // The mean angle-of-attack rate the step keeps (degrees per second).
  float getAttackAngleRate() const { return m_AttackAngle.m_fMean; }
  std::uint32_t getStepCount() const { return m_uUpdateCount; }

  // Step state the tasks set.
  bool m_bPitchByVerticalSpeed = false;
  bool m_bCollisionWatch = false;
  bool m_bTaxiing = false;
  bool m_bFreeThrottle = false;
  float m_fGStrain = 0.0f;
  float m_fBailOutTimer = -20.0f;
  std::int32_t m_nCoverTargetId = -1;
  std::int32_t m_nGroupOrder = 0;
  // The last outputs of yaw, pitch, roll and throttle, for the stick-rate filter.
  float m_LastOutputs[4] = {};
  SWingmanSearch m_WingmanSearch;
  SStartRecord m_Start;
  SSavedSwitches m_SavedSwitches;
  SLastCommand m_LastCommand;
  bool m_bPayloadReleased = false;
  std::int32_t m_nReturnSpeedChoice = 0;
  double m_dNextGunReload = 0.0;

private:
  SimulationSystem::CSharedGroup* getGroup() const;
  // The aircraft followed, else the own one.
  SimulationSystem::CPlane* getReference() const;
  SSlotFrame slotFrame() const;

  std::uint32_t m_uUpdateCount = 0;
  const SPlaneAIParams* m_pParams;
  std::shared_ptr<const SPlaneTypeAIConfig> m_pTypeConfig;
  SimulationSystem::CPlane* m_pAircraft = nullptr;
  CPlaneAIGains m_Gains;
  SFormationState m_Formation;
  // Tasks leave their holders here and die at the end of the step; declared before the holders
  // so that it outlives them.
  CTaskRetireList m_Retired;
  CPlaneManeuver* m_pEmergencyTask = nullptr;
  std::unique_ptr<CPlaneSchedule> m_pSchedule;
  std::unique_ptr<CPlaneSchedule> m_pGroupSchedule;
  std::unique_ptr<CVision> m_pVision;
  float m_DebugColour[4] = {1.0f, 0.0f, 1.0f, 1.0f};
  SAttackAngleFilter m_AttackAngle;
  inputinterface::ControlValue<char> m_AllEnginesSwitch;
  inputinterface::ControlValue<char> m_EngineSwitches[4];
};
} // namespace AI
