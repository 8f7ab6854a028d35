#pragma once
// The camera system of one world: it owns one camera of each model and every switcher, its own
// input buffer of camera controls, the switch commands, the fixed-camera points and the explosion
// shake sources. Each frame it runs the controls through the switchers and publishes the current
// camera's view. Set-up in CameraSystem.cpp, the frame in CameraFrame.cpp, shake in CameraShake.cpp.
#include "cameras/BaseCamera.h"
#include "cameras/ViewState.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

template <class T>
class CCommonRecord;

namespace inputinterface
{
class InputBuffer;
template <class T>
class ControlValue;
} // namespace inputinterface

namespace SimulationSystem
{
class CGameObject;
class CPhysicsBody;
class CCameraSwitcher;
class ICameraWorld;
} // namespace SimulationSystem

// A switch command: the camera it leads to, the kinds (GOT_*) and relations of its target and
// secondary object (-1 own, 0 own coalition, 1 another coalition, -2 any).
struct SCameraCommand
{
  std::int32_t m_iCameraType;
  std::int32_t m_iTargetKind;
  std::int32_t m_iSecondaryKind;
  std::int8_t m_iTargetRelation;
  std::int8_t m_iSecondaryRelation;
};

struct SFixedCameraPoint
{
  double m_Position[3];
  double m_Matrix[16];
  float m_fFov;
};

struct SShakeSource
{
  double m_Position[3];
  float m_fElapsed;
  float m_fRange;
  float m_fAttenuation;
  float m_fIntensity;
};

class CCameraSystem
{
public:
  // Camera types, the keys of the camera set.
  enum ECameraType : std::int32_t
  {
    CT_COCKPIT = 1,
    CT_EXT_FREE = 2,
    CT_EXT_FIXED = 3,
    CT_FLYBY = 4,
    CT_EXT_CHASE = 5,
    CT_FREE = 6,
    CT_FIXED = 7,
    CT_PADLOCK = 8,
    CT_DEATH = 9,
    CT_SIGHT = 10,
    CT_TRACK = 11,
    CT_BOMB_AIM = 12,
    CT_HEAD_FREE = 13,
    CT_TURRET = 14,
    CT_MAP_LIMIT = 15,
    CT_MOUSE_CONTROL = 16,
    CT_GOPRO = 17,
    CT_VISOR = 18,
  };
  // Switcher keys that the frame reaches directly.
  static constexpr int SWITCHER_TRACK = 11;
  static constexpr int SWITCHER_BOMB_AIM = 12;
  static constexpr int SWITCHER_DEFAULT_OPERATOR = 13;
  static constexpr int SWITCHER_TURRET = 15;
  // Out-queue record of the head-movement profile, and its parameter.
  static constexpr std::int32_t OUT_HEAD_PROFILE = 18;
  static constexpr std::int32_t HEAD_PROFILE_PARAM = 10;
  // Bits of init's permission flags.
  static constexpr std::uint32_t PERMIT_UNRESTRICTED = 1;
  static constexpr std::uint32_t PERMIT_NO_FREE_CAMERA = 2;

  explicit CCameraSystem(SimulationSystem::ICameraWorld* world);
  virtual ~CCameraSystem();
  CCameraSystem(const CCameraSystem&) = delete;
  CCameraSystem& operator=(const CCameraSystem&) = delete;

  // Set-up: controls, commands, cameras and switchers, fixed cameras, first targets, the first
  // camera. playback: a track is open for reading.
  bool init(std::uint32_t permissions, bool playback);
  // 2 atan(aspect tan 36 deg), clamped to 90..150 degrees, as every camera's maximum.
  void setAspectRatio(float aspect);
  void setAspectFactor(float aspect) { setAspectRatio(aspect); }
  void shutdown();
  void stop() { shutdown(); }

  // The frame (CameraFrame.cpp).
  void update(float dt);
  // The current view; before set-up the default view at (0, 400, 0) looking along +x.
  void getView(SimulationSystem::SViewState& view) const;
  void writeView(SimulationSystem::SViewState& view) const { getView(view); }
  bool isInteriorView() const;
  void processSwitchCommands();
  void postHeadMovementProfile();
  void setViewedBody(SimulationSystem::CPhysicsBody* body, bool interior);
  bool switchToTurretCamera();
  void selectTrackSwitcher();
  void forgetObject(SimulationSystem::CGameObject* object);
  void setCameraFromOperator(std::int32_t type, std::int32_t targetId, std::int32_t secondaryId, bool freeze);
  void setCurrentFov(float fov);
  std::int32_t getCurrentTargetId() const;
  std::int32_t getCurrentSecondaryTargetId() const;
  std::int32_t getCurrentCameraType() const;
  // "pistolall" while a hand weapon is drawn, else the current camera's profile.
  void setHandWeaponDrawn(bool drawn);
  const std::string& getLimitSet() const { return m_sLastProfile; }

  // Shake (CameraShake.cpp).
  void addShakeSource(const double position[3], float power, float range);
  void updateShakeSources();
  float shakeAmplitude() const { return shakeAmplitude(m_fShakeStrength, m_fShakeIntensity); }
  float shakeAmplitude(float strength, float intensity) const;
  float shakeFrequency() const;
  float shakeTimeStep() const;
  bool isCinematic() const;
  CCommonRecord<int>* getCinematicRecord() const { return m_cinematic.get(); }
  const std::vector<SShakeSource>& getShakeSources() const { return m_shakeSources; }

  // Lookups for the switchers and the camera operator.
  SimulationSystem::ICameraWorld* getWorld() const { return m_pSim; }
  const SCameraCommand* findCommand(int command) const;
  SimulationSystem::CBaseCamera* findCamera(int type) const;
  SimulationSystem::CCameraSwitcher* findSwitcher(int key) const;
  SimulationSystem::CCameraSwitcher* findCommandOwner(int command) const;
  SimulationSystem::CBaseCamera* getCurrentCamera() const { return m_pCamera; }
  SimulationSystem::CCameraSwitcher* getCurrentSwitcher() const { return m_pSwitcher; }
  // Makes the switcher current with its camera.
  void makeCurrent(SimulationSystem::CCameraSwitcher* switcher);
  inputinterface::InputBuffer* getInput() const { return m_pInput.get(); }
  const SimulationSystem::CCameraAxisValues& getAxisValues() const { return m_axisValues; }
  const std::map<std::string, std::vector<SFixedCameraPoint>>& getFixedCameras() const { return m_fixedCameras; }
  SimulationSystem::CPhysicsBody* getViewedBody() const { return m_pViewedBody; }
  bool isReady() const { return m_bReady; }
  bool isUnrestricted() const { return m_bUnrestricted; }
  bool isInputFrozen() const { return m_bInputFrozen; }
  bool isTurretRequested() const { return m_bTurretRequested; }
  bool isVisorRequested() const { return m_bVisorRequested; }
  std::int32_t& switchStepCount() { return m_switchStepCount; }
  std::uint32_t getFrameCount() const { return m_frameCount; }
  std::int32_t getUpdateCount() const { return std::int32_t(m_frameCount); }

  // Values the world and the bot code set.
  void setCameraFlag(bool on) { m_bMouseControlAllowed = on ? 1 : 0; }
  bool getCameraFlag() const { return m_bMouseControlAllowed != 0; }
  void setHeadShake(float level) { m_fShake = level; }
  float getHeadShake() const { return m_fShake; }
  void setViewerCoalition(std::int32_t coalition) { m_localCoalition = coalition; }
  std::int32_t getViewerCoalition() const { return m_localCoalition; }
  // 0 normal, 2 the own craft was left, 3 the local character is no longer seated.
  void setModeWord(std::uint32_t mode) { m_cockpitState = std::int32_t(mode); }
  std::uint32_t getModeWord() const { return std::uint32_t(m_cockpitState); }
  // Set when the switchers are to move to the player's view.
  void setRefresh(bool refresh) { m_bAwaitingPlayer = refresh; }
  bool isRefreshDue() const { return m_bAwaitingPlayer; }

  // Where a test explosion goes: the object set here, else the current camera's target; false
  // when there is neither.
  bool getTargetPosition(double position[3]) const;
  void setTarget(SimulationSystem::CGameObject* object, const double position[3]);

private:
  using CSwitcherMap = std::map<int, SimulationSystem::CCameraSwitcher*>;

  void registerControls(bool freeCamera);
  void fillCommands(bool freeCamera);
  void createCameras();
  void createSwitchers();
  void loadFixedCameras();
  void assignInitialTargets();
  void chooseFirstCamera(bool playback);
  bool tryInitialTarget(SimulationSystem::CBaseCamera& camera, const SCameraCommand& command);
  // The frame's parts.
  void readAxes();
  void applyFrameButtons();
  void updateViewedBody();
  void leaveBombAim(SimulationSystem::CCameraSwitcher* previous);
  bool runCommand(int command, inputinterface::ControlValue<char>* control);
  void calculateCurrentView();
  void postProfile(const char* name);

  SimulationSystem::ICameraWorld* m_pSim;
  std::unique_ptr<CCommonRecord<int>> m_cinematic;
  std::int32_t m_bMouseControlAllowed = 0;
  std::int32_t m_cockpitState = 0;
  float m_fShake = 0.0f;
  float m_fShakeStrength = 0.0f;
  float m_fShakeIntensity = 0.0f;
  std::vector<SShakeSource> m_shakeSources;
  std::map<std::string, std::vector<SFixedCameraPoint>> m_fixedCameras;
  SimulationSystem::CPhysicsBody* m_pViewedBody = nullptr;
  CSwitcherMap m_switchers;
  CSwitcherMap m_commandSwitchers;
  std::map<int, SimulationSystem::CBaseCamera*> m_cameras;
  std::map<int, inputinterface::ControlValue<double>*> m_axisControls;
  std::map<int, inputinterface::ControlValue<char>*> m_buttonControls;
  std::map<int, SCameraCommand> m_commands;
  SimulationSystem::CBaseCamera* m_pCamera = nullptr;
  SimulationSystem::CBaseCamera* m_pPrevCamera = nullptr;
  // Compared by id: the body may have left the world since.
  std::int32_t m_iPrevTargetId = -1;
  MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
  SimulationSystem::CCameraAxisValues m_axisValues;
  std::unique_ptr<inputinterface::InputBuffer> m_pInput;
  bool m_bReady = false;
  bool m_bInputFrozen = false;
  std::int32_t m_switchStepCount = 0;
  bool m_bAwaitingPlayer = false;
  bool m_bTurretRequested = false;
  bool m_bVisorRequested = false;
  std::int32_t m_localCoalition = 0;
  bool m_bUnrestricted = false;
  std::uint32_t m_frameCount = 0;
  SimulationSystem::CCameraSwitcher* m_pSwitcher = nullptr;
  // The frame controls that no switcher owns: reset, snap and the field-of-view presets.
  inputinterface::ControlValue<char>* m_pResetButton = nullptr;
  inputinterface::ControlValue<char>* m_pSnapButton = nullptr;
  inputinterface::ControlValue<char>* m_pFovButtons[5] = {};
  std::string m_sLastProfile;
  SimulationSystem::CGameObject* m_pExplicitTarget = nullptr;
  double m_ExplicitTargetPosition[3] = {};
};
