#pragma once
// The world's camera system as the simulation thread drives it: set-up per mission, the field
// of view from the aspect factor, one update per view tick, the view record it writes, and the
// current camera's target. The camera models and operators fill it in later.
#include <cstdint>
#include <string>

namespace SimulationSystem
{
class CSimulationThread;
class CGameObject;
struct SViewState;
} // namespace SimulationSystem

class CCameraSystem
{
public:
  explicit CCameraSystem(SimulationSystem::CSimulationThread* world) : m_pWorld(world) {}
  virtual ~CCameraSystem() = default;

  virtual bool init(std::uint32_t flags, bool playback);
  // 2 * atan(factor * 0.72654253), clamped to pi/2 .. 5pi/6.
  void setAspectFactor(float factor);
  virtual void update(float dt) { ++m_iUpdates; }
  // Writes the current camera's position and matrix into the view record.
  virtual void writeView(SimulationSystem::SViewState& view) const;
  // PLACEHOLDER: no inside view until the camera models land (they answer for the current camera).
  bool isInteriorView() const { return false; }
  virtual void resetViewState() { ++m_iResets; }
  virtual void stop() {}
  virtual void forgetObject(SimulationSystem::CGameObject* object);
  // The world position of the current camera's target; false when the camera has none.
  virtual bool getTargetPosition(double position[3]) const;
  // The target (its object and position) until the camera models track it themselves.
  void setTarget(SimulationSystem::CGameObject* object, const double position[3]);
  // Chooses the camera-limit set: "pistolall" while a hand weapon is drawn.
  // PLACEHOLDER: otherwise "all" until the camera models tell pilot and gunner views apart
  // ("pilotall", "gunnerall").
  void setHandWeaponDrawn(bool drawn) { m_sLimitSet = drawn ? "pistolall" : "all"; }
  const std::string& getLimitSet() const { return m_sLimitSet; }

  void setCameraFlag(bool on) { m_bCameraFlag = on; }
  bool getCameraFlag() const { return m_bCameraFlag; }
  void setHeadShake(float level) { m_fHeadShake = level; }
  float getHeadShake() const { return m_fHeadShake; }
  void setViewerCoalition(std::int32_t coalition) { m_iViewerCoalition = coalition; }
  std::int32_t getViewerCoalition() const { return m_iViewerCoalition; }
  // The view mode that the local character sets; radio is heard in camera kind 2 only while it
  // is not 0.
  void setModeWord(std::uint32_t mode) { m_uModeWord = mode; }
  // Set when the view is to be rebuilt (a bot taken over by the local player).
  void setRefresh(bool refresh) { m_bRefresh = refresh; }
  bool isRefreshDue() const { return m_bRefresh; }
  std::uint32_t getModeWord() const { return m_uModeWord; }

  float getFieldOfView() const { return m_fFieldOfView; }
  std::uint32_t getFlags() const { return m_uFlags; }
  bool isPlayback() const { return m_bPlayback; }
  std::int32_t getUpdateCount() const { return m_iUpdates; }
  std::int32_t getResetCount() const { return m_iResets; }
  SimulationSystem::CSimulationThread* getWorld() const { return m_pWorld; }

private:
  SimulationSystem::CSimulationThread* m_pWorld;
  SimulationSystem::CGameObject* m_pTarget = nullptr;
  double m_TargetPosition[3] = {};
  std::uint32_t m_uFlags = 0;
  bool m_bPlayback = false;
  bool m_bCameraFlag = false;
  float m_fHeadShake = 0.0f;
  std::int32_t m_iViewerCoalition = 0;
  std::uint32_t m_uModeWord = 0;
  bool m_bRefresh = false;
  float m_fFieldOfView = 1.0472f;
  std::int32_t m_iUpdates = 0;
  std::int32_t m_iResets = 0;
  std::string m_sLimitSet = "all";
};
