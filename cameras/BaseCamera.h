#pragma once
// The base of every camera model: the view records, the field-of-view limits, the zoom state
// with its smoothing, and the explosion-tilt shake. Cameras are no world objects: the camera
// system makes one of each model per world and makes one of them current.
#include "cameras/ViewState.h"

#include <cstdint>
#include <map>
#include <memory>

class CCameraSystem;
template <class T>
class CCommonRecord;

namespace MissionManagerSpace
{
class DBLandscape;
}

namespace SimulationSystem
{
class CPhysicsBody;
class ICameraSnapshot;
struct SMoveDeviator;

using CCameraAxisValues = std::map<int, double>;

class CBaseCamera
{
public:
  static constexpr float DEFAULT_FOV = 1.0471976f;

  CBaseCamera(CCameraSystem* cameraSystem, std::int32_t type);
  virtual ~CBaseCamera();
  CBaseCamera(const CBaseCamera&) = delete;
  CBaseCamera& operator=(const CBaseCamera&) = delete;

  // The zoomed field of view into view.
  virtual void updateFov(SViewState& view);
  // The shared keys: the "explosiontilt" block, "SingleEye" and "AlignRightEye".
  virtual void init(const char* configPath);
  virtual void setViewState(const SViewState& view);
  virtual void update(float dt);
  // The view from the snapshot's object matrices (looked up by the target's id).
  virtual const SViewState& calculateView(const ICameraSnapshot& snapshot) = 0;
  virtual const SViewState& getViewState() const { return m_view; }
  virtual void setInputAxes(const CCameraAxisValues* axes) { m_pInputAxes = axes; }
  virtual void setTarget(CPhysicsBody* target) {}
  virtual void setSecondaryTarget(CPhysicsBody* target) {}
  virtual CPhysicsBody* getTarget() const { return nullptr; }
  virtual CPhysicsBody* getSecondaryTarget() const { return nullptr; }
  virtual void setLandscape(MissionManagerSpace::DBLandscape* landscape) { m_pLandscape = landscape; }
  virtual void activate();
  // Back to the model's initial view.
  virtual void reset() = 0;
  virtual void setFov(float fov) { m_fFov = fov; }
  virtual void setMaxFov(float fov) { m_fMaxFov = fov; }
  virtual bool isMovable() const { return false; }
  virtual bool usesTarget() const { return false; }
  virtual bool usesSecondaryTarget() const { return false; }
  virtual bool isInterior() const { return false; }
  // Where nearest-object searches start; null for the models that follow a target.
  virtual const double* getSearchPoint() const { return nullptr; }
  virtual std::int32_t getTargetId() const { return -1; }

  std::int32_t getCameraType() const { return m_type; }
  const SViewState& getCalculatedView() const { return m_calcView; }
  // A preset of the field-of-view controls: vrZoom 1 or more gives the model its own view back.
  void setZoomPreset(float vrZoom, float zoom);

  bool isAbsSnap() const { return m_bAbsSnap; }
  void toggleAbsSnap() { m_bAbsSnap = !m_bAbsSnap; }
  bool isInitialized() const { return m_bInitialized; }
  bool isActivated() const { return m_bActivated; }
  float getVrZoom() const { return m_fVrZoom; }
  float getVrZoomTarget() const { return m_fVrZoomTarget; }
  float getZoom() const { return m_fZoom; }
  float getZoomTarget() const { return m_fZoomTarget; }
  float getFovBlend() const { return m_fFovBlend; }
  float getFovBlendTarget() const { return m_fFovBlendTarget; }
  float getFov() const { return m_fFov; }
  float getMaxFov() const { return m_fMaxFov; }
  const SMoveDeviator* getExplosionTilt() const { return m_pExplosionTilt.get(); }
  const float* getShakeOffset() const { return m_shakeOffset; }

protected:
  // A model of another number on this model's construction (the kind byte keeps this one's).
  void setCameraType(std::int32_t type) { m_type = type; }

  float m_fVrZoom = 1.0f;
  float m_fVrZoomTarget = 1.0f;
  float m_fZoom = 0.0f;
  float m_fZoomTarget = 0.0f;
  float m_fFovBlend = 0.0f;
  float m_fFovBlendTarget = 0.0f;
  CCameraSystem* m_pCameraSystem;
  std::unique_ptr<CCommonRecord<float>> m_vrZoomSpeed;
  const CCameraAxisValues* m_pInputAxes = nullptr;
  MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
  SViewState m_view;
  std::int32_t m_type;
  SViewState m_calcView;
  SViewState m_outView;
  float m_fDefaultFov = 0.0f;
  float m_fMaxFov = 0.0f;
  float m_fMinFov = 0.0f;
  float m_fFov = DEFAULT_FOV;
  bool m_bInitialized = false;
  bool m_bViewReset = false;
  bool m_bActivated = false;
  bool m_bAbsSnap = false;
  std::int32_t m_targetId = -1;
  std::unique_ptr<SMoveDeviator> m_pExplosionTilt;
  float m_shakeOffset[3] = {};
};
} // namespace SimulationSystem
